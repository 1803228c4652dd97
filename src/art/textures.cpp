// Procedural textures: surfaces of the drum and blades, blood overlays, terrain layers,
// props, the sky and particle sprites. Each is a pure function of its pixel coordinates,
// so the same name always gives the same pixels; the surface and terrain ones tile.
#include "art/art_catalog.hpp"
#include "art/art_library.hpp"
#include "art/noise.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace dr::art::detail {

namespace {

// Full float precision, since strata, marble and sand multiply it by large phases before taking
// the sine.
constexpr float kPi = 3.14159265358979f;

// Uses floor rather than a cast, so negative input also lands in [0, 1): fract(-0.25) is 0.75.
float fract(float x) { return x - std::floor(x); }
// Takes 0xRRGGBB and divides each byte by 255; bits above the low 24 are ignored.
Vec3 hex3(std::uint32_t h) { return Vec3{float((h >> 16) & 0xff), float((h >> 8) & 0xff), float(h & 0xff)} / 255.0f; }
// t is clamped, so callers may pass a blend that runs past 1 (sky does below the horizon) and
// still get the end colour.
Vec3 lerp3(Vec3 a, Vec3 b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

// A pixel function gets (u, v) in [0, 1) at the pixel centre, v = 0 on the bottom row.
using PixelFn = std::function<Vec4(float u, float v)>;

// Wraps a pixel function in the callback that fills the texture's RGBA bytes. The callback copies
// w, h and fn, so it doesn't depend on this call's locals still being there when it runs.
std::shared_ptr<Texture> makeTexture(const std::string& name, int w, int h, bool repeat, PixelFn fn) {
    auto tex = std::make_shared<Texture>(name, w, h, [w, h, fn](std::vector<std::uint8_t>& px) {
        // Widening to size_t before multiplying keeps the product out of int range trouble. Each
        // pixel takes four bytes, rows stored bottom first.
        px.assign(std::size_t(w) * std::size_t(h) * 4, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Sampling at centres means u and v never reach 0 or 1: with w = 256 the first u
                // is 0.5/256 and the last 255.5/256. Shapes that measure the distance to an edge
                // rely on this staying below 1.
                Vec4 c = fn((float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h));
                std::uint8_t* p = &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
                // Many formulas overshoot 1, so the clamp has to come before the byte cast.
                // Without it 1.07 would become 273 and wrap round to 17, a dark speck in a bright
                // spot.
                for (int k = 0; k < 4; ++k) p[k] = std::uint8_t(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f));
            }
    });
    tex->repeat = repeat;
    return tex;
}

Vec4 opaque(Vec3 c) { return Vec4{c, 1}; }

// --- wood ---------------------------------------------------------------------------------

// Planks running along u; `planks` across v, grain, seams and knots.
Vec4 wood(float u, float v, int planks, Vec3 light, Vec3 dark, std::uint32_t seed, float grainFreq) {
    // v is split into a plank number and a position across that plank. With 4 planks, v = 0.3
    // gives pv = 1.2, so plank 1 and across = 0.2.
    float pv = v * float(planks);
    int plank = int(std::floor(pv));
    float across = fract(pv);
    // Each plank is cut at its own point along u, so the butt joints are staggered.
    float cut = hashFloat(plank, 0, seed);
    // Used only for the butt joint, which falls where u + cut passes a whole number: a cut of 0.25
    // puts it at u = 0.75.
    float along = fract(u + cut);
    int piece = plank * 7;
    // The two periods, 4 and planks * 2, equal the ranges of the scaled coordinates; change a
    // scale and its period together or the tile edges stop meeting. Adding the piece to the seed
    // gives each plank its own grain.
    float warp = fbm(u * 4, pv * 2, 4, planks * 2, 3, seed + std::uint32_t(piece)) * 3.0f;
    float grain = 0.5f + 0.5f * std::sin((across * grainFreq + warp) * 2 * kPi);
    // Cubing thins the sine into narrow dark lines on light wood: a middle value of 0.5 drops to
    // 0.125, while 1 stays 1.
    grain = std::pow(grain, 3.0f);
    float tone = 0.85f + 0.3f * hashFloat(piece, plank, seed + 3);
    Vec3 c = lerp3(light, dark, grain * 0.7f + 0.3f * fbm(u * 32, v * 8, 32, 8, 2, seed + 9)) * tone;
    // A knot now and then.
    float kx = hashFloat(plank, 1, seed + 5), ky = 0.3f + 0.4f * hashFloat(plank, 2, seed + 5);
    // The distance along u is taken the short way round the tile, so a knot at kx = 0.02 is 0.04
    // away from u = 0.98, not 0.96, and carries on over the edge. dy isn't wrapped, as a knot
    // belongs to one plank.
    float dx = std::min(std::abs(u - kx), 1 - std::abs(u - kx)) * 6.0f, dy = (across - ky) * 2.0f;
    float knot = std::exp(-(dx * dx + dy * dy) * 40.0f);
    c = lerp3(c, dark * 0.6f, knot);
    // Edges given high to low make the step fall instead of rise: across = 0 gives 1, 0.03 gives
    // 0.5, and 0.06 or more gives 0. The rest of the file uses the same form.
    float seam = std::max(smoothstep(0.06f, 0.0f, across), smoothstep(0.94f, 1.0f, across));
    // The joint merges by max rather than by adding, so a corner where joint and seam cross is no
    // darker than either: at most 65 % of the light is taken away.
    seam = std::max(seam, smoothstep(0.012f, 0.0f, std::min(along, 1 - along)));
    return opaque(c * (1.0f - 0.65f * seam));
}

// --- stone, marble, metal -----------------------------------------------------------------

Vec4 cobbles(float u, float v, int cells, Vec3 base, float variation, std::uint32_t seed) {
    CellDistance d = cellNoise(u * float(cells), v * float(cells), cells, seed);
    // Zero on the border between two cells, where both centres are equally far, and growing
    // towards a stone's middle. Below 0.02 it is full crack, above 0.09 plain stone.
    float edge = d.second - d.nearest;
    // The cell's id gives one tone for the whole stone. With a variation of 0.3, an id ending in
    // 250 gives 1 + 0.3 * (0.25 - 0.5) = 0.925.
    float tone = 1.0f + variation * (float(d.id % 1000) / 1000.0f - 0.5f);
    float grit = fbm(u * 64, v * 64, 64, 2, seed + 1);
    // The last factor shades each stone from full brightness at its centre point down towards the
    // rim, which makes it look domed.
    Vec3 c = base * tone * (0.8f + 0.35f * grit) * (0.75f + 0.25f * (1 - d.nearest));
    float crack = smoothstep(0.09f, 0.02f, edge);
    return opaque(lerp3(c, base * 0.3f, crack));
}

Vec4 strata(float u, float v, Vec3 a, Vec3 b, std::uint32_t seed) {
    float warp = fbm(u * 4, v * 4, 4, 4, seed);
    // v runs through 5 whole waves, so the top row meets the bottom one. The warp only bends the
    // bands; a scale that isn't a whole number would leave a step at the edge.
    float band = 0.5f + 0.5f * std::sin((v * 5 + warp * 1.5f) * 2 * kPi);
    float grit = fbm(u * 64, v * 64, 64, 3, seed + 2);
    Vec3 c = lerp3(a, b, band) * (0.75f + 0.45f * grit);
    float pits = smoothstep(0.75f, 0.85f, fbm(u * 16, v * 16, 16, 2, seed + 4));
    return opaque(c * (1.0f - 0.35f * pits));
}

Vec4 marble(float u, float v, Vec3 base, Vec3 vein, float veinWidth, std::uint32_t seed) {
    float warp = fbm(u * 4, v * 4, 4, 5, seed) * 4.0f;
    // The absolute sine repeats with every whole step of its argument, so whole multiples of u and
    // v keep the veins continuous across the tile's edges.
    float line = std::abs(std::sin((u * 2 + v * 1 + warp) * kPi));
    // A vein runs where the sine crosses 0, and a smaller veinWidth gives a higher power and so a
    // thinner vein. At line = 0.1, a width of 0.12 leaves about 0.42 and a width of 0.08 about
    // 0.27.
    float veins = std::pow(1.0f - line, 1.0f / veinWidth);
    float fine = std::abs(std::sin((u * 3 - v * 2 + warp * 1.7f) * kPi * 2));
    // A second set of veins at half width and half strength, joined by max so that crossings don't
    // add up past a full vein.
    veins = std::max(veins, 0.5f * std::pow(1.0f - fine, 1.0f / (veinWidth * 0.5f)));
    float cloud = fbm(u * 8, v * 8, 8, 3, seed + 1);
    Vec3 c = base * (0.9f + 0.15f * cloud);
    return opaque(lerp3(c, vein, veins));
}

Vec4 brushedMetal(float u, float v, std::uint32_t seed) {
    // Few cells along u and many along v stretch the noise into long thin streaks running along u.
    float streak = valueNoise(u * 4, v * 256, 4, 256, seed) * 0.6f + valueNoise(u * 16, v * 512, 16, 512, seed + 1) * 0.4f;
    Vec3 c = hex3(0xa9b0b8) * (0.82f + 0.25f * streak);
    // Plates of a quarter each way, with rivets near their corners.
    float pu = fract(u * 2), pv = fract(v * 2);
    // Each plate darkens within 0.012 of its own edges. The plates on both sides do so, and the
    // same happens at the tile's border.
    float seam = std::max(smoothstep(0.012f, 0.0f, std::min(pu, 1 - pu)), smoothstep(0.012f, 0.0f, std::min(pv, 1 - pv)));
    c *= 1.0f - 0.6f * seam;
    for (float cx : {0.06f, 0.94f})
        for (float cy : {0.06f, 0.94f}) {
            float d = std::hypot(pu - cx, pv - cy);
            // A rivet replaces the colour, so it hides the streaks under it, and shades from 1.1
            // at its middle to 0.8 at its rim. Its radius of 0.025 of a plate is about 3 pixels at
            // 256.
            if (d < 0.025f) c = hex3(0xd8dde2) * (1.1f - d * 12);
        }
    // Rust is blended after the rivets so that it spreads over them as well.
    float rust = smoothstep(0.7f, 0.85f, fbm(u * 6, v * 6, 6, 4, seed + 7));
    return opaque(lerp3(c, hex3(0x7a4a2a), rust * 0.5f));
}

Vec4 treadPlate(float u, float v, std::uint32_t seed) {
    // Raised diagonal lozenges in two orientations on a dark plate.
    float cells = 16;
    float cu = fract(u * cells), cv = fract(v * cells);
    // Neighbouring cells alternate like a chessboard. The cell count must stay even: cell 15 is
    // odd and meets cell 0 across the tile's edge, so the pattern carries on there.
    int parity = (int(std::floor(u * cells)) + int(std::floor(v * cells))) & 1;
    float x = cu - 0.5f, y = cv - 0.5f;
    float along = parity ? (x + y) : (x - y), across = parity ? (x - y) : (x + y);
    // The product of the two falling steps limits the lozenge both ways: full up to 0.07 across
    // and 0.35 along, gone at 0.12 and 0.45.
    float bump = smoothstep(0.12f, 0.07f, std::abs(across)) * smoothstep(0.45f, 0.35f, std::abs(along));
    float grime = fbm(u * 8, v * 8, 8, 4, seed);
    Vec3 c = hex3(0x575e67) * (0.8f + 0.4f * grime);
    c = lerp3(c, hex3(0xb4bcc5), bump * 0.85f);
    // The v * 40 term slants the scratches. Over the tile it adds 40, ten whole periods of 4, so
    // top and bottom still meet.
    float scratch = smoothstep(0.97f, 1.0f, valueNoise(u * 4 + v * 40, v * 3, 4, 3, seed + 3));
    return opaque(lerp3(c, hex3(0xc8a24a), scratch * 0.6f));
}

// --- blood overlays -------------------------------------------------------------------------

// One blood field for all four overlays; a heavier overlay uses a lower threshold on the
// same field, so every blood pixel of a lighter one is also blood in the heavier ones.
float bloodField(float u, float v) {
    float big = fbm(u * 4, v * 4, 4, 4, 900u);
    CellDistance splat = cellNoise(u * 6, v * 6, 6, 901u);
    // A splat fades out 1/3.2, about 0.31, of a cell from its centre. Its id sets its peak: one
    // ending in 00 reaches only 0.5, so by itself it shows at thresholds 0.46 and 0.38 but not at
    // 0.53 or 0.6.
    float drops = std::max(0.0f, 1.0f - splat.nearest * 3.2f) * (0.5f + 0.5f * float(splat.id % 100) / 100.0f);
    // Drips run down from the splats (towards -v).
    float column = valueNoise(u * 48, 0.5f, 48, 902u);
    float drip = smoothstep(0.8f, 0.95f, column) * fbm(u * 8, v * 2, 8, 2, 2, 903u);
    // Nothing here may depend on the threshold or the overlay, or the overlays would no longer
    // nest.
    return std::max({big * 0.9f, drops, drip});
}

// Coverage ramps up over 0.06 above the threshold, while depth goes on to 0.25 above it, darkening
// the colour and closing the alpha. A field of 0.7 gives alpha 0.85 at threshold 0.6, and 1 at
// 0.38, where depth is already full.
Vec4 blood(float u, float v, float threshold) {
    float f = bloodField(u, v);
    float a = smoothstep(threshold, threshold + 0.06f, f);
    float depth = std::clamp((f - threshold) * 4.0f, 0.0f, 1.0f);
    Vec3 c = lerp3(hex3(0xa0121a), hex3(0x4a0508), depth) * (0.85f + 0.3f * fbm(u * 32, v * 32, 32, 2, 904u));
    return Vec4{c, a * (0.75f + 0.25f * depth)};
}

// --- terrain and props ----------------------------------------------------------------------

Vec4 grassLayer(float u, float v) {
    float patches = fbm(u * 4, v * 4, 4, 4, 1000u);
    float blades = valueNoise(u * 128, v * 128, 128, 1001u);
    Vec3 c = lerp3(hex3(0x3e7a2c), hex3(0x6b9a3a), patches) * (0.8f + 0.35f * blades);
    // The hash is taken per 1/128 cell, so on a 256 texture a flower is a block of 2 by 2 pixels.
    // Only hashes above 0.985 show one.
    float flowers = smoothstep(0.985f, 1.0f, hashFloat(int(u * 128), int(v * 128), 1002u));
    return opaque(lerp3(c, hex3(0xe8e070), flowers * 0.7f));
}

Vec4 asphalt(float u, float v, Vec3 base, std::uint32_t seed) {
    // One hash for each pixel at 256 by 256, the size the users of this function are made at.
    float grain = hashFloat(int(u * 256), int(v * 256), seed);
    float patches = fbm(u * 4, v * 4, 4, 4, seed + 1);
    Vec3 c = base * (0.8f + 0.3f * patches) * (0.85f + 0.3f * grain);
    // Cracks follow the contour where the noise passes 0.5, which gives thin winding lines rather
    // than blobs. The next line lets them show only where patches is above 0.5.
    float crack = smoothstep(0.03f, 0.0f, std::abs(fbm(u * 8, v * 8, 8, 3, seed + 2) - 0.5f));
    return opaque(c * (1.0f - 0.45f * crack * smoothstep(0.5f, 0.7f, patches)));
}

Vec4 sand(float u, float v) {
    float warp = fbm(u * 4, v * 4, 4, 3, 1100u);
    // 24 whole ripples across v keep the tile's edges matched; the warp shifts them by up to a few
    // ripples so they don't run straight.
    float ripple = 0.5f + 0.5f * std::sin((v * 24 + warp * 3) * 2 * kPi);
    float grain = hashFloat(int(u * 256), int(v * 256), 1101u);
    Vec3 c = lerp3(hex3(0xe6c98f), hex3(0xc9a46a), ripple * 0.6f + warp * 0.3f) * (0.92f + 0.12f * grain);
    return opaque(c);
}

Vec4 desertStone(float u, float v) {
    Vec4 s = cobbles(u, v, 5, hex3(0xb36a3e), 0.35f, 1200u);
    float dust = fbm(u * 8, v * 8, 8, 3, 1201u);
    // Dust goes over the finished stones, cracks included, and covers at most 60 % of them.
    return opaque(lerp3(Vec3(s), hex3(0xd9b07a), smoothstep(0.55f, 0.8f, dust) * 0.6f));
}

Vec4 desertRoad(float u, float v) {
    Vec4 a = asphalt(u, v, hex3(0xb89a72), 1300u);
    // Packed ruts along the road's length (u).
    float rut = 0.5f + 0.5f * std::cos(v * 4 * 2 * kPi + fbm(u * 2, v * 2, 2, 2, 1301u));
    // Darkens to 0.9 between the ruts' crests and lightens to 1.02 on them.
    return opaque(Vec3(a) * (0.9f + 0.12f * rut));
}

Vec4 crateWood(float u, float v) {
    Vec4 w = wood(u * 1.0f, v, 3, hex3(0xe0bb84), hex3(0xa67a48), 1400u, 3.0f);
    // Distance to the nearest edge, so the frame has the same width on all four sides: at 128
    // pixels, 0.06 takes in the outer 8. Being part of the tile, it shows on each repeat.
    float frame = std::min({u, 1 - u, v, 1 - v});
    return opaque(Vec3(w) * (frame < 0.06f ? 0.7f : 1.0f));
}

Vec4 zombieSkin(float u, float v) {
    float mottle = fbm(u * 8, v * 8, 8, 4, 1500u);
    float bruise = smoothstep(0.6f, 0.8f, fbm(u * 3, v * 3, 3, 3, 1501u));
    // Veins are drawn as in asphalt's cracks, along the 0.5 contour of the noise. They are blended
    // last and so lie over the bruises.
    float vein = smoothstep(0.025f, 0.0f, std::abs(fbm(u * 6, v * 6, 6, 3, 1502u) - 0.5f));
    Vec3 c = lerp3(hex3(0x8fa37a), hex3(0x6f8a5e), mottle);
    c = lerp3(c, hex3(0x5a4a6a), bruise * 0.5f);
    return opaque(lerp3(c, hex3(0x3e5a4a), vein * 0.6f));
}

Vec4 sky(float u, float v) {
    float elevation = v * 2 - 1;  // -1 straight down, 0 horizon, 1 straight up
    Vec3 horizon = hex3(0xc4dcef), top = hex3(0x3f73c4), below = hex3(0x9fb8c8);
    // The branch keeps a negative elevation away from pow, which would give NaN for it. The power
    // of 0.6 leaves the horizon colour quickly: at 0.25 the blend is already about 0.44. Below,
    // the end colour is reached a third of the way down.
    Vec3 c = elevation >= 0 ? lerp3(horizon, top, std::pow(elevation, 0.6f)) : lerp3(horizon, below, -elevation * 3);
    if (elevation > 0) {
        // Clouds: wide soft puffs, squashed towards the horizon.
        float cloud = fbm(u * 6, elevation * 5, 6, 0, 5, 1600u);
        // Clouds fade in between 0.02 and 0.2 above the horizon and out again from 0.35 to 0.8, so
        // none is cut off at the horizon and none reaches the point overhead, where the texture's
        // columns crowd together.
        float band = smoothstep(0.02f, 0.2f, elevation) * smoothstep(0.8f, 0.35f, elevation);
        c = lerp3(c, Vec3{0.97f, 0.98f, 1.0f}, smoothstep(0.5f, 0.68f, cloud) * band * 0.9f);
    }
    return opaque(c);
}

Vec4 roundedRect(float u, float v) {
    const float r = 0.25f;
    // How far the point lies outside an inner square of half size 0.25; inside it both are 0. Only
    // in the corner regions are both above 0, which is what makes the corners round.
    float dx = std::max(std::abs(u - 0.5f) - (0.5f - r), 0.0f), dy = std::max(std::abs(v - 0.5f) - (0.5f - r), 0.0f);
    float d = std::sqrt(dx * dx + dy * dy);
    // White throughout, with the shape in alpha alone. Alpha falls to 0 at the square's edge and
    // is softened inwards over 0.03, about 2 pixels at 64.
    return Vec4{1, 1, 1, smoothstep(r, r - 0.03f, d)};
}

// Particle sprites: soft round alpha that reaches 0 well inside the square's edge.
float radial(float u, float v) { return std::hypot(u - 0.5f, v - 0.5f) * 2.0f; }

Vec4 flame(float u, float v) {
    float r = radial(u, v);
    float flicker = fbm(u * 4, v * 4, 4, 3, 1700u);
    // The noise moves the radius before the step, which makes the outline ragged; the colour below
    // uses the plain radius and stays round.
    float a = smoothstep(1.0f, 0.2f, r + 0.25f * (flicker - 0.5f));
    Vec3 c = lerp3(hex3(0xfff4b0), hex3(0xff5a10), smoothstep(0.0f, 0.75f, r));
    return Vec4{c, a};
}

Vec4 smoke(float u, float v) {
    float r = radial(u, v);
    float puff = fbm(u * 4, v * 4, 4, 4, 1800u);
    float a = smoothstep(1.0f, 0.3f, r) * (0.55f + 0.45f * puff);
    // The factor of 1.4 fills the middle out to solid: with puff = 0.5 the centre is 0.775 * 1.4,
    // capped at 1, while the rim still fades to 0.
    return Vec4{Vec3{0.55f + 0.25f * puff}, std::min(1.0f, a * 1.4f)};
}

Vec4 dust(float u, float v) {
    float r = radial(u, v);
    float puff = fbm(u * 6, v * 6, 6, 3, 1900u);
    // The final 0.8 keeps dust see-through even at its centre: with puff = 0.5 it is 0.7 * 0.8 =
    // 0.56.
    return Vec4{hex3(0xc8a878) * (0.85f + 0.3f * puff), smoothstep(1.0f, 0.1f, r) * (0.4f + 0.6f * puff) * 0.8f};
}

Vec4 spark(float u, float v) {
    float r = radial(u, v);
    float x = std::abs(u - 0.5f) * 2, y = std::abs(v - 0.5f) * 2;
    // Each ray is narrow on one axis, gone 0.08 from the line, and fades to 0 along the other.
    float rays = std::max(smoothstep(0.08f, 0.0f, x) * smoothstep(1.0f, 0.0f, y), smoothstep(0.08f, 0.0f, y) * smoothstep(1.0f, 0.0f, x));
    float core = smoothstep(0.5f, 0.0f, r);
    // The last step forces alpha to 0 by radius 1, so the ray tips don't end hard at the square's
    // sides.
    float a = std::clamp(std::max(core, rays * 0.8f) * smoothstep(1.0f, 0.85f, r), 0.0f, 1.0f);
    return Vec4{lerp3(hex3(0xffd66a), Vec3{1.0f}, core), a};
}

Vec4 water(float u, float v) {
    // The wobble added to u bends the cell borders. It has the tile's own period, so both edges
    // are shifted alike and still meet.
    CellDistance c = cellNoise(u * 6 + fbm(u * 2, v * 2, 2, 2, 2000u), v * 6, 6, 2001u);
    float caustic = smoothstep(0.25f, 0.0f, c.second - c.nearest);
    float depth = fbm(u * 4, v * 4, 4, 3, 2002u);
    Vec3 col = lerp3(hex3(0x1f5f8a), hex3(0x2f86b0), depth);
    return Vec4{lerp3(col, hex3(0xbfe8f5), caustic * 0.6f), 0.85f};
}

Vec4 lava(float u, float v) {
    CellDistance c = cellNoise(u * 5, v * 5, 5, 2100u);
    float crack = smoothstep(0.18f, 0.0f, c.second - c.nearest);
    float heat = fbm(u * 8, v * 8, 8, 3, 2101u);
    Vec3 crust = hex3(0x2a1410) * (0.7f + 0.6f * heat);
    Vec3 glow = lerp3(hex3(0xff3a0a), hex3(0xffd040), heat);
    // Glow shows through the cracks and also wherever the crust is hottest, above 0.7. The same
    // heat turns the glow from red to yellow, so those spots are the yellower ones.
    return opaque(lerp3(crust, glow, std::max(crack, smoothstep(0.7f, 0.9f, heat))));
}

}  // namespace

