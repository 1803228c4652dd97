#include "platform/ui_layout.hpp"

#include "art/ui_icons.hpp"
#include "scenes/ui_looks.hpp"
#include "support/ui_fixture.hpp"

using namespace dr;

namespace {

class HitTest : public UiFixture {
protected:
    Button* hit(Vec2 pixel) { return hitButton(collectUi(e, uiFrame(1920, 1080)), pixel); }
};

const Vec2 kCentre{960, 540};

TEST_F(HitTest, LaterLayersAndLaterSiblingsAreOnTop) {
    GameObject& high = layer("high", 5);
    GameObject& low = layer("low", 0);
    Button& onHigh = button(high, "onHigh", {0, 0}, {200, 200});
    Button& onLow = button(low, "onLow", {0, 0}, {400, 400});
    Button& sibling = button(low, "sibling", {150, 0}, {200, 200});

    EXPECT_EQ(hit(kCentre), &onHigh);                // sorting order beats creation order
    EXPECT_EQ(hit(kCentre + Vec2{180, 0}), &sibling);  // the later sibling covers the earlier
    EXPECT_EQ(hit(kCentre + Vec2{-150, 0}), &onLow);
    EXPECT_EQ(hit({10, 10}), nullptr);
}

TEST_F(HitTest, HiddenLayersZeroScalesAndInactiveObjectsAreSkipped) {
    GameObject& base = layer("base", 0);
    Button& under = button(base, "under", {0, 0}, {400, 400});
    GameObject& top = layer("top", 1);
    Button& hiddenLayer = button(top, "hiddenLayer", {0, 0}, {200, 200});
    top.getComponent<Canvas>()->enabled = false;
    EXPECT_EQ(hit(kCentre), &under);

    top.getComponent<Canvas>()->enabled = true;
    hiddenLayer.transform().localScale = Vec3{0};  // how the HUD hides its lane buttons
    EXPECT_EQ(hit(kCentre), &under);

    hiddenLayer.transform().localScale = Vec3{1};
    hiddenLayer.gameObject().setActive(false);
    EXPECT_EQ(hit(kCentre), &under);
}

TEST_F(HitTest, TheTopGraphicTakesTheTouchAndPassesItToItsButton) {
    GameObject& l = layer("layer");
    Button& below = button(l, "below", {0, 0}, {400, 400});
    Button& card = button(l, "card", {400, 0}, {300, 300});
    GameObject& icon = panel(card.gameObject(), "icon", {0, 0}, {100, 100});
    icon.getComponent<Image>()->icon = art::iconMask("lock");
    EXPECT_EQ(hit(kCentre + Vec2{400, 0}), &card);  // the icon belongs to the card

    panel(l, "cover", {0, 0}, {300, 300});  // a panel over the first button keeps it from a tap
    EXPECT_EQ(hit(kCentre), nullptr);
    EXPECT_EQ(hit(kCentre + Vec2{180, 0}), &below);
}

TEST_F(HitTest, AClosedPanelIsNotTappableAndOpensAgainWhenShown) {
    GameObject& l = layer("layer");
    GameObject& dialog = panel(l, "dialog", {0, 0}, {600, 400});
    Button& ok = button(dialog, "ok", {0, 0}, {200, 100});
    Animator& anim = dialog.addComponent<Animator>();
    anim.controller = looks::controller("panel");
    e.frames(2);
    EXPECT_EQ(hit(kCentre), &ok);

    anim.setBool("DeActive", true);
    e.frame(1.0 / 60);
    EXPECT_EQ(hit(kCentre), nullptr);  // on its way out
    e.seconds(looks::kOut + 0.1);
    EXPECT_EQ(hit(kCentre), nullptr);  // gone from view, though still active

    // Switched off and on again, the controller starts over: the old "DeActive" no longer counts.
    dialog.setActive(false);
    e.frame(1.0 / 60);
    dialog.setActive(true);
    EXPECT_FALSE(anim.getBool("DeActive"));
    e.seconds(looks::kIn + 0.1);
    EXPECT_EQ(hit(kCentre), &ok);
}

TEST(UiFrame, SafeAreaKeepsVeryWideAndPortraitScreensClear) {
    struct Case {
        int w, h;
        bool insetX, insetY;
    };
    for (Case c : {Case{1920, 1080, false, false}, Case{2160, 1080, false, false}, Case{2400, 1080, true, false},
                   Case{1080, 1920, false, true}}) {
        UiFrame f = uiFrame(c.w, c.h);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(f.safe.min.x > 0, c.insetX);
        EXPECT_EQ(f.safe.min.y > 0, c.insetY);
        EXPECT_FLOAT_EQ(f.safe.max.x, float(c.w) - f.safe.min.x);
        // The reference canvas always fits inside the safe area.
        EXPECT_LE(1920 * f.scale, f.safe.max.x - f.safe.min.x + 0.01f);
        EXPECT_LE(1080 * f.scale, f.safe.max.y - f.safe.min.y + 0.01f);
    }
}

// A 16:9 picture over boxes of every shape: the part shown has the box's shape (so nothing
// is stretched), is centred, and is as much of the picture as fits.
TEST(CoverUv, KeepsThePicturesShapeInAnyBox) {
    struct Case {
        const char* what;
        Vec2 box;
        ScreenRect uv;
    };
    const float a = 16.0f / 9.0f;
    for (const Case& c : {Case{"same shape", {1600, 900}, {{0, 0}, {1, 1}}},
                          Case{"portrait phone", {390, 844}, {{0.5f - 0.5f * (390.0f / 844) / a, 0}, {0.5f + 0.5f * (390.0f / 844) / a, 1}}},
                          Case{"very wide", {2340, 540}, {{0, 0.5f - 0.5f * a / (2340.0f / 540)}, {1, 0.5f + 0.5f * a / (2340.0f / 540)}}},
                          Case{"square", {500, 500}, {{0.5f - 0.5f / a, 0}, {0.5f + 0.5f / a, 1}}},
                          Case{"empty box", {0, 300}, {{0, 0}, {1, 1}}}}) {
        SCOPED_TRACE(c.what);
        const ScreenRect uv = coverUv(c.box, a);
        EXPECT_NEAR(uv.min.x, c.uv.min.x, 1e-5f);
        EXPECT_NEAR(uv.min.y, c.uv.min.y, 1e-5f);
        EXPECT_NEAR(uv.max.x, c.uv.max.x, 1e-5f);
        EXPECT_NEAR(uv.max.y, c.uv.max.y, 1e-5f);
        if (c.box.x > 0 && c.box.y > 0) {
            const Vec2 shown = (uv.max - uv.min) * Vec2{a, 1};
            EXPECT_NEAR(shown.x / shown.y, c.box.x / c.box.y, 1e-4f) << "shown part has the box's shape";
        }
    }
}

TEST_F(HitTest, LayoutMatchesTheEngineRectanglesOnOrdinaryScreens) {
    GameObject& l = layer("layer");
    GameObject& bar = panel(l, "bar", {40, -20}, {300, 60});
    auto* r = bar.getComponent<RectTransform>();
    r->anchor = {0, 1};
    r->pivot = {0, 1};
    bar.transform.localScale = Vec3{1.5f, 1, 1};
    GameObject& fill = panel(bar, "fill", {10, 0}, {100, 20});
    fill.getComponent<RectTransform>()->anchor = {1, 0.5f};
    // An overlay that takes its parent's size, whatever its own says.
    GameObject& cover = panel(bar, "cover", {0, 0}, {10, 10});
    cover.getComponent<RectTransform>()->fillParent = true;
    e.input.setScreenSize(1280, 720);
    auto nodes = collectUi(e, uiFrame(1280, 720));
    ASSERT_EQ(nodes.size(), 3u);
    ScreenRect barRect = r->screenRect(), coverRect = cover.getComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(coverRect.min.x, barRect.min.x, 1e-3);
    EXPECT_NEAR(coverRect.max.x, barRect.max.x, 1e-3);
    EXPECT_NEAR(coverRect.min.y, barRect.min.y, 1e-3);
    EXPECT_NEAR(coverRect.max.y, barRect.max.y, 1e-3);
    for (const auto& n : nodes) {
        ScreenRect want = n.object->getComponent<RectTransform>()->screenRect();
        EXPECT_NEAR(n.box.min.x, want.min.x, 1e-3);
        EXPECT_NEAR(n.box.min.y, want.min.y, 1e-3);
        EXPECT_NEAR(n.box.max.x, want.max.x, 1e-3);
        EXPECT_NEAR(n.box.max.y, want.max.y, 1e-3);
    }
}

}  // namespace

