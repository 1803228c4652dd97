/*
 * Draws the interface's symbols as coverage masks from signed distance functions. Small primitives
 * are joined by unite and cut into one Shape per symbol, held in the table that shapes() builds on
 * first use. A name goes through alias to that table, rasterIcon measures the shape at each pixel
 * centre and turns the distance into a byte, and iconMask keeps one mask per requested name behind
 * a lock. An unknown name draws a plain ring instead of failing; isKnownIcon tells the two apart.
 */
#include "art/ui_icons.hpp"

#include "art/art_library.hpp"
#include "platform/math.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

namespace dr::art {

namespace {

// Signed distances in the icon's square, x and y from -1 to 1, y up; negative inside.
using Shape = std::function<float(Vec2)>;

constexpr float kPi = 3.14159265f;

float circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }
// The first term is the distance from outside, the second the negative depth inside; one of them
// is 0 at a time. With half sizes of 0.2, a point 0.5 to the right gives 0.3 and one 0.1 to the
// right gives -0.1.
float box(Vec2 p, Vec2 c, Vec2 half) {
    Vec2 q = glm::abs(p - c) - half;
    return glm::length(glm::max(q, Vec2{0})) + std::min(std::max(q.x, q.y), 0.0f);
}
// Shrinks the box by r and grows it back, so the outer size is still `half`. r must not be more
// than the smaller half size.
float roundBox(Vec2 p, Vec2 c, Vec2 half, float r) { return box(p, c, half - Vec2{r}) - r; }
float segment(Vec2 p, Vec2 a, Vec2 b, float thickness) {
    Vec2 pa = p - a, ba = b - a;
    // Clamping to the segment's ends is what rounds its caps. a and b must differ, or this divides
    // by zero.
    float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - thickness;
}
// thickness is half the band's width: radius 0.6 with 0.12 covers 0.48 to 0.72.
float ring(Vec2 p, Vec2 c, float r, float thickness) { return std::abs(glm::length(p - c) - r) - thickness; }
// Keeps the smallest squared distance to an edge and takes one root at the end. The sign starts
// outside and flips for each edge that a sideways ray from p crosses, so points may be listed in
// either direction. The list must not be empty, nor hold the same point twice in a row.
float polygon(Vec2 p, const std::vector<Vec2>& v) {
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        Vec2 e = v[j] - v[i], w = p - v[i];
        Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // One end is tested with >= and the other with <, so a ray through a shared corner counts
        // it for one edge only and the sign doesn't flip twice.
        bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}
// The part of the plane between two directions (degrees, counter-clockwise from +x).
float wedge(Vec2 p, float fromDeg, float toDeg) {
    auto dir = [](float deg) { return Vec2{std::cos(deg * kPi / 180), std::sin(deg * kPi / 180)}; };
    Vec2 a = dir(fromDeg), b = dir(toDeg);
    auto cross = [](Vec2 u, Vec2 v) { return u.x * v.y - u.y * v.x; };
    // The overlap of two half planes, one to the left of the first direction and one to the right
    // of the second. That describes the wedge only while it spans less than 180 degrees.
    return std::max(-cross(a, p), cross(b, p));
}
float unite(float a, float b) { return std::min(a, b); }
// Negating b swaps its inside and outside, so this is the part of a that isn't in b. As with
// unite, away from the outline the result can differ from the true distance; rasterIcon needs it
// only close to the edge.
float cut(float a, float b) { return std::max(a, -b); }

// The two points where lines from `apex` touch the circle (c, r).
std::pair<Vec2, Vec2> tangents(Vec2 apex, Vec2 c, float r) {
    Vec2 toApex = apex - c;
    float d = glm::length(toApex);
    // The radius meets a tangent line at a right angle, so the angle at the centre has cosine r /
    // d. For the drop that is 0.58 / 1.22, about 62 degrees. The apex must lie outside the circle.
    float theta = std::acos(std::clamp(r / d, -1.0f, 1.0f));
    Vec2 u = toApex / d;
    auto rot = [](Vec2 v, float a) { return Vec2{v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a)}; };
    return {c + rot(u, theta) * r, c + rot(u, -theta) * r};
}

Vec2 mirror(Vec2 p) { return {-p.x, p.y}; }

