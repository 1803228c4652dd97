// Scenery of both levels and the primitive shapes (quad, cube, sphere, sky dome).
#include "art/art_catalog.hpp"
#include "art/mesh_builder.hpp"
#include "art/noise.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace dr::art::detail {

namespace {

// Builds the landscape pieces for a forest and a desert, plus a few unit shapes. Most makers add
// simple solids to a local MeshBuilder, while mountains and dunes pass a height and a paint
// function to polarField, which samples them over a disc. Randomness comes from fixed seeds, so a
// piece has the same shape on each build. Makers with a `kind` argument serve several table
// entries, and the last function wraps them in lambdas that remember the number. Trunks and rocks
// start below y = 0 so that uneven ground leaves no gap under them.
constexpr float kPi = 3.14159265358979f;

// --- forest -------------------------------------------------------------------------------

std::shared_ptr<Mesh> pineTree() {
    MeshBuilder b;
    b.setFaceJitter(0.1f);
    b.setColor(rgb(0x5a3d24));
    b.cylinder(Vec3{0, -0.3f, 0}, Vec3{0, 2.2f, 0}, 0.35f, 0.25f, 6, false);
    // One entry per tier: base height, radius and cone height. Each base lies below the tip of the
    // tier under it (3.0 against 1.4 + 2.6 = 4.0, then 4.5 against 5.3), so no bare gap opens
    // between them.
    const float heights[] = {1.4f, 3.0f, 4.5f}, radii[] = {2.3f, 1.8f, 1.2f}, tall[] = {2.6f, 2.3f, 2.4f};
    const Vec4 greens[] = {rgb(0x1f5a2e), rgb(0x256b35), rgb(0x2f7a3c)};
    for (int i = 0; i < 3; ++i) {
        b.setColor(greens[i]);
        // A turn of 23 degrees per tier keeps the edges of the seven-sided cones from lining up.
        b.push(rotateY(23.0f * float(i)));
        b.cone(Vec3{0, heights[i], 0}, Vec3{0, heights[i] + tall[i], 0}, radii[i], 7);
        b.pop();
    }
    return b.build("tree0");
}

std::shared_ptr<Mesh> broadTree() {
    MeshBuilder b;
    b.setFaceJitter(0.1f);
    b.setColor(rgb(0x6a4a2e));
    b.cylinder(Vec3{0, -0.3f, 0}, Vec3{0, 3.2f, 0}, 0.42f, 0.28f, 6, false);
    // Both side branches end inside the smaller leaf blobs added below, so moving a blob means
    // moving its branch as well.
    b.cylinder(Vec3{0, 2.2f, 0}, Vec3{1.2f, 3.6f, 0.3f}, 0.18f, 0.1f, 5, false);
    b.cylinder(Vec3{0, 2.6f, 0}, Vec3{-1.0f, 3.9f, -0.4f}, 0.16f, 0.1f, 5, false);
    b.setColor(rgb(0x3d8a3a));
    b.blob(Vec3{0, 4.4f, 0}, Vec3{2.1f, 1.7f, 2.0f}, 7, 5, 0.18f, 11);
    b.setColor(rgb(0x4a9a40));
    b.blob(Vec3{1.3f, 3.9f, 0.4f}, Vec3{1.3f, 1.1f, 1.3f}, 6, 4, 0.2f, 12);
    b.setColor(rgb(0x347a33));
    b.blob(Vec3{-1.2f, 4.1f, -0.5f}, Vec3{1.3f, 1.1f, 1.2f}, 6, 4, 0.2f, 13);
    return b.build("tree1");
}

// A dead tree: a bent trunk and bare branches, built as a small recursive skeleton.
void branch(MeshBuilder& b, Vec3 from, Vec3 dir, float length, float radius, int depth, Dice& dice) {
    // `dir` must have unit length, or `length` would not be the true length of the limb.
    Vec3 to = from + dir * length;
    // Only the outermost twigs get a closed end; elsewhere the children grow from the open end and
    // cover it. They start at 0.6 of this radius, just under the 0.65 it tapers to.
    b.cylinder(from, to, radius, radius * 0.65f, 5, false, depth == 0);
    if (depth == 0) return;
    // Starting from depth 3 this gives 1 + 3 + 9 + 18 = 31 limbs, so one more level would add many
    // more triangles.
    int children = depth >= 2 ? 3 : 2;
    for (int i = 0; i < children; ++i) {
        float yaw = dice.range(0, 2 * kPi), spread = dice.range(0.35f, 0.8f);
        Vec3 side{std::cos(yaw), 0, std::sin(yaw)};
        // Bends away from the parent by `spread` radians towards a random compass direction. The
        // small upward term keeps twigs from drooping, and normalizing restores the unit length
        // the next call relies on.
        Vec3 next = glm::normalize(dir * std::cos(spread) + side * std::sin(spread) + Vec3{0, 0.15f, 0});
        // The dice go by reference, so each subtree continues the same sequence. With a copy,
        // siblings would repeat one another's draws.
        branch(b, to, next, length * dice.range(0.55f, 0.75f), radius * 0.6f, depth - 1, dice);
    }
}

std::shared_ptr<Mesh> deadTree() {
    MeshBuilder b;
    Dice dice(5);
    b.setFaceJitter(0.12f);
    b.setColor(rgb(0x4b3b31));
    b.cylinder(Vec3{0, -0.3f, 0}, Vec3{0.1f, 2.4f, 0}, 0.45f, 0.3f, 6, false, false);
    // Starts at the trunk's upper end with the same radius of 0.3, so the joint shows no step.
    branch(b, Vec3{0.1f, 2.4f, 0}, glm::normalize(Vec3{0.15f, 1, 0.05f}), 2.2f, 0.3f, 3, dice);
    return b.build("tree2");
}

// Kinds 0 and 1 have shapes of their own, and any other number gets the tall default, though the
// mesh name still carries the number given. Each blob has its own noise seed so no two share the
// same lumps.
std::shared_ptr<Mesh> rock(int kind) {
    MeshBuilder b;
    b.setFaceJitter(0.12f);
    switch (kind) {
        case 0:
            b.setColor(rgb(0x85837d));
            b.blob(Vec3{0, 0.5f, 0}, Vec3{1.5f, 1.0f, 1.3f}, 7, 5, 0.22f, 21);
            break;
        case 1:
            b.setColor(rgb(0x77736b));
            b.blob(Vec3{0, 0.3f, 0}, Vec3{2.2f, 0.7f, 1.6f}, 7, 4, 0.2f, 22);
            b.setColor(rgb(0x8f8b82));
            b.blob(Vec3{0.4f, 1.0f, 0.2f}, Vec3{1.1f, 0.6f, 0.9f}, 6, 4, 0.25f, 23);
            break;
        default:
            b.setColor(rgb(0x6f6e6a));
            b.blob(Vec3{0, 1.1f, 0}, Vec3{0.9f, 1.8f, 0.9f}, 6, 5, 0.22f, 24);
            b.setColor(rgb(0x807d76));
            b.blob(Vec3{1.2f, 0.25f, 0.5f}, Vec3{0.5f, 0.4f, 0.5f}, 5, 3, 0.2f, 25);
            b.blob(Vec3{-0.9f, 0.2f, -0.7f}, Vec3{0.4f, 0.3f, 0.4f}, 5, 3, 0.2f, 26);
            break;
    }
    return b.build("rock" + std::to_string(kind));
}

// A height field over a disc of the given radius, flat-shaded; the rim sinks below the
// ground so the piece never shows a gap. `height(x, z)` gives the surface, `paint(y, slope)`
// its colour.
std::shared_ptr<Mesh> polarField(const std::string& name, float radius, int rings, int sides, float rimDepth,
                                 const std::function<float(float, float)>& height,
                                 const std::function<Vec4(float, float)>& paint) {
    MeshBuilder b;
    auto point = [&](int ring, int side) {
        // All sides meet in one point at ring 0, so the angle is ignored there.
        if (ring == 0) return Vec3{0, height(0, 0), 0};
        // Wrapping makes the last side use exactly the same angle as side 0, so the disc closes
        // without a crack from rounding.
        float r = radius * float(ring) / float(rings), a = 2 * kPi * float(wrapIndex(side, sides)) / float(sides);
        float x = r * std::cos(a), z = -r * std::sin(a);
        // The outer ring ignores `height` and always drops to -rimDepth. Neighbouring cells
        // compute their shared corners separately, so `height` must return the same value for the
        // same x and z or the surface would tear.
        float y = ring == rings ? -rimDepth : height(x, z);
        return Vec3{x, y, z};
    };
    auto face = [&](Vec3 p, Vec3 q, Vec3 s) {
        Vec3 n = glm::cross(q - p, s - p);
        // 0 for a level face, 1 for a vertical one; a face inclined at 60 degrees gives 1 - 0.5 =
        // 0.5. A triangle without area counts as level, which avoids normalizing a zero vector.
        float slope = glm::length(n) > 0 ? 1.0f - std::abs(glm::normalize(n).y) : 0.0f;
        b.setColor(paint((p.y + q.y + s.y) / 3.0f, slope));
        b.tri(p, q, s, Vec2{p.x, p.z} / radius, Vec2{q.x, q.z} / radius, Vec2{s.x, s.z} / radius);
    };
    for (int k = 0; k < rings; ++k)
        for (int i = 0; i < sides; ++i) {
            Vec3 a = point(k, i), bb = point(k, i + 1), c = point(k + 1, i + 1), d = point(k + 1, i);
            // Seen from above the angle grows clockwise (z = -r sin a), hence this order.
            face(a, d, c);
            // In the innermost ring a and bb are the same point, so this half of the cell would
            // have no area and is left out.
            if (k > 0) face(a, c, bb);
        }
    return b.build(name);
}

std::shared_ptr<Mesh> mountain(int kind) {
    const float radius = kind == 0 ? 110.0f : 130.0f;
    auto height = [kind, radius](float x, float z) {
        float n = fbm(x / 30.0f + 10, z / 30.0f + 3, 0, 3, 600u + std::uint32_t(kind));
        if (kind == 0) {
            float r = std::sqrt(x * x + z * z) / radius;
            // Without the noise, halfway out gives 120 * 0.5^1.4, about 45. The max keeps the base
            // from going negative, as a fractional power of a negative number is NaN.
            return 120.0f * std::pow(std::max(0.0f, 1.0f - r), 1.4f) * (0.75f + 0.5f * n);
        }
        auto peak = [&](float px, float pz, float h, float w) {
            float d = std::sqrt((x - px) * (x - px) + (z - pz) * (z - pz)) / w;
            return h * std::pow(std::max(0.0f, 1.0f - d), 1.3f);
        };
        // Taking the higher of two peaks, not their sum, leaves a saddle between them and keeps
        // each summit near its own height.
        float ridge = std::max(peak(-35, 10, 105, 95), peak(45, -15, 85, 85));
        return ridge * (0.7f + 0.6f * n);
    };
    auto paint = [](float y, float slope) {
        // Heights are tested from the top down. Snow stays off faces with a slope of 0.75 or more,
        // which fall through to the grey rock below.
        if (y > 78 && slope < 0.75f) return rgb(0xf2f4f7);
        if (y > 40) return mix(rgb(0x7c7a76), rgb(0x9a968e), slope);
        if (y > 12) return mix(rgb(0x4d6a3c), rgb(0x6e6a5c), slope);
        return rgb(0x3e6a34);
    };
    return polarField("mountain" + std::to_string(kind), radius, 7, 18, 6, height, paint);
}

std::shared_ptr<Mesh> grass() {
    MeshBuilder b;
    Dice dice(3);
    const Vec4 root = rgb(0x2e5a1e), tip = rgb(0x8cc656);
    for (int i = 0; i < 7; ++i) {
        float a = dice.range(0, 2 * kPi), lean = dice.range(0.05f, 0.25f), h = dice.range(0.35f, 0.6f);
        Vec3 at{dice.range(-0.15f, 0.15f), 0, dice.range(-0.15f, 0.15f)};
        Vec3 across{std::cos(a) * 0.05f, 0, std::sin(a) * 0.05f};
        // The lean is at right angles to the blade's width, so the blade bends over its flat side.
        Vec3 top = at + Vec3{-std::sin(a) * lean, h, std::cos(a) * lean};
        Vec3 n = glm::normalize(glm::cross(across, top - at));
        // Both sides of the blade, darker at the root.
        for (float side : {1.0f, -1.0f}) {
            // Each side has its own three vertices because the normals are opposite. The winding
            // is reversed along with them, so the blade shows from both sides when back faces are
            // culled.
            std::uint32_t p = b.vertex(at - across, n * side, {0, 0}, root);
            std::uint32_t q = b.vertex(at + across, n * side, {1, 0}, root);
            std::uint32_t t = b.vertex(top, n * side, {0.5f, 1}, tip);
            if (side > 0) b.triangle(p, q, t);
            else b.triangle(q, p, t);
        }
    }
    return b.build("grass");
}

// A guard rail section 10 units long along the road (x), posts and two rails.
std::shared_ptr<Mesh> sideStopper() {
    MeshBuilder b;
    b.setFaceJitter(0.05f);
    b.setColor(rgb(0x8f949b));
    for (int i = 0; i < 5; ++i) b.box(Vec3{-5.0f + 1.25f + 2.5f * float(i), 0.45f, 0}, Vec3{0.14f, 0.9f, 0.14f});
    b.setColor(rgb(0xc5cad0));
    // Both rails span x from -5 to 5, so sections set 10 apart meet end to end. Their back lies
    // against the posts' -z face at -0.07.
    b.box(Vec3{0, 0.75f, -0.1f}, Vec3{10.0f, 0.28f, 0.06f});
    b.box(Vec3{0, 0.35f, -0.1f}, Vec3{10.0f, 0.12f, 0.05f});
    b.setColor(rgb(0xe03b2f));
    for (int i = 0; i < 5; ++i) b.box(Vec3{-5.0f + 1.25f + 2.5f * float(i), 0.93f, 0}, Vec3{0.16f, 0.08f, 0.16f});
    return b.build("sideStopper");
}

// --- desert -------------------------------------------------------------------------------

std::shared_ptr<Mesh> dune(int kind) {
    const float radius = kind == 0 ? 30.0f : 24.0f;
    auto height = [kind, radius](float x, float z) {
        float n = fbm(x / 12.0f + 40, z / 12.0f, 0, 2, 700u + std::uint32_t(kind));
        float r = std::sqrt(x * x + z * z) / radius;
        if (kind == 0) {
            // A long ridge across z, steep on its lee side (+x).
            float across = x < 0 ? x / (radius * 0.8f) : x / (radius * 0.35f);
            float ridge = std::exp(-across * across * 2.0f);
            // The factor 1 - r * r brings the ridge down to zero at the edge. Before that and the
            // noise, 10.5 units to windward keeps about 68% of the crest's height, and the same
            // distance to the lee only 14%.
            return 9.0f * ridge * std::max(0.0f, 1.0f - r * r) * (0.85f + 0.3f * n);
        }
        // A crescent: a mound with a bite out of its lee side.
        float mound = std::max(0.0f, 1.0f - r * 1.1f);
        float bite = std::exp(-((x - 9) * (x - 9) + z * z * 0.6f) / 60.0f);
        // The bite is centred at x = 9 and takes away up to 80%. There the mound of about 2.6
        // falls to 0.5, while at x = -9 it is almost untouched, both before noise.
        return std::max(0.0f, 7.5f * mound * mound * (1.0f - 0.8f * bite) * (0.9f + 0.2f * n));
    };
    // Steeper and higher faces are darker. The clamp is needed because slope * 1.5 alone passes 1
    // on steep faces.
    auto paint = [](float y, float slope) { return mix(rgb(0xe2c48e), rgb(0xc9a66b), std::clamp(slope * 1.5f + y * 0.01f, 0.0f, 1.0f)); };
    return polarField("dune" + std::to_string(kind), radius, 6, 14, 1.0f, height, paint);
}

std::shared_ptr<Mesh> saguaro() {
    MeshBuilder b;
    b.setFaceJitter(0.06f);
    b.setColor(rgb(0x3f7a3a));
    b.cylinder(Vec3{0, -0.2f, 0}, Vec3{0, 4.2f, 0}, 0.38f, 0.34f, 8, true, false);
    b.sphere(Vec3{0, 4.2f, 0}, 0.34f, 8, 4);
    for (float side : {-1.0f, 1.0f}) {
        float y = side < 0 ? 1.7f : 2.3f, up = side < 0 ? 1.3f : 1.0f;
        Vec3 elbow{side * 1.0f, y, 0};
        b.cylinder(Vec3{0, y - 0.2f, 0}, elbow, 0.24f, 0.22f, 7, true, false);
        // The tubes are open, so spheres of matching radius round off the elbow and the tip. The
        // arm itself begins on the trunk's axis, which hides its open start.
        b.sphere(elbow, 0.22f, 7, 4);
        b.cylinder(elbow, elbow + Vec3{0, up, 0}, 0.22f, 0.2f, 7, true, false);
        b.sphere(elbow + Vec3{0, up, 0}, 0.2f, 7, 4);
    }
    return b.build("cactus0");
}

std::shared_ptr<Mesh> pricklyPear() {
    MeshBuilder b;
    b.setFaceJitter(0.08f);
    b.setColor(rgb(0x5f8f45));
    b.blob(Vec3{0, 0.7f, 0}, Vec3{0.55f, 0.75f, 0.18f}, 7, 4, 0.08f, 31);
    b.setColor(rgb(0x6a9c4c));
    // The pad is turned about its own upright axis first, then tilted, then moved into place;
    // another order would swing it away from the lower pad.
    b.push(translate(Vec3{0.45f, 1.5f, 0.05f}) * rotateZ(-30) * rotateY(25));
    b.blob(Vec3{0}, Vec3{0.4f, 0.55f, 0.15f}, 7, 4, 0.08f, 32);
    b.pop();
    b.push(translate(Vec3{-0.45f, 1.45f, -0.05f}) * rotateZ(35) * rotateY(-30));
    b.blob(Vec3{0}, Vec3{0.38f, 0.5f, 0.14f}, 7, 4, 0.08f, 33);
    b.pop();
    b.setColor(rgb(0xd6426a));
    // The fruits are placed after the pop, in the plant's own frame, so they don't follow when a
    // pad is moved.
    b.sphere(Vec3{0.55f, 2.05f, 0.05f}, 0.09f, 5, 3, false);
    b.sphere(Vec3{-0.6f, 1.95f, -0.05f}, 0.08f, 5, 3, false);
    return b.build("cactus1");
}

std::shared_ptr<Mesh> mesa() {
    MeshBuilder b;
    b.setFaceJitter(0.1f);
    const Vec4 bands[] = {rgb(0xa8532e), rgb(0xc06a3a), rgb(0x9a4a2a), rgb(0xcf7d48)};
    float y = -0.3f;
    Dice dice(8);
    for (int i = 0; i < 4; ++i) {
        float h = dice.range(1.0f, 1.7f), w = 3.2f - 0.45f * float(i);
        b.setColor(bands[i]);
        b.push(rotateY(dice.range(-12, 12)));
        // The sizes are half-extents, and `y` is the layer's underside. A layer's top is 0.9 w
        // wide, 2.88 for the first, and the next starts at 2.75, which leaves a narrow ledge
        // before the random shift and turn.
        b.taperedBox(Vec3{dice.range(-0.2f, 0.2f), y, 0}, h, {w, w * 0.7f}, {w * 0.9f, w * 0.62f});
        b.pop();
        // Stacks the next layer exactly on this one, whatever height was drawn.
        y += h;
    }
    return b.build("desertRock0");
}

// --- primitives -----------------------------------------------------------------------------

std::shared_ptr<Mesh> quadMesh() {
    MeshBuilder b;
    // One unit wide in the xy plane and facing +z. The cube and the sphere are also one unit
    // across, so a scale factor equals the final size.
    b.quad(Vec3{-0.5f, -0.5f, 0}, Vec3{0.5f, -0.5f, 0}, Vec3{0.5f, 0.5f, 0}, Vec3{-0.5f, 0.5f, 0});
    return b.build("quad");
}

std::shared_ptr<Mesh> cubeMesh() {
    MeshBuilder b;
    b.box(Vec3{0}, Vec3{1});
    return b.build("cube");
}

std::shared_ptr<Mesh> sphereMesh() {
    MeshBuilder b;
    b.sphere(Vec3{0}, 0.5f, 16, 10);
    return b.build("sphere");
}

// The sky: a unit sphere whose faces and normals point inwards; v runs 0 (straight down)
// to 1 (straight up), so the horizon is at v = 0.5.
std::shared_ptr<Mesh> skyDome() {
    MeshBuilder b;
    b.sphere(Vec3{0}, 1.0f, 20, 12);
    auto m = b.build("skyDome");
    // Swapping two corners of each triangle reverses which side is the front. The normals are
    // stored separately and must be flipped as well, or lighting and culling would disagree.
    for (std::size_t i = 0; i + 2 < m->indices.size(); i += 3) std::swap(m->indices[i + 1], m->indices[i + 2]);
    for (Vertex& v : m->vertices) v.normal = -v.normal;
    return m;
}

}  // namespace

void addSceneryMeshes(MeshMakers& out) {
    out["tree0"] = pineTree;
    out["tree1"] = broadTree;
    out["tree2"] = deadTree;
    // `i` is captured by value, since the makers run after the loop has ended and a reference
    // would dangle. Raising the count needs a matching shape in `rock`, or the new entry repeats
    // the default one.
    for (int i = 0; i < 3; ++i) out["rock" + std::to_string(i)] = [i] { return rock(i); };
    for (int i = 0; i < 2; ++i) out["mountain" + std::to_string(i)] = [i] { return mountain(i); };
    out["grass"] = grass;
    out["sideStopper"] = sideStopper;
    for (int i = 0; i < 2; ++i) out["dune" + std::to_string(i)] = [i] { return dune(i); };
    out["cactus0"] = saguaro;
    out["cactus1"] = pricklyPear;
    out["desertRock0"] = mesa;
    out["quad"] = quadMesh;
    out["cube"] = cubeMesh;
    out["sphere"] = sphereMesh;
    out["skyDome"] = skyDome;
}

}  // namespace dr::art::detail
