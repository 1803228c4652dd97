/*
 * Flattens the visible interface into a list of nodes in pixels, ordered back to front, and
 * answers touch and visibility questions from that list. collectUi picks and sorts the top-level
 * canvases, then Walker descends each one, passing layout frames and animation looks from parent
 * to child. hitButton reads the list from its end, so the order in which nodes are added decides
 * what lies on top. Nodes point at live objects, so a list must not be used after its objects are
 * gone.
 */
#include "platform/ui_layout.hpp"

#include "platform/engine.hpp"
#include "platform/animation.hpp"

#include <algorithm>

namespace dr {

namespace {

using Frame = RectFrame;

Frame layout(const RectTransform& r, const Frame& parent) {
    return placeRect(r, parent);
}

ScreenRect normalized(const ScreenRect& r) { return {glm::min(r.min, r.max), glm::max(r.min, r.max)}; }

Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// `by` applied on top of `l`.
void combine(Look& l, const Look& by) {
    // Scale, alpha and tint multiply and offsets add, so looks stack. Flashes don't blend: the one
    // with the higher alpha wins, and a tie keeps the one already there. A single non-interactive
    // look is enough to turn interaction off.
    l.scale *= by.scale;
    l.alpha *= by.alpha;
    l.offset += by.offset;
    l.tint = mul(l.tint, by.tint);
    if (by.flash.a > l.flash.a) l.flash = by.flash;
    l.interactive = l.interactive && by.interactive;
}

// An object can carry several canvases; one disabled canvas hides it.
bool allCanvasesEnabled(const GameObject& o) {
    for (auto* c : o.getComponents<Canvas>())
        if (!c->enabled) return false;
    return true;
}

// Depth-first walk that appends to `out`. One walker serves all roots, and collectUi advances
// canvasIndex between them, so a nested canvas shares its root's index.
struct Walker {
    Engine& e;
    const UiFrame& f;
    double now;
    Frame root;
    std::vector<UiNode>& out;
    int canvasIndex = 0;

    // What animation passes down a branch. It travels by value, so one sibling's look can't leak
    // into the next.
    struct Inherited {
        Affine2 a;
        float alpha = 1;
        Color tint{1, 1, 1, 1};
        Color flash{1, 1, 1, 0};
        bool interactive = true;
        std::string text;
    };

    ScreenRect toPixels(const Frame& fr) const {
        return normalized({f.safe.min + fr.min * f.scale, f.safe.min + fr.max * f.scale});
    }