float drop(Vec2 p) {
    Vec2 c{0, -0.28f}, apex{0, 0.94f};
    float r = 0.58f;
    auto [t1, t2] = tangents(apex, c, r);
    // The four points form a kite from the tip to the circle's centre. Its sides leave the circle
    // along tangents, so the outline has no kink where the parts join.
    return unite(circle(p, c, r), polygon(p, {apex, t1, c, t2}));
}

float heart(Vec2 p) {
    // Folding x means only the right half has to be described. The circle's radius of 0.46 is
    // larger than its offset of 0.42, so the two lobes overlap at the middle and leave no gap.
    p.x = std::abs(p.x);  // symmetric
    Vec2 c{0.42f, 0.3f}, apex{0, -0.9f};
    float r = 0.46f;
    auto [t1, t2] = tangents(apex, c, r);
    // One tangent point lies on the lobe's outer side and one near the axis; the larger x picks
    // the outer one, whatever order tangents returns.
    Vec2 outer = t1.x > t2.x ? t1 : t2;
    return unite(circle(p, c, r), polygon(p, {apex, outer, c, {0, c.y}}));
}

float bullet(Vec2 p, float x) {
    float body = box(p, {x, -0.3f}, {0.16f, 0.42f});
    float head = unite(circle(p, {x, 0.18f}, 0.16f), polygon(p, {{x - 0.16f, 0.18f}, {x + 0.16f, 0.18f}, {x, 0.78f}}));
    float rim = box(p, {x, -0.78f}, {0.2f, 0.06f});
    float groove = box(p, {x, 0.1f}, {0.25f, 0.03f});
    // The groove, from y = 0.07 to 0.13, is cut after body and head are joined, so it parts them
    // right across.
    return unite(cut(unite(body, head), groove), rim);
}

// Grows the triangle outwards, so the finished symbol reaches past the given corners: a tip at x =
// -0.68 with 0.09 ends at -0.77.
float roundedTriangle(Vec2 p, std::vector<Vec2> v, float round) { return polygon(p, v) - round; }

float restartArrow(Vec2 p) {
    float arc = cut(ring(p, {0, 0}, 0.6f, 0.12f), wedge(p, 15, 80));
    const float a = 15 * kPi / 180;
    Vec2 at{0.6f * std::cos(a), 0.6f * std::sin(a)}, radial{std::cos(a), std::sin(a)}, tangent{std::sin(a), -std::cos(a)};
    float head = polygon(p, {at + radial * 0.3f - tangent * 0.05f, at + tangent * 0.32f, at - radial * 0.3f - tangent * 0.05f});
    return unite(arc, head);
}

float gear(Vec2 p) {
    const float sector = 2 * kPi / 8;
    float ang = std::atan2(p.y, p.x);
    // Folds each direction onto the sector around +x, so one tooth stands for all eight. At 100
    // degrees it gives 10, measured from the tooth at 90. The added 4 pi is 16 whole sectors and
    // keeps fmod's input positive, since fmod keeps the sign of its input.
    float a = std::fmod(ang + sector * 0.5f + 4 * kPi, sector) - sector * 0.5f;
    float len = glm::length(p);
    Vec2 q{len * std::cos(a), len * std::sin(a)};
    float teeth = roundBox(q, {0.74f, 0}, {0.2f, 0.15f}, 0.04f);
    return cut(unite(circle(p, {0, 0}, 0.62f), teeth), circle(p, {0, 0}, 0.25f));
}

float star(Vec2 p) {
    std::vector<Vec2> v;
    for (int i = 0; i < 10; ++i) {
        // Tips and notches alternate every 36 degrees, starting with a tip straight up. The drop
        // of 0.06 evens the space above and below: the top tip is at 0.92 and the lowest ones at
        // about -0.85.
        float r = i % 2 == 0 ? 0.98f : 0.42f;
        float a = kPi / 2 + float(i) * kPi / 5;
        v.push_back({r * std::cos(a), r * std::sin(a) - 0.06f});
    }
    return polygon(p, v);
}

