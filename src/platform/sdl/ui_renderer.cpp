/*
 * Draws the overlay by turning the nodes from collectUi into one list of triangles, uploaded once
 * a frame and drawn in batches. drawNode hands each node to the image, preview, painting and label
 * helpers, whose shapes all end in push. There a shader build is chosen, and a new batch starts
 * when the texture or build changes, so the order of the calls is the order on screen. init has to
 * succeed before draw does anything, and both need a current GL context. Icon and sprite textures
 * are cached by source address, text layouts by their inputs.
 */
#include "platform/sdl/ui_renderer.hpp"

#include "platform/engine.hpp"
#include "platform/media.hpp"
#include "platform/render.hpp"
#include "platform/ui.hpp"
#include "platform/ui_layout.hpp"
#include "platform/sdl/gl_util.hpp"
#include "platform/sdl/renderer.hpp"
#include "platform/sdl/text_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace dr::sdl {

namespace {

constexpr float kPi = 3.14159265f;

// Positions arrive in pixels from the bottom left corner and are mapped to -1..1: on a screen 1920
// wide, x = 960 becomes 0. The softness is held to at least one pixel before its reciprocal is
// taken, which also rules out a division by zero. The attribute locations follow the order of the
// fields in Vertex.
const char* kVertexShader = R"(
layout(location = 0) in vec4 aPosUv;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec4 aShape;
layout(location = 3) in vec4 aParams;
layout(location = 4) in vec4 aClip;
uniform vec2 uScreen;
out vec2 vPos;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
flat out vec3 vHalf;
flat out vec4 vParams;
flat out vec4 vClip;
void main() {
    vPos = aPosUv.xy;
    vUv = aPosUv.zw;
    vColor = aColor;
    vLocal = aShape.xy;
    vHalf = vec3(aShape.zw, 1.0 / max(aParams.z, 1.0));
    vParams = aParams;
    vClip = aClip;
    gl_Position = vec4(aPosUv.xy / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// params: x corner radius (< 0: no rounded box), y mode (0 colour x texture, 1 colour x
// coverage mask), z edge softness in pixels, w radial fill amount (< 0: none).
// shape: position from the box centre and the box's half size, in pixels.
// Several builds of it, so the many plain quads (text, dimmers, sprites) skip the shape work,
// which costs a software rasteriser dearly: ROUNDED adds the rounded box, RADIAL the pie fill.
// Quads on the plain white texture (panels, buttons, dimmers: most of the UI's pixels) use
// builds without the texture read; a white texel leaves the colour as it is in either mode.
// What is constant over a quad (half size, the softness's reciprocal, params, clip) is flat,
// so the rasteriser does not interpolate it for every pixel.
const char* kFragmentShader = R"(
in vec2 vPos;
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
flat in vec3 vHalf;
flat in vec4 vParams;
flat in vec4 vClip;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    if (vPos.x < vClip.x || vPos.y < vClip.y || vPos.x > vClip.z || vPos.y > vClip.w) discard;
#if TEXTURED
    vec4 t = texture(uTex, vUv);
    vec4 c = vColor * mix(t, vec4(1.0, 1.0, 1.0, t.r), vParams.y);
#else
    vec4 c = vColor;
#endif
#if ROUNDED
    vec2 q = abs(vLocal) - vHalf.xy + vec2(vParams.x);
    float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - vParams.x;
    c.a *= clamp(0.5 - d * vHalf.z, 0.0, 1.0);
    if (c.a <= 0.002) discard;
#endif
#if RADIAL
    float a = atan(vLocal.x, vLocal.y);
    if (a < 0.0) a += 6.2831853;
    if (a > vParams.w * 6.2831853) discard;
#endif
    fragColor = c;
}
)";

// Indexes both Impl::programs and the define strings in init, so the three have to keep the same
// order. kVariants is the count and must stay last.
enum Variant { kPlain, kRounded, kRadial, kSolid, kRoundedSolid, kVariants };

// Five groups of four floats, one per shader attribute, with 16 bytes each and 80 in total. flush
// computes its offsets from this layout, so a field can't be added or moved without changing flush
// and the vertex shader too.
struct Vertex {
    float x, y, u, v;
    float r, g, b, a;
    float lx, ly, hw, hh;
    float radius, mode, soft, radial;
    float cx0, cy0, cx1, cy1;
};

// Bounds far outside a real screen, so the shader can test the clip without a separate switch.
// Partly filled images start from this and pull in a single edge.
const ScreenRect kNoClip{{-1e7f, -1e7f}, {1e7f, 1e7f}};

Color clampColor(Color c) {
    return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f),
            std::clamp(c.a, 0.0f, 1.0f)};
}
// Leaves alpha alone, so brightening a panel doesn't change how much shows through it.
Color scaled(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
float luminance(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

// A colour of an object as its animations show it: tinted, flashed, faded.
Color shade(Color base, const UiNode& n) {
    Color c = clampColor(base);
    c = {c.r * n.tint.r, c.g * n.tint.g, c.b * n.tint.b, c.a * n.tint.a};
    // The flash is mixed in after the tint, so its colour is not tinted. Its alpha is only the
    // mixing weight: a red flash of 0.6 lifts a black base to red 0.6, and a transparent base
    // stays transparent.
    const float f = std::clamp(n.flash.a, 0.0f, 1.0f);
    c = {c.r + (n.flash.r - c.r) * f, c.g + (n.flash.g - c.g) * f, c.b + (n.flash.b - c.b) * f, c.a};
    c.a *= n.alpha;
    return clampColor(c);
}

// The defaults describe a plain quad: texture 0 stands for the white texture, and a negative
// radius or radial turns that feature off.
struct QuadSpec {
    GLuint texture = 0;
    float mode = 0;
    float radius = -1;
    float soft = 1;
    float radial = -1;
    Vec2 uvMin{0}, uvMax{1};
    ScreenRect clip = kNoClip;
};

}  // namespace

struct UiRenderer::Impl {
    gl::Program programs[kVariants];
    gl::StreamBuffer buffer;
    GLuint vao = 0;
    GLuint white = 0;
    bool ready = false;
    TextRenderer text;

    // A run of consecutive vertices that share one texture and one shader build.
    struct Batch {
        GLuint texture;
        Variant variant;
        GLsizei first, count;
    };
    std::vector<Vertex> vertices;
    std::vector<Batch> batches;
    // Scratch space for label, kept as a member so its memory is reused from one string to the
    // next.
    std::vector<GlyphQuad> glyphs;
    struct IconTexture {
        // Weak, so the cache doesn't keep the mask alive. It also reveals when another mask has
        // taken over the address used as the key.
        std::weak_ptr<const IconMask> source;
        GLuint id = 0;
    };
    std::unordered_map<const IconMask*, IconTexture> icons;
    struct Sprite {
        std::weak_ptr<Texture> source;
        GLuint id = 0;
    };
    std::unordered_map<const Texture*, Sprite> sprites;

    struct LayoutKey {
        std::string text;
        // `size` is the font size in quarter pixels; `w` and `h` are the box in whole pixels.
        int size, w, h;
        bool bold;
        bool operator<(const LayoutKey& o) const {
            return std::tie(text, size, w, h, bold) < std::tie(o.text, o.size, o.w, o.h, o.bold);
        }
    };
    std::map<LayoutKey, TextLayout> layouts;

    int screenW = 1, screenH = 1;

    // The GL calls here need the context to be still current, so the renderer has to be destroyed
    // before its context.
    ~Impl() {
        if (!ready) return;
        text.releaseGL();
        for (auto& [key, t] : icons) glDeleteTextures(1, &t.id);
        for (auto& [key, s] : sprites) glDeleteTextures(1, &s.id);
        if (white) glDeleteTextures(1, &white);
        if (vao) glDeleteVertexArrays(1, &vao);
    }

    // ---- quads ----

    void push(const Vec2 pos[4], const Vec2 uv[4], const Color col[4], const Vec2 local[4], Vec2 half,
              const QuadSpec& q) {
        // Texture 0 becomes the white texture before batches are compared, so untextured quads can
        // share a batch.
        const GLuint tex = q.texture ? q.texture : white;
        const bool solid = tex == white && q.radial < 0;
        // The radial build also includes the rounded box. With a radius of -1 its distance formula
        // reduces to that of a box with square corners, so a pie fill without rounding needs no
        // build of its own.
        const Variant variant = q.radial >= 0 ? kRadial
                                : q.radius >= 0 ? (solid ? kRoundedSolid : kRounded)
                                                : (solid ? kSolid : kPlain);
        // Only the last batch can be extended. Joining an earlier one would save draw calls but
        // would put this quad below shapes pushed in between.
        if (batches.empty() || batches.back().texture != tex || batches.back().variant != variant)
            batches.push_back({tex, variant, GLsizei(vertices.size()), 0});
        // Two triangles sharing the diagonal from corner 0 to corner 2. This relies on callers
        // listing the corners around the outline, not in rows.
        static const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int i : order) {
            Vertex v{};
            v.x = pos[i].x;
            v.y = pos[i].y;
            v.u = uv[i].x;
            v.v = uv[i].y;
            v.r = col[i].r;
            v.g = col[i].g;
            v.b = col[i].b;
            v.a = col[i].a;
            v.lx = local[i].x;
            v.ly = local[i].y;
            v.hw = half.x;
            v.hh = half.y;
            v.radius = q.radius;
            v.mode = q.mode;
            v.soft = q.soft;
            v.radial = q.radial;
            v.cx0 = q.clip.min.x;
            v.cy0 = q.clip.min.y;
            v.cx1 = q.clip.max.x;
            v.cy1 = q.clip.max.y;
            vertices.push_back(v);
        }
        batches.back().count += 6;
    }

    // An upright rectangle; colours per corner from the bottom up (bottom, top).
    void gradient(const ScreenRect& r, Color bottom, Color top, const QuadSpec& q = {}) {
        // Empty or inverted rectangles add no vertices.
        if (r.max.x <= r.min.x || r.max.y <= r.min.y) return;
        const Vec2 half = (r.max - r.min) * 0.5f;
        // Corners run counter-clockwise from the bottom left; the texture coordinates, colours and
        // local positions below use the same order.
        const Vec2 pos[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
        const Vec2 uv[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
        const Color col[4] = {bottom, bottom, top, top};
        const Vec2 local[4] = {-half, {half.x, -half.y}, half, {-half.x, half.y}};
        push(pos, uv, col, local, half, q);
    }
    void rect(const ScreenRect& r, Color c, const QuadSpec& q = {}) { gradient(r, c, c, q); }

    // A rectangle turned by `angle` (radians, counter-clockwise) about its centre.
    void turned(Vec2 centre, Vec2 half, float angle, Color c, const QuadSpec& q = {}) {
        const Vec2 ax{std::cos(angle), std::sin(angle)}, ay{-ax.y, ax.x};
        // Local positions are left unturned, so the shader's rounded box and pie fill turn along
        // with the quad.
        const Vec2 local[4] = {-half, {half.x, -half.y}, half, {-half.x, half.y}};
        Vec2 pos[4];
        for (int i = 0; i < 4; ++i) pos[i] = centre + ax * local[i].x + ay * local[i].y;
        const Vec2 uv[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
        const Color col[4] = {c, c, c, c};
        push(pos, uv, col, local, half, q);
    }

    // A rounded box `shape` drawn on the larger quad `area`, so a soft edge has room to fade.
    void softShape(const ScreenRect& area, const ScreenRect& shape, Color c, QuadSpec q) {
        const Vec2 half = (shape.max - shape.min) * 0.5f, centre = shape.center();
        // A radius above half the shorter side would break the distance formula, so it is capped;
        // at exactly that value the short ends become half circles.
        q.radius = std::min(q.radius, std::min(half.x, half.y));
        const Vec2 pos[4] = {area.min, {area.max.x, area.min.y}, area.max, {area.min.x, area.max.y}};
        const Vec2 uv[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
        const Color col[4] = {c, c, c, c};
        Vec2 local[4];
        // Measured from the centre of the shape, not of the quad, so the two need not be
        // concentric.
        for (int i = 0; i < 4; ++i) local[i] = pos[i] - centre;
        push(pos, uv, col, local, half, q);
    }

    void disc(Vec2 centre, float radius, Color c, float soft = 1) {
        QuadSpec q;
        q.radius = radius;
        q.soft = soft;
        // Coverage reaches zero half the softness outside the edge, and one more pixel is added as
        // margin. For radius 20 and softness 4 the quad reaches 23 pixels from the centre.
        const Vec2 reach{radius + soft * 0.5f + 1};
        // A square box whose corner radius equals its half size is a circle.
        softShape({centre - reach, centre + reach}, {centre - Vec2{radius}, centre + Vec2{radius}}, c, q);
    }

    void panel(const ScreenRect& r, Color c, float radius, const ScreenRect& clip = kNoClip, float radial = -1) {
        QuadSpec q;
        // Radii under half a pixel would hardly show, so such panels take the cheaper build
        // without rounding.
        q.radius = radius < 0.5f ? -1.0f : std::min(radius, std::min(r.max.x - r.min.x, r.max.y - r.min.y) * 0.5f);
        q.clip = clip;
        q.radial = radial;
        // A faint light from above gives flat panels some body.
        gradient(r, clampColor(scaled(c, 0.93f)), clampColor(scaled(c, 1.07f)), q);
    }

    void shadow(const ScreenRect& r, float radius, float strength) {
        // For a panel 500 pixels high the spread is 20. The shape is 5 pixels larger than the
        // panel on each side and its edge fades out 25 pixels beyond that, which is just where the
        // quad ends, at 30. Changing one of these factors alone would cut the fade off or waste
        // pixels.
        const float spread = std::max(4.0f, (r.max.y - r.min.y) * 0.04f);
        QuadSpec q;
        q.radius = radius + spread * 0.5f;
        q.soft = spread * 2.5f;
        const Vec2 off{0, -spread * 0.6f};
        const ScreenRect big{r.min - Vec2{spread * 1.5f} + off, r.max + Vec2{spread * 1.5f} + off};
        const ScreenRect shape{r.min - Vec2{spread * 0.25f} + off, r.max + Vec2{spread * 0.25f} + off};
        softShape(big, shape, {0, 0, 0, 0.3f * strength}, q);
    }

    // ---- textures ----

    GLuint makeTexture(const std::uint8_t* data, int w, int h, bool mask) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        // Rows are tightly packed, and a mask's width need not be a multiple of 4, which GL's
        // default alignment assumes. The default is put back after the upload.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // A mask has a single red channel, which the fragment shader reads as coverage when the
        // mode is 1.
        glTexImage2D(GL_TEXTURE_2D, 0, mask ? GL_R8 : GL_RGBA8, w, h, 0, mask ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE,
                     data);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // The minifying filter below uses mipmaps, and the texture would be incomplete without
        // them.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return id;
    }

    GLuint icon(const std::shared_ptr<const IconMask>& mask) {
        auto it = icons.find(mask.get());
        // A matching address is not enough, since a new mask may have been allocated where an old
        // one was freed. In that case the old texture is deleted and a new one made.
        if (it != icons.end() && it->second.source.lock() == mask) return it->second.id;
        if (it != icons.end()) {
            glDeleteTextures(1, &it->second.id);
            icons.erase(it);
        }
        // Checked so that glTexImage2D can't read past the end of the coverage bytes.
        if (mask->size <= 0 || mask->coverage().size() < std::size_t(mask->size) * std::size_t(mask->size)) return 0;
        GLuint id = makeTexture(mask->coverage().data(), mask->size, mask->size, true);
        icons[mask.get()] = {mask, id};
        return id;
    }

    GLuint sprite(const std::shared_ptr<Texture>& t) {
        auto it = sprites.find(t.get());
        if (it != sprites.end() && it->second.source.lock() == t) return it->second.id;
        if (it != sprites.end()) {
            glDeleteTextures(1, &it->second.id);
            sprites.erase(it);
        }
        const auto& px = t->pixels();
        // Four bytes per pixel are needed. The product is taken in size_t so that large dimensions
        // don't overflow an int. drawImage skips the image when this returns 0.
        if (t->width <= 0 || t->height <= 0 || px.size() < std::size_t(t->width) * std::size_t(t->height) * 4) return 0;
        GLuint id = makeTexture(px.data(), t->width, t->height, false);
        // The pixels are read only when the texture is made; later frames reuse the id for as long
        // as the same Texture lives.
        sprites[t.get()] = {t, id};
        return id;
    }

    void purgeSprites() {
        for (auto it = sprites.begin(); it != sprites.end();) {
            if (it->second.source.expired()) {
                glDeleteTextures(1, &it->second.id);
                it = sprites.erase(it);
            } else {
                ++it;
            }
        }
    }

    // ---- text ----

    const TextLayout& layoutFor(const std::string& s, float px, bool bold, Vec2 box) {
        // Rounding lets nearly equal sizes share a layout: 20.1 and 20.2 pixels both give 80.
        // Without it, text in an animated scale would be fitted anew on almost every frame.
        LayoutKey key{s, int(px * 4), int(box.x), int(box.y), bold};
        auto it = layouts.find(key);
        if (it != layouts.end()) return it->second;
        // Empties the whole cache, which ends the life of references returned earlier. A caller
        // must be done with its layout before asking for another, as label is.
        if (layouts.size() > 1024) layouts.clear();
        return layouts.emplace(key, text.fit(s, px, bold, box)).first->second;
    }

    void glyphQuads(const std::vector<GlyphQuad>& gs, Color c, Vec2 offset) {
        for (const GlyphQuad& g : gs) {
            QuadSpec q;
            q.texture = g.texture;
            // A glyph quad without a texture is a solid rectangle in the text's colour; one with a
            // texture uses it as a coverage mask.
            q.mode = g.texture ? 1.0f : 0.0f;
            q.uvMin = g.uvMin;
            q.uvMax = g.uvMax;
            rect({g.min + offset, g.max + offset}, c, q);
        }
    }

    void label(const std::string& s, const ScreenRect& box, float px, bool bold, TextAlign align, Color c,
               bool shadowed) {
        // Text under 3 pixels or nearly transparent is skipped before the cost of a layout.
        if (s.empty() || px < 3 || c.a <= 0.004f) return;
        const TextLayout& l = layoutFor(s, px, bold, box.max - box.min);
        glyphs.clear();
        text.quads(l, box, align, glyphs);
        if (shadowed) {
            // The offset grows with the size in the layout: at 40 pixels the shadow lies 2 pixels
            // down and 1.2 to the right. It is pushed first so that the text covers it.
            const float off = std::max(1.0f, l.pixelSize * 0.05f);
            glyphQuads(glyphs, {0, 0, 0, 0.45f * c.a}, {off * 0.6f, -off});
        }
        glyphQuads(glyphs, c, Vec2{0});
    }

    // ---- the overlay's objects ----

    void drawImage(const UiNode& n, const Image& img) {
        if (!img.enabled) return;
        // Full-bleed images cover the whole drawable whatever their own box, and so get no rounded
        // corners below.
        const ScreenRect box = n.fullBleed ? ScreenRect{{0, 0}, {float(screenW), float(screenH)}} : n.box;
        const Color c = shade(img.color, n);
        if (c.a <= 0.004f) return;
        const float radius = n.fullBleed ? 0.0f : img.cornerRadius * n.pixelScale;
        const float fill = std::clamp(img.fillAmount, 0.0f, 1.0f);
        ScreenRect clip = kNoClip;
        float radial = -1;
        switch (img.fill) {
            // Clips instead of shrinking the quad, so corners and texture stay in place as the bar
            // fills. A box from x = 100 to 300 at a fill of 0.25 is cut at 150.
            case FillMethod::Horizontal: clip.max.x = box.min.x + (box.max.x - box.min.x) * fill; break;
            case FillMethod::Vertical: clip.max.y = box.min.y + (box.max.y - box.min.y) * fill; break;
            case FillMethod::Radial: radial = fill; break;
            case FillMethod::None: break;
        }
        // An empty bar draws nothing, not even its shadow or icon.
        if (img.fill != FillMethod::None && fill <= 0) return;

        if (img.sprite) {
            QuadSpec q;
            q.texture = sprite(img.sprite);
            q.radius = radius > 0 ? std::min(radius, std::min(box.max.x - box.min.x, box.max.y - box.min.y) * 0.5f) : -1;
            q.clip = clip;
            q.radial = radial;
            // Without this test a sprite that has no texture would be drawn as a solid
            // white-textured box.
            if (q.texture) rect(box, c, q);
        } else if (!img.icon) {
            // Dialogs and cards lift off what is behind them; buttons and bars stay flat.
            const float area = (box.max.x - box.min.x) * (box.max.y - box.min.y);
            // Only opaque enough boxes above 5% of the screen get a shadow; at 1920 x 1080 that is
            // 103,680 square pixels, about 400 x 260. Objects with a Button are left out whatever
            // their size.
            if (img.fill == FillMethod::None && !n.fullBleed && c.a > 0.5f && !n.object->getComponent<Button>() &&
                area > 0.05f * float(screenW) * float(screenH))
                shadow(box, radius, c.a);
            panel(box, c, radius, clip, radial);
        }
        if (img.icon) {
            // Symbols keep their proportions: the largest centred square.
            const float side = std::min(box.max.x - box.min.x, box.max.y - box.min.y);
            const Vec2 centre = box.center();
            QuadSpec q;
            q.texture = icon(img.icon);
            q.mode = 1;
            // The clip comes from the whole box, not from the centred square, so in a wide box an
            // icon starts to fill only when the edge reaches it.
            q.clip = clip;
            q.radial = radial;
            rect({centre - Vec2{side * 0.5f}, centre + Vec2{side * 0.5f}}, c, q);
        }
    }

    void drawPreview(const UiNode& n, const VideoPlayer& v) {
        // No target, or a target without a texture yet, leaves the node without a picture.
        const GLuint tex = v.targetTexture ? renderTextureId(v.targetTexture.get()) : 0u;
        if (!tex) return;
        const ScreenRect& b = n.box;
        // Leaves a margin of 4% on each side, so the object's own image shows as a frame.
        const Vec2 inset = (b.max - b.min) * 0.04f;
        QuadSpec q;
        q.texture = tex;
        // Never negative, so the rounded build is used and the picture's edges are smoothed.
        q.radius = std::max(0.0f, 10.0f * n.pixelScale);
        // The picture keeps its shape whatever the box's: cropped, never stretched.
        const RenderTexture& picture = *v.targetTexture;
        // The box is given without its margins, since that is the area really covered. The max
        // calls keep the aspect ratio finite for a picture with no size.
        const ScreenRect uv =
            coverUv(b.max - b.min - 2.0f * inset, float(std::max(picture.width, 1)) / float(std::max(picture.height, 1)));
        q.uvMin = uv.min;
        q.uvMax = uv.max;
        // A stopped player keeps its last picture, dimmed.
        const float k = v.isPlaying() ? 1.0f : 0.55f;
        rect({b.min + inset, b.max - inset}, shade({k, k, k, 1}, n), q);
    }

    // The focus ring: a gold band just outside the button, drawn under it.
    void drawFocusRing(const UiNode& n, const Button& b) {
        if (!b.focused) return;
        // Scales with the node but never gets thinner than 3 pixels, so the focus stays visible on
        // small screens.
        const float w = std::max(3.0f, 7.0f * n.pixelScale);
        float radius = 12 * n.pixelScale;
        if (const Image* img = n.object->getComponent<Image>()) radius = img->cornerRadius * n.pixelScale;
        const ScreenRect ring{n.box.min - Vec2{w}, n.box.max + Vec2{w}};
        // This is a filled panel, and the button drawn later covers its middle. Adding the width
        // to the radius keeps the two curves concentric: a corner of 12 with a band of 7 gives 19.
        panel(ring, shade({1, 0.82f, 0.3f, 1}, n), radius + w);
    }

    // A Painting's shapes, shaded by its object's looks like the rest of the overlay.
    struct ShapePainter final : Painter {
        // Both members are references, so a painter must not outlive the drawNode call that made
        // it.
        Impl& m;
        const UiNode& n;
        ShapePainter(Impl& m, const UiNode& n) : m(m), n(n) {}
        void gradient(const ScreenRect& r, Color bottom, Color top) override {
            m.gradient(r, shade(bottom, n), shade(top, n));
        }
        void rect(const ScreenRect& r, Color c, float radius) override {
            QuadSpec q;
            // A radius of 0 or less keeps the default of -1, which selects the build without
            // rounding.
            if (radius > 0) q.radius = radius;
            m.rect(r, shade(c, n), q);
        }
        void panel(const ScreenRect& r, Color c, float radius, const ScreenRect* clip) override {
            m.panel(r, shade(c, n), radius, clip ? *clip : kNoClip);
        }
        void disc(Vec2 centre, float radius, Color c, float soft) override { m.disc(centre, radius, shade(c, n), soft); }
        void turned(Vec2 centre, Vec2 half, float angle, Color c) override {
            m.turned(centre, half, angle, shade(c, n));
        }
        void shadow(const ScreenRect& r, float radius, float strength) override {
            // A shadow is black, so only the node's fade applies to it and not its tint or flash.
            m.shadow(r, radius, strength * n.alpha);
        }
        void label(const std::string& text, const ScreenRect& box, float px, bool bold, TextAlign align, Color c,
                   bool outline) override {
            m.label(text, box, px, bold, align, shade(c, n), outline);
        }
    };

    // The calls run from back to front: focus ring, images, video, painting, then text. Moving one
    // changes what covers what.
    void drawNode(const UiNode& n) {
        GameObject& o = *n.object;
        if (const Button* b = o.getComponent<Button>()) drawFocusRing(n, *b);
        for (Image* img : o.getComponents<Image>()) drawImage(n, *img);
        const VideoPlayer* video = o.getComponent<VideoPlayer>();
        if (!video) {
            // A player may also sit on a direct child that has no RectTransform, and then its
            // picture uses this node's box. The first active one wins.
            for (Transform* child : o.transform.children()) {
                GameObject& c = child->gameObject();
                if (c.activeSelf() && !c.getComponent<RectTransform>())
                    if ((video = c.getComponent<VideoPlayer>())) break;
            }
        }
        if (video && video->enabled) drawPreview(n, *video);
        if (const Painting* p = o.getComponent<Painting>(); p && p->enabled && p->paint) {
            ShapePainter painter{*this, n};
            p->paint(painter, n.fullBleed ? ScreenRect{{0, 0}, {float(screenW), float(screenH)}} : n.box);
        }

        Text* t = o.getComponent<Text>();
        if (t && t->enabled) {
            // The override changes only what is drawn; the Text component keeps its own string.
            const std::string& s = n.textOverride.empty() ? t->text : n.textOverride;
            const Color c = shade(t->color, n);
            // The shadow is dark, so it is used only under bright text. Brightness is judged after
            // shading, so a flash or tint can switch it on or off.
            label(s, n.box, t->fontSize * n.pixelScale, t->bold, t->align, c, luminance(c) > 0.55f);
        } else if (!n.textOverride.empty() && o.getComponent<Animator>() && !o.getComponentInChildren<Text>()) {
            // A countdown with no label of its own gets a big one.
            const Color c = shade({1, 1, 1, 1}, n);
            // The letters take 70% of the box's height, before the layout fits them to the box.
            label(n.textOverride, n.box, (n.box.max.y - n.box.min.y) * 0.7f, true, TextAlign::Center, c, true);
        }
    }

    // ---- the frame ----

    void flush() {
        if (vertices.empty()) return;
        buffer.upload(vertices.data(), vertices.size() * sizeof(Vertex));
        glBindVertexArray(vao);
        // glVertexAttribPointer records the buffer bound at this moment, so the binding has to
        // come before the loop.
        glBindBuffer(GL_ARRAY_BUFFER, buffer.handle());
        const GLsizei stride = sizeof(Vertex);
        for (GLuint i = 0; i < 5; ++i) {
            glEnableVertexAttribArray(i);
            glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(std::size_t(i) * 16));
        }
        glActiveTexture(GL_TEXTURE0);
        // No build has the index -1, so the first batch always sets a program. Uniforms belong to
        // a program and are set again at each switch.
        int bound = -1;
        for (const Batch& b : batches) {
            if (b.variant != bound) {
                gl::Program& p = programs[b.variant];
                p.use();
                glUniform2f(p.uniform("uScreen"), float(screenW), float(screenH));
                glUniform1i(p.uniform("uTex"), 0);
                bound = b.variant;
            }
            glBindTexture(GL_TEXTURE_2D, b.texture);
            glDrawArrays(GL_TRIANGLES, b.first, b.count);
        }
        glBindVertexArray(0);
        // Both lists are cleared together, because each batch refers to vertices by position.
        // Their memory is kept for the next frame.
        vertices.clear();
        batches.clear();
    }
};

UiRenderer::UiRenderer() : impl(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to destroy it.
UiRenderer::~UiRenderer() = default;

bool UiRenderer::init() {
    Impl& m = *impl;
    // In the order of Variant: plain, rounded, radial, solid, rounded solid.
    static const char* kDefines[kVariants] = {
        "#define TEXTURED 1\n#define ROUNDED 0\n#define RADIAL 0\n", "#define TEXTURED 1\n#define ROUNDED 1\n#define RADIAL 0\n",
        "#define TEXTURED 1\n#define ROUNDED 1\n#define RADIAL 1\n", "#define TEXTURED 0\n#define ROUNDED 0\n#define RADIAL 0\n",
        "#define TEXTURED 0\n#define ROUNDED 1\n#define RADIAL 0\n"};
    for (int v = 0; v < kVariants; ++v) {
        std::string error;
        // The defines go in front of the shader body, as its #if lines need them already set.
        const std::string fragment = gl::shaderSource((std::string(kDefines[v]) + kFragmentShader).c_str());
        if (!m.programs[v].build(gl::shaderSource(kVertexShader).c_str(), fragment.c_str(), &error)) {
            std::fprintf(stderr, "ui shaders: %s\n", error.c_str());
            return false;
        }
    }
    glGenVertexArrays(1, &m.vao);
    const std::uint8_t px[4] = {255, 255, 255, 255};
    // A single white pixel leaves a quad's colour unchanged, so the textured radial build can draw
    // plain panels too.
    m.white = m.makeTexture(px, 1, 1, false);
    // Missing fonts are reported but don't fail the start, unlike a shader that doesn't build.
    if (!m.text.init()) std::fprintf(stderr, "ui: DejaVu fonts not found, using the built-in font\n");
    // Set last: draw and the destructor do nothing until everything above exists.
    m.ready = true;
    return true;
}

void UiRenderer::draw(Engine& e, int drawableW, int drawableH) {
    Impl& m = *impl;
    if (!m.ready || drawableW <= 0 || drawableH <= 0) return;
    // Stored before nodes are visited, since full-bleed boxes and the shadow threshold depend on
    // the size.
    m.screenW = drawableW;
    m.screenH = drawableH;

    const std::vector<UiNode> nodes = collectUi(e, uiFrame(drawableW, drawableH));
    for (const UiNode& n : nodes) m.drawNode(n);
    // At 60 frames a second this checks for dead sprites about every two seconds.
    if (e.time.frameCount() % 120 == 0) m.purgeSprites();

    // These three switches are put back at the end. The viewport and blend function stay as set
    // here, and no program is left bound.
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST), blend = glIsEnabled(GL_BLEND), cull = glIsEnabled(GL_CULL_FACE);
    glViewport(0, 0, drawableW, drawableH);
    // The quads all have the same depth, so the order of drawing alone decides what is on top.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has factors of its own so that an opaque target stays opaque: half-transparent paint
    // over alpha 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m.flush();
    // Comes after flush, because until then the queued batches still refer to the glyph textures.
    m.text.endFrame();
    glUseProgram(0);
    if (depth) glEnable(GL_DEPTH_TEST);
    if (!blend) glDisable(GL_BLEND);
    if (cull) glEnable(GL_CULL_FACE);
}

}  // namespace dr::sdl