// Fills the table with makers only; no pixel is worked out here. Each entry builds its texture
// when it is called.
void addTextures(TextureMakers& out) {
    auto add = [&out](const std::string& name, int w, int h, bool repeat, PixelFn fn) {
        // The maker copies everything it needs. name is a reference to the caller's string, and
        // the copy is what keeps it valid after addTextures has returned.
        out[name] = [=] { return makeTexture(name, w, h, repeat, fn); };
    };
    add("wood01", 256, 256, true, [](float u, float v) { return wood(u, v, 4, hex3(0xdcb684), hex3(0xa9784a), 10u, 5.0f); });
    add("wood02", 256, 256, true, [](float u, float v) { return wood(u, v, 3, hex3(0x8a5a34), hex3(0x4a2c18), 20u, 8.0f); });
    add("rock01", 256, 256, true, [](float u, float v) { return cobbles(u, v, 6, hex3(0x9a9892), 0.3f, 30u); });
    add("rock02", 256, 256, true, [](float u, float v) { return strata(u, v, hex3(0x7a6a58), hex3(0xa8927a), 40u); });
    add("marbel01", 256, 256, true, [](float u, float v) { return marble(u, v, hex3(0xeeeae4), hex3(0x6c6f78), 0.12f, 50u); });
    add("marbel02", 256, 256, true, [](float u, float v) { return marble(u, v, hex3(0x1e3a30), hex3(0xd8b25a), 0.08f, 60u); });
    // Goes through texture() by name instead of repeating the settings, so a change to marbel01
    // shows on the blades too.
    out["marebel01"] = [] { return texture("marbel01"); };  // the blades' name for the same stone
    add("metal01", 256, 256, true, [](float u, float v) { return brushedMetal(u, v, 70u); });
    add("metal02", 256, 256, true, [](float u, float v) { return treadPlate(u, v, 80u); });
    // Falling thresholds mean blood01 is the lightest overlay and blood04 the heaviest.
    const float thresholds[] = {0.6f, 0.53f, 0.46f, 0.38f};
    for (int i = 0; i < 4; ++i) {
        float t = thresholds[i];
        add("blood0" + std::to_string(i + 1), 256, 256, true, [t](float u, float v) { return blood(u, v, t); });
    }
    add("forestGrass", 256, 256, true, grassLayer);
    add("forestStone", 256, 256, true, [](float u, float v) {
        // Field stones with moss creeping over them.
        Vec4 s = cobbles(u, v, 8, hex3(0x8c8a80), 0.35f, 1010u);
        // The same soft noise decides where moss grows, and a finer one below varies its shade.
        float moss = smoothstep(0.5f, 0.7f, fbm(u * 6, v * 6, 6, 4, 1011u));
        return opaque(lerp3(Vec3(s), hex3(0x4f6e34) * (0.8f + 0.4f * fbm(u * 48, v * 48, 48, 2, 1012u)), moss * 0.8f));
    });
    add("road", 256, 256, true, [](float u, float v) { return asphalt(u, v, hex3(0x4a4a4e), 1020u); });
    add("desertSand", 256, 256, true, sand);
    add("desertStone", 256, 256, true, desertStone);
    add("desertRoad", 256, 256, true, desertRoad);
    add("crateWood", 128, 128, true, crateWood);
    add("zombieSkin", 128, 128, true, zombieSkin);
    add("sky", 256, 128, true, sky);
    // Repeat is off from here for the interface shape and the particle sprites, as they end inside
    // their square and have no opposite edge to join.
    add("uiRounded", 64, 64, false, roundedRect);
    add("flame", 64, 64, false, flame);
    add("smoke", 64, 64, false, smoke);
    add("dust", 64, 64, false, dust);
    add("spark", 64, 64, false, spark);
    add("water", 128, 128, true, water);
    add("lava", 128, 128, true, lava);
}

}  // namespace dr::art::detail