// Built once, on the first call, and C++ makes that first call wait for others running at the same
// time. The shapes keep no state, so they can be read from several threads.
const std::map<std::string, Shape>& shapes() {
    static const std::map<std::string, Shape> all = {
        {"blood", [](Vec2 p) { return drop(p); }},
        {"heart", [](Vec2 p) { return heart(p); }},
        {"bolt", [](Vec2 p) {
             return polygon(p, {{0.22f, 1.0f}, {-0.62f, -0.08f}, {-0.06f, -0.08f}, {-0.24f, -1.0f}, {0.62f, 0.14f}, {0.06f, 0.14f}});
         }},
        {"ammo", [](Vec2 p) { return unite(unite(bullet(p, -0.54f), bullet(p, 0)), bullet(p, 0.54f)); }},
        {"arrow", [](Vec2 p) {
             return unite(roundedTriangle(p, {{-0.68f, 0.1f}, {0.68f, 0.1f}, {0, 0.84f}}, 0.05f),
                          roundBox(p, {0, -0.38f}, {0.26f, 0.52f}, 0.05f));
         }},
        {"lock", [](Vec2 p) {
             float body = roundBox(p, {0, -0.36f}, {0.64f, 0.52f}, 0.12f);
             // Taking the max with 0.3 - y keeps only the ring's upper half; the legs below have
             // the same half width, 0.11, and carry it down into the body.
             float shackle = std::max(ring(p, {0, 0.3f}, 0.38f, 0.11f), 0.3f - p.y);
             float legs = unite(box(p, {-0.38f, 0.18f}, {0.11f, 0.14f}), box(p, {0.38f, 0.18f}, {0.11f, 0.14f}));
             float hole = unite(circle(p, {0, -0.28f}, 0.13f), box(p, {0, -0.5f}, {0.05f, 0.16f}));
             return cut(unite(unite(body, shackle), legs), hole);
         }},
        {"pause", [](Vec2 p) {
             return unite(roundBox(p, {-0.32f, 0}, {0.17f, 0.68f}, 0.06f), roundBox(p, {0.32f, 0}, {0.17f, 0.68f}, 0.06f));
         }},
        {"skull", [](Vec2 p) {
             float head = unite(circle(p, {0, 0.18f}, 0.72f), roundBox(p, {0, -0.5f}, {0.42f, 0.32f}, 0.1f));
             float eyes = unite(circle(p, {-0.3f, 0.08f}, 0.2f), circle(p, {0.3f, 0.08f}, 0.2f));
             float nose = polygon(p, {{0, -0.12f}, {-0.1f, -0.32f}, {0.1f, -0.32f}});
             float teeth = unite(box(p, {-0.15f, -0.72f}, {0.035f, 0.14f}), box(p, {0.15f, -0.72f}, {0.035f, 0.14f}));
             // The three small boxes are gaps between the teeth, so they are cut out like the eyes
             // and the nose.
             return cut(cut(cut(head, eyes), nose), unite(teeth, box(p, {0, -0.72f}, {0.035f, 0.14f})));
         }},
        {"fuel", [](Vec2 p) {
             float can = roundBox(p, {0.08f, -0.15f}, {0.6f, 0.76f}, 0.14f);
             float handle = roundBox(p, {0.24f, 0.44f}, {0.24f, 0.09f}, 0.06f);
             float cross = unite(segment(p, {-0.28f, -0.62f}, {0.44f, 0.2f}, 0.05f), segment(p, {-0.28f, 0.2f}, {0.44f, -0.62f}, 0.05f));
             return unite(cut(cut(can, handle), cross), segment(p, {-0.42f, 0.5f}, {-0.74f, 0.82f}, 0.11f));
         }},
        {"left", [](Vec2 p) { return roundedTriangle(p, {{-0.68f, 0}, {0.48f, 0.7f}, {0.48f, -0.7f}}, 0.09f); }},
        {"right", [](Vec2 p) { return roundedTriangle(mirror(p), {{-0.68f, 0}, {0.48f, 0.7f}, {0.48f, -0.7f}}, 0.09f); }},
        {"fire", [](Vec2 p) {
             float d = ring(p, {0, 0}, 0.58f, 0.08f);
             d = unite(d, segment(p, {0, 0.3f}, {0, 0.95f}, 0.075f));
             d = unite(d, segment(p, {0, -0.3f}, {0, -0.95f}, 0.075f));
             d = unite(d, segment(p, {0.3f, 0}, {0.95f, 0}, 0.075f));
             d = unite(d, segment(p, {-0.3f, 0}, {-0.95f, 0}, 0.075f));
             return unite(d, circle(p, {0, 0}, 0.12f));
         }},
        {"gear", [](Vec2 p) { return gear(p); }},
        {"star", [](Vec2 p) { return star(p); }},
        {"coin", [](Vec2 p) {
             float disc = cut(circle(p, {0, 0}, 0.92f), ring(p, {0, 0}, 0.7f, 0.06f));
             // Scaling p up by 2.4 makes the drop 2.4 times smaller, and dividing the result
             // brings the distance back to icon units, which keeps the edge equally soft.
             return cut(disc, drop(p * 2.4f) / 2.4f);
         }},
        {"close", [](Vec2 p) {
             return unite(segment(p, {-0.6f, -0.6f}, {0.6f, 0.6f}, 0.14f), segment(p, {-0.6f, 0.6f}, {0.6f, -0.6f}, 0.14f));
         }},
        {"music", [](Vec2 p) {
             auto head = [&](Vec2 c) {
                 Vec2 q = p - c;
                 const float a = 0.35f;
                 Vec2 r{q.x * std::cos(a) + q.y * std::sin(a), -q.x * std::sin(a) + q.y * std::cos(a)};
                 // Zero exactly on the ellipse; elsewhere an estimate, scaled by the smaller half
                 // axis to stay near real units. The point is turned by 0.35 radians first, so the
                 // note head leans.
                 return (glm::length(r / Vec2{0.27f, 0.19f}) - 1) * 0.19f;
             };
             float d = unite(head({-0.45f, -0.6f}), head({0.5f, -0.44f}));
             d = unite(d, box(p, {-0.235f, 0.05f}, {0.055f, 0.62f}));
             d = unite(d, box(p, {0.715f, 0.22f}, {0.055f, 0.62f}));
             return unite(d, polygon(p, {{-0.29f, 0.67f}, {-0.29f, 0.42f}, {0.77f, 0.6f}, {0.77f, 0.85f}}));
         }},
        {"camera", [](Vec2 p) {
             float body = unite(roundBox(p, {0, -0.12f}, {0.9f, 0.6f}, 0.14f), roundBox(p, {-0.22f, 0.55f}, {0.3f, 0.16f}, 0.06f));
             // The hole of radius 0.42 must be cut before the disc of 0.27 is added, or the cut
             // would remove the disc as well.
             return unite(cut(body, circle(p, {0, -0.12f}, 0.42f)), circle(p, {0, -0.12f}, 0.27f));
         }},
        {"swipe", [](Vec2 p) {
             float d = circle(p, {0, -0.42f}, 0.26f);
             d = unite(d, segment(p, {-0.7f, 0.36f}, {0.7f, 0.36f}, 0.075f));
             d = unite(d, polygon(p, {{-0.96f, 0.36f}, {-0.6f, 0.66f}, {-0.6f, 0.06f}}));
             return unite(d, polygon(p, {{0.96f, 0.36f}, {0.6f, 0.06f}, {0.6f, 0.66f}}));
         }},
        {"buttons", [](Vec2 p) {
             float l = cut(roundBox(p, {-0.5f, 0}, {0.44f, 0.44f}, 0.12f), polygon(p, {{-0.72f, 0}, {-0.36f, 0.24f}, {-0.36f, -0.24f}}));
             float r = cut(roundBox(p, {0.5f, 0}, {0.44f, 0.44f}, 0.12f), polygon(p, {{0.72f, 0}, {0.36f, -0.24f}, {0.36f, 0.24f}}));
             return unite(l, r);
         }},
        {"play", [](Vec2 p) { return roundedTriangle(p, {{-0.45f, 0.7f}, {-0.45f, -0.7f}, {0.75f, 0}}, 0.08f); }},
        {"home", [](Vec2 p) {
             float house = unite(polygon(p, {{-0.92f, 0.04f}, {0.92f, 0.04f}, {0, 0.9f}}), box(p, {0, -0.42f}, {0.6f, 0.48f}));
             return cut(house, box(p, {0, -0.62f}, {0.17f, 0.3f}));
         }},
        {"restart", [](Vec2 p) { return restartArrow(p); }},
        {"check", [](Vec2 p) {
             return unite(segment(p, {-0.62f, 0.02f}, {-0.18f, -0.45f}, 0.13f), segment(p, {-0.18f, -0.45f}, {0.7f, 0.5f}, 0.13f));
         }},
        {"info", [](Vec2 p) {
             float d = ring(p, {0, 0}, 0.86f, 0.08f);
             d = unite(d, circle(p, {0, 0.42f}, 0.12f));
             return unite(d, roundBox(p, {0, -0.2f}, {0.1f, 0.38f}, 0.04f));
         }},
        {"video", [](Vec2 p) {
             return unite(roundBox(p, {-0.18f, 0}, {0.62f, 0.48f}, 0.1f), polygon(p, {{0.42f, 0}, {0.94f, -0.42f}, {0.94f, 0.42f}}));
         }},
        {"quit", [](Vec2 p) {
             // The wedge starts from the ring's own centre, so p is shifted by the same -0.05
             // there. The stroke added next stands in the gap.
             float arc = cut(ring(p, {0, -0.05f}, 0.62f, 0.11f), wedge(p - Vec2{0, -0.05f}, 58, 122));
             return unite(arc, segment(p, {0, 0.05f}, {0, 0.85f}, 0.1f));
         }},
    };
    return all;
}