    // Each early return drops the whole branch, not just this object, which is why hidden parents
    // need no check further down.
    void visit(GameObject& o, const Frame* parentRect, Inherited in, bool isRoot) {
        if (!o.activeSelf()) return;
        const Vec3 ls = o.transform.localScale;
        if (ls.x == 0 || ls.y == 0) return;
        // collectUi has already checked the root's canvases; this catches nested ones.
        if (!isRoot && !allCanvasesEnabled(o)) return;

        const Frame& parent = parentRect ? *parentRect : root;
        RectTransform* rt = o.getComponent<RectTransform>();
        // Without a rectangle the object borrows its parent's frame, which still gives its look a
        // centre to scale about.
        Frame mine = rt ? layout(*rt, parent) : parent;
        ScreenRect rest = toPixels(mine);

        Look look;
        if (auto* anim = o.getComponent<Animator>(); anim && anim->enabled) look = anim->look();
        if (look.hidden) return;
        if (auto* b = o.getComponent<Button>(); b && b->enabled) {
            // lastPressed is negative until the first click. With pressedFor 0.12, a click at
            // 10.00 still shows at 10.10 but not at 10.20.
            if (b->held || (b->lastPressed() >= 0 && now - b->lastPressed() < b->pressedFor)) combine(look, b->pressedLook);
            if (!b->interactable) combine(look, b->disabledLook);
            if (b->focused) combine(look, b->focusedLook);
        }

        const Vec2 c = rest.center();
        // Scales about the resting centre: with the centre at 100 and scale 1.2 the shift is -20,
        // so 100 stays at 100 and 150 moves to 160. The offset is in canvas units, hence the
        // factor f.scale.
        Affine2 local{look.scale, c - c * look.scale + look.offset * f.scale};
        Inherited mineIn = in;
        // The resting box knows nothing of animation, so the object's own look applies first and
        // its ancestors' looks follow.
        mineIn.a = in.a.after(local);
        mineIn.alpha = in.alpha * look.alpha;
        mineIn.tint = mul(in.tint, look.tint);
        if (look.flash.a > in.flash.a) mineIn.flash = look.flash;
        mineIn.interactive = in.interactive && look.interactive;
        // An override reaches all descendants until a nearer one replaces it.
        if (!look.text.empty()) mineIn.text = look.text;

        if (rt) {
            UiNode n;
            n.object = &o;
            n.rest = rest;
            n.box = normalized(mineIn.a.apply(rest));
            // Layout scale and animation scale are separate factors; the absolute value keeps a
            // mirrored object's scale positive.
            n.pixelScale = f.scale * std::abs(mine.scale.y) * mineIn.a.s;
            n.alpha = mineIn.alpha;
            n.tint = mineIn.tint;
            n.flash = mineIn.flash;
            n.interactive = mineIn.interactive;
            n.textOverride = mineIn.text;
            n.canvasIndex = canvasIndex;
            // Allows one pixel of rounding at each edge, but any animated scale or shift, even an
            // inherited one, rules it out.
            n.fullBleed = rest.min.x <= f.safe.min.x + 1 && rest.min.y <= f.safe.min.y + 1 &&
                          rest.max.x >= f.safe.max.x - 1 && rest.max.y >= f.safe.max.y - 1 &&
                          mineIn.a.s == 1 && mineIn.a.t == Vec2{0};
            // Added before the children are visited, so children lie over their parent.
            out.push_back(std::move(n));
        }
        // Children of an object without a rectangle are laid out against the root frame, not the
        // nearest rectangle further up. RectTransform::canvasRect follows the same rule.
        const Frame* childFrame = rt ? &mine : nullptr;
        for (Transform* child : o.transform.children()) visit(child->gameObject(), childFrame, mineIn, false);
    }
};

// An enabled button blocks even when it is not interactable, and text blocks whatever its alpha.
// Only images are tested for being nearly transparent.
bool blocksTouches(const UiNode& n) {
    if (auto* b = n.object->getComponent<Button>(); b && b->enabled) return true;
    if (auto* img = n.object->getComponent<Image>(); img && img->enabled && img->color.a * n.alpha > 0.01f) return true;
    if (auto* t = n.object->getComponent<Text>(); t && t->enabled && !t->text.empty()) return true;
    return false;
}

}  // namespace

// Insets apply to screens wider than 2:1 and to upright ones. At 2400 x 1080 each side loses 84
// pixels, leaving 2232 x 1080 and a scale of min(1.1625, 1) = 1.
UiFrame uiFrame(int screenW, int screenH) {
    UiFrame f;
    f.screenW = screenW;
    f.screenH = screenH;
    float w = float(std::max(screenW, 1)), h = float(std::max(screenH, 1));
    float insetX = w / h > 2.0f ? 0.035f * w : 0.0f;
    float insetY = h > w ? 0.03f * h : 0.0f;
    f.safe = {{insetX, insetY}, {w - insetX, h - insetY}};
    f.scale = std::min((w - 2 * insetX) / kReferenceWidth, (h - 2 * insetY) / kReferenceHeight);
    if (f.scale <= 0) f.scale = 1;
    return f;
}

std::vector<UiNode> collectUi(Engine& e) { return collectUi(e, uiFrame(e.input.screenWidth(), e.input.screenHeight())); }

std::vector<UiNode> collectUi(Engine& e, const UiFrame& frame) {
    std::vector<Canvas*> roots;
    for (Canvas* c : e.allComponents<Canvas>()) {
        GameObject& o = c->gameObject();
        if (!o.activeInHierarchy() || !allCanvasesEnabled(o)) continue;
        if (o.getComponent<Canvas>() != c) continue;  // one pass per object
        bool nested = false, zero = false;
        // The walk starts at the root canvas, so a zero scale above it has to be found here.
        // Nested canvases are left out because their root's walk reaches them.
        for (Transform* t = o.transform.parent(); t; t = t->parent()) {
            if (t->gameObject().getComponent<Canvas>()) nested = true;
            if (t->localScale.x == 0 || t->localScale.y == 0) zero = true;
        }
        if (!nested && !zero) roots.push_back(c);
    }
    // Stable, so canvases with equal sortingOrder keep the order in which they were found.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });

    std::vector<UiNode> out;
    // Starts at zero in canvas units; toPixels adds the safe area's corner later.
    Frame root{Vec2{0}, (frame.safe.max - frame.safe.min) / frame.scale, Vec2{1}};
    Walker w{e, frame, e.time.realtimeSinceStartup(), root, out};
    for (Canvas* c : roots) {
        w.visit(c->gameObject(), nullptr, {}, true);
        ++w.canvasIndex;
    }
    return out;
}

Button* hitButton(const std::vector<UiNode>& nodes, Vec2 point) {
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        const UiNode& n = *it;
        // contains() includes the edges, so an empty box could otherwise still catch a point.
        if (n.box.max.x <= n.box.min.x || n.box.max.y <= n.box.min.y) continue;
        if (!n.box.contains(point) || !blocksTouches(n)) continue;
        // The top-most graphic takes the touch; the button is it or the nearest one above it.
        if (!n.interactive) return nullptr;
        // Climbs from the graphic itself, so touching a button's label finds the button. A button
        // that is not interactable can still be returned; press() then ignores it.
        for (const Transform* t = &n.object->transform; t; t = t->parent()) {
            auto* b = t->gameObject().getComponent<Button>();
            if (b && b->enabled) {
                // A button without a rectangle has no node and can't be hit.
                auto node = std::find_if(nodes.begin(), nodes.end(),
                                         [&](const UiNode& m) { return m.object == &t->gameObject(); });
                return node != nodes.end() && node->interactive ? b : nullptr;
            }
        }
        return nullptr;
    }
    return nullptr;
}

