// The drum's tyres, hub anchors and blade rings, the booster and its holder, the gun and its
// bullet.
#include "art/art_catalog.hpp"
#include "art/mesh_builder.hpp"
#include "art/noise.hpp"

#include <cmath>

namespace dr::art::detail {

namespace {

constexpr float kRadius = 1.6f;     // drum radius
constexpr float kHalfWidth = 1.3f;  // half the drum's width along z

// The drum is a lathe about z; the builder's lathe turns about y.
const Mat4 kAlongZ = rotateX(90);

// Mirror onto the drum's other end (the builder keeps the winding right).
const Mat4 kOtherEnd = scale(Vec3{1, 1, -1});

void drumBody(MeshBuilder& b) {
    b.setColor(Vec4{0.96f, 0.96f, 0.96f, 1});
    b.setUvScale({1, 2});
    b.push(kAlongZ);
    // The recessed end face, a rim lip, a chamfer and the tread, then the same mirrored.
    b.lathe({{0, -1.2f}, {1.3f, -1.2f}, {1.42f, -kHalfWidth}, {kRadius, -1.15f},
             {kRadius, 1.15f}, {1.42f, kHalfWidth}, {1.3f, 1.2f}, {0, 1.2f}},
            24, true, nullptr, 4);
    b.pop();
    b.setUvScale({1, 1});
}

// A raised band around the tread at axial position z.
void hoop(MeshBuilder& b, float z, float halfWidth, float height, int sides) {
    b.push(kAlongZ);
    b.lathe({{kRadius - 0.02f, z - halfWidth}, {kRadius + height, z - halfWidth * 0.6f},
             {kRadius + height, z + halfWidth * 0.6f}, {kRadius - 0.02f, z + halfWidth}},
            sides, true, nullptr, 8);
    b.pop();
}

// A local frame standing on the tread at angle `deg` and axial position z, +y outward.
Mat4 onTread(float deg, float z, float lift = 0) {
    return rotateZ(deg) * translate(Vec3{0, kRadius + lift, z});
}

std::shared_ptr<Mesh> tyre01() {
    MeshBuilder b;
    drumBody(b);
    return b.build("outerTyreMesh01");
}

std::shared_ptr<Mesh> tyre02() {
    MeshBuilder b;
    drumBody(b);
    b.setColor(Vec4{0.8f, 0.8f, 0.8f, 1});
    for (float z : {-0.8f, 0.0f, 0.8f}) hoop(b, z, 0.13f, 0.1f, 20);
    return b.build("outerTyreMesh02");
}

std::shared_ptr<Mesh> tyre04() {
    MeshBuilder b;
    drumBody(b);
    b.setColor(Vec4{0.8f, 0.8f, 0.8f, 1});
    for (float z : {-0.8f, 0.0f, 0.8f}) hoop(b, z, 0.13f, 0.1f, 20);
    b.setColor(rgb(0x9aa0a8));
    b.setFaceJitter(0.08f);
    for (int i = 0; i < 12; ++i)
        for (float z : {-0.4f, 0.4f}) {
            b.push(onTread(30.0f * float(i) + (z > 0 ? 15.0f : 0.0f), z, -0.02f));
            b.taperedBox(Vec3{0}, 0.16f, {0.13f, 0.13f}, {0.06f, 0.06f}, {0, 0}, false);
            b.pop();
        }
    return b.build("outerTyreMesh04");
}

std::shared_ptr<Mesh> tyre06() {
    MeshBuilder b;
    drumBody(b);
    b.setColor(Vec4{0.75f, 0.75f, 0.75f, 1});
    for (float z : {-0.95f, 0.95f}) hoop(b, z, 0.15f, 0.12f, 24);
    b.setColor(rgb(0xc8ccd2));
    b.setFaceJitter(0.1f);
    for (int i = 0; i < 12; ++i)
        for (float z : {-0.45f, 0.45f}) {
            b.push(onTread(30.0f * float(i) + (z > 0 ? 15.0f : 0.0f), z, -0.03f));
            b.cone(Vec3{0}, Vec3{0, 0.45f, 0}, 0.13f, 5);
            b.pop();
        }
    return b.build("outerTyreMesh06");
}

std::shared_ptr<Mesh> tyre10() {
    MeshBuilder b;
    drumBody(b);
    b.setColor(Vec4{0.7f, 0.7f, 0.72f, 1});
    for (float z : {-1.08f, 1.08f}) hoop(b, z, 0.12f, 0.14f, 16);
    // Armour plates, two rows, each a curved-looking slab bolted on the tread.
    b.setFaceJitter(0.06f);
    b.setColor(Vec4{0.82f, 0.82f, 0.85f, 1});
    for (int i = 0; i < 12; ++i)
        for (float z : {-0.5f, 0.5f}) {
            b.push(onTread(30.0f * float(i) + (z > 0 ? 15.0f : 0.0f), z, -0.02f));
            b.taperedBox(Vec3{0}, 0.12f, {0.4f, 0.4f}, {0.34f, 0.36f}, {0, 0}, false);
            b.pop();
        }
    // Heavy spikes down the middle.
    b.setColor(rgb(0xdfe3e8));
    for (int i = 0; i < 12; ++i) {
        b.push(onTread(30.0f * float(i) + 7.5f, 0.0f, 0.05f));
        b.cone(Vec3{0}, Vec3{0, 0.6f, 0}, 0.16f, 5);
        b.pop();
    }
    return b.build("outerTyreMesh10");
}

// --- anchors: the hub pieces on both ends of the drum ---------------------------------

void hubBolts(MeshBuilder& b, int count, float radius, float z, float size) {
    for (int i = 0; i < count; ++i) {
        b.push(rotateZ(360.0f * float(i) / float(count)));
        b.box(Vec3{0, radius, z}, Vec3{size, size, size * 0.8f});
        b.pop();
    }
}

void anchorSide01(MeshBuilder& b) {
    b.setColor(rgb(0x8a8f96));
    b.cylinder(Vec3{0, 0, 1.15f}, Vec3{0, 0, 1.38f}, 0.55f, 0.5f, 12, false);
    b.setColor(rgb(0x5c6066));
    b.cylinder(Vec3{0, 0, 1.38f}, Vec3{0, 0, 1.62f}, 0.22f, 0.2f, 8, false);
    b.setColor(rgb(0xb8bcc2));
    hubBolts(b, 4, 0.38f, 1.4f, 0.1f);
}

void anchorSide07(MeshBuilder& b) {
    b.setColor(rgb(0x7c828a));
    b.cylinder(Vec3{0, 0, 1.15f}, Vec3{0, 0, 1.4f}, 0.5f, 0.45f, 12, false);
    b.setColor(rgb(0x6a7078));
    for (int i = 0; i < 5; ++i) {
        b.push(rotateZ(72.0f * float(i)));
        b.taperedBox(Vec3{0, 0.3f, 1.27f}, 1.05f, {0.14f, 0.07f}, {0.09f, 0.05f}, {0, 0}, false);
        b.pop();
    }
    b.setColor(rgb(0xc4c8ce));
    hubBolts(b, 5, 1.3f, 1.3f, 0.12f);
    b.setColor(rgb(0x4e535a));
    b.cone(Vec3{0, 0, 1.4f}, Vec3{0, 0, 1.75f}, 0.3f, 8);
}

void anchorSide08(MeshBuilder& b) {
    b.setColor(rgb(0x6e747c));
    b.cylinder(Vec3{0, 0, 1.15f}, Vec3{0, 0, 1.45f}, 0.6f, 0.52f, 12, false);
    b.setColor(rgb(0x5a6068));
    for (int i = 0; i < 6; ++i) {
        b.push(rotateZ(60.0f * float(i) + 30.0f));
        b.taperedBox(Vec3{0, 0.35f, 1.28f}, 0.95f, {0.16f, 0.09f}, {0.12f, 0.07f}, {0, 0}, false);
        b.pop();
    }
    // Outer ring just inside the rim.
    b.setColor(rgb(0x80868e));
    b.push(kAlongZ);
    b.lathe({{1.15f, 1.2f}, {1.45f, 1.2f}, {1.45f, 1.36f}, {1.15f, 1.36f}, {1.15f, 1.2f}}, 10, false);
    b.pop();
    b.setColor(rgb(0xd0d4da));
    for (int i = 0; i < 6; ++i) {  // rivet studs on the ring
        b.push(rotateZ(60.0f * float(i) + 30.0f));
        b.cone(Vec3{0, 1.3f, 1.36f}, Vec3{0, 1.3f, 1.5f}, 0.08f, 4);
        b.pop();
    }
    b.setColor(rgb(0xe2e5ea));
    b.cone(Vec3{0, 0, 1.45f}, Vec3{0, 0, 2.0f}, 0.32f, 8);
}

template <class Side>
std::shared_ptr<Mesh> anchors(const char* name, Side side) {
    MeshBuilder b;
    b.setFaceJitter(0.05f);
    side(b);
    b.push(kOtherEnd);
    side(b);
    b.pop();
    return b.build(name);
}

// --- rotating edges: a ring of blades on each end of the drum ---------------------------

struct BladeStyle {
    int count;
    float tip;     // radius of the blade tip
    float width;   // half width at the root
    float sweep;   // sideways bend of the tip (a sickle when large)
    int teeth;     // serrations along the leading edge
    bool hubSpikes;
};

// One blade in its own frame: root on +y at the hub, running out along +y, thin along z.
// Built as a ribbon of convex quads so curved blades stay well formed.
void blade(MeshBuilder& b, const BladeStyle& s) {
    const int segments = s.sweep > 0.05f ? 3 : 1;
    const float root = 0.8f, thickness = 0.07f;
    auto spine = [&](float t) { return Vec2{s.sweep * t * t, root + (s.tip - root) * t}; };
    auto halfWidth = [&](float t) { return s.width * (1.0f - 0.8f * t) + 0.015f; };
    for (int k = 0; k < segments; ++k) {
        float t0 = float(k) / float(segments), t1 = float(k + 1) / float(segments);
        Vec2 p0 = spine(t0), p1 = spine(t1);
        Vec2 dir = glm::normalize(p1 - p0), side{dir.y, -dir.x};
        // Near the tip the blade narrows to a point.
        float w0 = halfWidth(t0), w1 = k + 1 == segments ? 0.0f : halfWidth(t1);
        Vec2 l0 = p0 - side * w0, r0 = p0 + side * w0, l1 = p1 - side * w1, r1 = p1 + side * w1;
        float h = thickness * 0.5f;
        auto at = [&](Vec2 p, float z) { return Vec3{p.x, p.y, z}; };
        if (w1 > 0) {
            b.quad(at(l0, h), at(r0, h), at(r1, h), at(l1, h));
            b.quad(at(r0, -h), at(l0, -h), at(l1, -h), at(r1, -h));
            b.quad(at(r0, h), at(r0, -h), at(r1, -h), at(r1, h));
            b.quad(at(l0, -h), at(l0, h), at(l1, h), at(l1, -h));
        } else {
            b.tri(at(l0, h), at(r0, h), at(p1, 0));
            b.tri(at(r0, -h), at(l0, -h), at(p1, 0));
            b.tri(at(r0, h), at(r0, -h), at(p1, 0));
            b.tri(at(l0, -h), at(l0, h), at(p1, 0));
        }
        if (k == 0) b.quad(at(l0, -h), at(r0, -h), at(r0, h), at(l0, h));
    }
    // Serrations on the leading (+x after the sweep) edge.
    for (int i = 0; i < s.teeth; ++i) {
        float t = 0.2f + 0.6f * (float(i) + 0.5f) / float(s.teeth);
        Vec2 p = spine(t);
        Vec2 next = spine(std::min(1.0f, t + 0.05f));
        Vec2 dir = glm::normalize(next - p), side{dir.y, -dir.x};
        Vec2 edge = p + side * halfWidth(t);
        Vec2 a = edge - dir * 0.07f, c = edge + dir * 0.07f, tipPt = edge + side * 0.13f + dir * 0.05f;
        float h = 0.02f;
        b.tri(Vec3{a, h}, Vec3{c, h}, Vec3{tipPt, 0});
        b.tri(Vec3{c, -h}, Vec3{a, -h}, Vec3{tipPt, 0});
    }
}

void bladeRing(MeshBuilder& b, const BladeStyle& s) {
    const float z = 1.44f;
    b.setColor(rgb(0x8c9199));
    b.push(translate(Vec3{0, 0, z}) * kAlongZ);
    b.lathe({{0.62f, -0.07f}, {0.95f, -0.07f}, {0.95f, 0.07f}, {0.62f, 0.07f}, {0.62f, -0.07f}}, 10, false);
    b.pop();
    b.setColor(Vec4{0.92f, 0.92f, 0.94f, 1});
    for (int i = 0; i < s.count; ++i) {
        b.push(translate(Vec3{0, 0, z}) * rotateZ(360.0f * float(i) / float(s.count)));
        blade(b, s);
        b.pop();
    }
    if (s.hubSpikes) {
        b.setColor(rgb(0xd8dce2));
        for (int i = 0; i < s.count; i += 2) {
            b.push(translate(Vec3{0, 0, z + 0.07f}) * rotateZ(360.0f * (float(i) + 0.5f) / float(s.count)));
            b.cone(Vec3{0, 0.78f, 0}, Vec3{0, 0.78f, 0.3f}, 0.07f, 4);
            b.pop();
        }
    }
}

std::shared_ptr<Mesh> edges(const char* name, BladeStyle s) {
    MeshBuilder b;
    b.setFaceJitter(0.05f);
    bladeRing(b, s);
    b.push(kOtherEnd);
    bladeRing(b, s);
    b.pop();
    return b.build(name);
}

// --- booster, gun, bullet -----------------------------------------------------------------

std::shared_ptr<Mesh> booster() {
    MeshBuilder b;
    b.setFaceJitter(0.06f);
    // Body: a wedge-topped block, nose towards +x.
    b.setColor(rgb(0x5b636e));
    b.taperedBox(Vec3{0, -0.35f, 0}, 0.6f, {0.7f, 0.55f}, {0.6f, 0.45f}, {0.05f, 0});
    b.setColor(rgb(0xc9a227));
    b.box(Vec3{0.35f, 0.0f, 0}, Vec3{0.12f, 0.62f, 1.12f});  // hazard band
    // Fuel tank on top.
    b.setColor(rgb(0xb8332a));
    b.push(translate(Vec3{0, 0.38f, 0}) * rotateZ(90));
    b.cylinder(Vec3{0, -0.55f, 0}, Vec3{0, 0.6f, 0}, 0.2f, 0.2f, 8, true);
    b.cone(Vec3{0, 0.6f, 0}, Vec3{0, 0.8f, 0}, 0.2f, 8, true);
    b.pop();
    // Two flared nozzles exhausting along -x.
    for (float z : {-0.28f, 0.28f}) {
        b.setColor(rgb(0x3a3e44));
        b.push(translate(Vec3{-0.7f, -0.05f, z}) * rotateZ(90));
        b.cylinder(Vec3{0, 0, 0}, Vec3{0, 0.35f, 0}, 0.17f, 0.26f, 10, true, false);
        b.setColor(rgb(0xff7a1a));
        b.cylinder(Vec3{0, 0.3f, 0}, Vec3{0, 0.31f, 0}, 0.2f, 0.2f, 10, false);  // glowing throat
        b.pop();
    }
    // Fins.
    b.setColor(rgb(0x6c7480));
    for (float z : {-0.58f, 0.58f}) b.taperedBox(Vec3{-0.45f, -0.35f, z}, 0.75f, {0.28f, 0.03f}, {0.06f, 0.03f}, {-0.18f, 0});
    return b.build("booster");
}

// The booster holder: a collar on each end of the drum's axle and an arm from each collar
// back to the booster's sides, 3 units behind and 0.25 above the axle. Its origin is the
// drum's centre; it follows the drum without turning, so the arms stay level with the road.
std::shared_ptr<Mesh> boosterHolder() {
    MeshBuilder b;
    b.setFaceJitter(0.04f);
    constexpr float kArmZ = 1.74f;      // just outside the blade rings
    constexpr float kBoosterX = -2.55f;  // the booster's nose, 3 behind the axle
    constexpr float kBoosterY = 0.25f;
    constexpr float kBoosterSide = 0.5f;
    for (float side : {-1.0f, 1.0f}) {
        const float z = side * kArmZ;
        b.setColor(rgb(0x3a3e44));
        b.cylinder(Vec3{0, 0, side * 1.6f}, Vec3{0, 0, side * 1.9f}, 0.24f, 0.24f, 10, false);  // collar
        // A flat hazard-striped arm, tall rather than wide so it reads from behind the drum.
        b.setColor(rgb(0xe0b020));
        b.cylinder(Vec3{0, 0, z}, Vec3{kBoosterX, kBoosterY, z}, 0.16f, 0.12f, 4, false);  // arm
        b.setColor(rgb(0x2a2d32));
        for (float t : {0.25f, 0.5f, 0.75f})
            b.box(Vec3{kBoosterX * t, kBoosterY * t, z}, Vec3{0.14f, 0.3f, 0.26f});  // stripes
        b.setColor(rgb(0x5b636e));
        b.cylinder(Vec3{kBoosterX, kBoosterY, z}, Vec3{kBoosterX, kBoosterY, side * kBoosterSide}, 0.1f, 0.1f, 6, true);
        b.box(Vec3{kBoosterX, kBoosterY, z}, Vec3{0.3f, 0.34f, 0.3f});  // the elbow
    }
    return b.build("boosterHolder");
}

std::shared_ptr<Mesh> gun() {
    MeshBuilder b;
    b.setFaceJitter(0.06f);
    b.setColor(rgb(0x4a4f56));
    b.cylinder(Vec3{0, 0, 0}, Vec3{0, 0.18f, 0}, 0.45f, 0.4f, 10, false);
    b.setColor(rgb(0x66707a));
    b.taperedBox(Vec3{0, 0.18f, -0.05f}, 0.42f, {0.3f, 0.38f}, {0.24f, 0.3f}, {0, -0.02f});
    b.setColor(rgb(0x2e3237));
    b.push(translate(Vec3{0, 0.4f, 0}) * rotateX(90));  // local y becomes +z: the barrel
    b.cylinder(Vec3{0, 0.2f, 0.0f}, Vec3{0, 1.25f, 0}, 0.09f, 0.075f, 8, true);
    b.cylinder(Vec3{0, 0.2f, 0.16f}, Vec3{0, 0.9f, 0.16f}, 0.05f, 0.05f, 6, true);
    b.pop();
    b.setColor(rgb(0x1f2226));
    b.box(Vec3{0, 0.4f, 1.28f}, Vec3{0.24f, 0.2f, 0.14f});  // muzzle brake
    b.setColor(rgb(0x7d6a3a));
    b.box(Vec3{0.36f, 0.36f, -0.05f}, Vec3{0.16f, 0.26f, 0.36f});  // ammo box
    b.setColor(rgb(0xd13b2f));
    b.box(Vec3{0, 0.66f, -0.1f}, Vec3{0.08f, 0.06f, 0.2f});  // sight
    return b.build("gun");
}

std::shared_ptr<Mesh> bullet() {
    MeshBuilder b;
    b.setColor(rgb(0xffd866));
    b.push(rotateX(90));
    b.lathe({{0, -0.22f}, {0.05f, -0.2f}, {0.07f, -0.13f}, {0.07f, 0.12f}, {0.05f, 0.19f}, {0, 0.24f}}, 8, true);
    b.pop();
    return b.build("bullet");
}

}  // namespace

void addVehicleMeshes(MeshMakers& out) {
    out["outerTyreMesh01"] = tyre01;
    out["outerTyreMesh02"] = tyre02;
    out["outerTyreMesh04"] = tyre04;
    out["outerTyreMesh06"] = tyre06;
    out["outerTyreMesh10"] = tyre10;
    out["anchorsMesh01"] = [] { return anchors("anchorsMesh01", anchorSide01); };
    out["anchorsMesh07"] = [] { return anchors("anchorsMesh07", anchorSide07); };
    out["anchorsMesh08"] = [] { return anchors("anchorsMesh08", anchorSide08); };
    out["rotatingEdgesMesh01"] = [] { return edges("rotatingEdgesMesh01", {4, 1.85f, 0.15f, 0.0f, 0, false}); };
    out["rotatingEdgesMesh02"] = [] { return edges("rotatingEdgesMesh02", {6, 1.9f, 0.16f, 0.0f, 0, false}); };
    out["rotatingEdgesMesh05"] = [] { return edges("rotatingEdgesMesh05", {8, 1.97f, 0.17f, 0.35f, 0, false}); };
    out["rotatingEdgesMesh08"] = [] { return edges("rotatingEdgesMesh08", {10, 2.05f, 0.18f, 0.45f, 3, true}); };
    out["rotatingEdgesMesh10"] = [] { return edges("rotatingEdgesMesh10", {12, 2.15f, 0.2f, 0.6f, 3, true}); };
    out["booster"] = booster;
    out["boosterHolder"] = boosterHolder;
    out["gun"] = gun;
    out["bullet"] = bullet;
}

}  // namespace dr::art::detail