// Other names scenes give the same symbols.
const std::string& alias(const std::string& name) {
    static const std::map<std::string, std::string> aliases = {
        {"arrowLeft", "left"}, {"arrowRight", "right"}, {"crosshair", "fire"}, {"target", "fire"},
        {"settings", "gear"}, {"back", "left"},         {"drop", "blood"},     {"health", "heart"},
        {"boost", "bolt"},     {"power", "quit"},       {"kills", "skull"},
    };
    // Only one step is followed, so each entry must point at a name in shapes() and not at another
    // alias. When nothing matches, the argument itself is returned by reference and lives only as
    // long as the caller's string.
    auto it = aliases.find(name);
    return it == aliases.end() ? name : it->second;
}

}  // namespace

bool isKnownIcon(const std::string& name) { return shapes().count(alias(name)) != 0; }

// Returns size * size bytes of coverage, row 0 at the bottom of the symbol. size must be above 0.
std::vector<std::uint8_t> rasterIcon(const std::string& name, int size) {
    const auto& all = shapes();
    auto it = all.find(alias(name));
    // Kept in a local of its own because `shape` below only refers to it for the length of the
    // loops.
    Shape fallback = [](Vec2 p) { return ring(p, {0, 0}, 0.7f, 0.12f); };
    const Shape& shape = it != all.end() ? it->second : fallback;
    std::vector<std::uint8_t> out(std::size_t(size) * std::size_t(size));
    const float pixel = 2.0f / float(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // A small margin keeps the shape off the texture's edge, so filtering never cuts it.
            Vec2 p{(float(x) + 0.5f) * pixel - 1, (float(y) + 0.5f) * pixel - 1};
            // Scaling by 1.04 draws an edge at 1 at about 0.96. Dividing by the same number keeps
            // the distance in icon units.
            float d = shape(p * 1.04f) / 1.04f;
            // The distance in pixels becomes a one pixel wide ramp: an edge through the pixel's
            // centre gives 0.5, stored as 128, and half a pixel inside or outside gives full or
            // none.
            float cover = std::clamp(0.5f - d / pixel, 0.0f, 1.0f);
            out[std::size_t(y) * std::size_t(size) + std::size_t(x)] = std::uint8_t(cover * 255 + 0.5f);
        }
    return out;
}

std::shared_ptr<const IconMask> iconMask(const std::string& name) {
    // Made once per process and shared by engines side by side (simulate's jobs build
    // their top bars at the same time).
    static std::map<std::string, std::shared_ptr<const IconMask>> made;
    static std::mutex lock;
    // Held until the mask is in the map, so two threads asking for the same name can't both make
    // it.
    std::lock_guard guard(lock);
    // The key is the name as asked for, so an alias such as "back" gets a mask of its own beside
    // "left". If making one throws, the slot stays empty and the next call tries again.
    auto& slot = made[name];
    if (!slot) {
        constexpr int kSize = 192;
        // The callback copies name, as the caller's string may be gone by the time it runs.
        slot = std::make_shared<const IconMask>(name, kSize, [name] { return rasterIcon(name, kSize); });
        if (mediaUpFront()) slot->coverage();
    }
    return slot;
}

}  // namespace dr::art