bool isOnScreen(const std::vector<UiNode>& nodes, const GameObject& o) {
    // Inactive, hidden and zero-scaled objects have no node, so a failed search already means not
    // visible.
    auto node = std::find_if(nodes.begin(), nodes.end(), [&](const UiNode& n) { return n.object == &o; });
    if (node == nodes.end() || !node->interactive || node->alpha <= 0.01f) return false;
    auto* b = o.getComponent<Button>();
    if (!b || !b->enabled) return true;
    return hitButton(nodes, node->box.center()) == b;
}

ScreenRect coverUv(Vec2 boxSize, float pictureAspect) {
    // Written as negated comparisons so that NaN also falls back to the whole picture.
    if (!(boxSize.x > 0) || !(boxSize.y > 0) || !(pictureAspect > 0)) return {Vec2{0}, Vec2{1}};
    const float boxAspect = boxSize.x / boxSize.y;
    Vec2 keep{1};
    // A 100 x 200 box with a square picture keeps half the width, u from 0.25 to 0.75, and the
    // full height.
    if (boxAspect < pictureAspect) keep.x = boxAspect / pictureAspect;  // taller box: cut the sides
    else keep.y = pictureAspect / boxAspect;                           // wider box: cut top and bottom
    return {Vec2{0.5f} - keep * 0.5f, Vec2{0.5f} + keep * 0.5f};
}

ScreenRect adCloseRect(int screenW, int screenH) {
    // In the safe area's corner, as the overlay's own buttons are: clear of a notch or a
    // rounded corner on very wide and upright phones.
    const UiFrame f = uiFrame(screenW, screenH);
    // At 1920 x 1080 the scale is 1, giving (1764, 924) to (1884, 1044).
    const float size = 120 * f.scale, margin = 36 * f.scale;
    const Vec2 max = f.safe.max - Vec2{margin};
    return {max - Vec2{size}, max};
}

}  // namespace dr