namespace {

// A button's own looks join whatever its animation shows: pressed while held, greyed while
// unavailable, lit while in focus; they lift again when the state ends.
TEST_F(HitTest, AButtonsStateLooksApplyWhileTheStateLasts) {
    GameObject& l = layer("layer");
    Button& b = button(l, "b", {0, 0}, {200, 100});
    b.pressedLook.scale = 0.5f;
    b.disabledLook.alpha = 0.25f;
    b.focusedLook.flash = {1, 0.8f, 0.4f, 0.3f};
    auto node = [&] {
        auto nodes = collectUi(e, uiFrame(1920, 1080));
        EXPECT_EQ(nodes.size(), 1u);
        return nodes.empty() ? UiNode{} : nodes[0];
    };
    const float width = node().box.max.x - node().box.min.x;
    struct Case {
        bool held, interactable, focused;
        float width, alpha, flash;
    } cases[] = {
        {false, true, false, width, 1, 0},
        {true, true, false, width * 0.5f, 1, 0},
        {false, false, false, width, 0.25f, 0},
        {false, true, true, width, 1, 0.3f},
        {false, true, false, width, 1, 0},
    };
    for (const Case& c : cases) {
        b.held = c.held;
        b.interactable = c.interactable;
        b.focused = c.focused;
        UiNode n = node();
        EXPECT_NEAR(n.box.max.x - n.box.min.x, c.width, 1e-3) << c.held << c.interactable << c.focused;
        EXPECT_NEAR(n.alpha, c.alpha, 1e-4);
        EXPECT_NEAR(n.flash.a, c.flash, 1e-4);
    }
}

}  // namespace

// The advertisement's close button stays inside the safe area, in the top-right corner, on
// phones held either way and on ordinary and very wide screens.
TEST(AdClose, StaysInTheSafeAreasTopRightCorner) {
    struct Case {
        int w, h;
    };
    for (Case c : {Case{390, 844}, Case{844, 390}, Case{1280, 720}, Case{2340, 1080}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const UiFrame f = uiFrame(c.w, c.h);
        const ScreenRect r = adCloseRect(c.w, c.h);
        EXPECT_GE(r.min.x, f.safe.min.x);
        EXPECT_GE(r.min.y, f.safe.min.y);
        EXPECT_LE(r.max.x, f.safe.max.x);
        EXPECT_LE(r.max.y, f.safe.max.y);
        EXPECT_GT(r.min.x, float(c.w) * 0.5f) << "on the right";
        EXPECT_GT(r.min.y, float(c.h) * 0.5f) << "at the top";
        EXPECT_GE(r.max.x - r.min.x, 0.04f * float(std::min(c.w, c.h))) << "big enough for a finger";
    }
}
