// What lies on the road: crates, remains, obstacles, the rolling bomb, power-ups and coins.
#include "art/art_catalog.hpp"
#include "art/mesh_builder.hpp"
#include "art/noise.hpp"

#include <cmath>

namespace dr::art::detail {

namespace {

// Builds the low-poly meshes for things met on the road, each from a handful of boxes, cylinders,
// cones, lathed and extruded shapes. A maker fills its own local MeshBuilder and returns the built
// mesh, so makers share nothing but the constants. The builder is stateful: colour, face jitter
// and the pushed transform apply to the shapes added after them, so the order of calls matters and
// each push is popped before the mesh is built. Two helpers, barrel and tyre, add to a builder
// their caller owns. The function at the end only enters the makers in a table under their names.
constexpr float kPi = 3.14159265358979f;

// --- crates -------------------------------------------------------------------------------

const Vec4 kCratePanel = rgb(0xd8b27a);
const Vec4 kCrateBeam = rgb(0xa87a45);

std::shared_ptr<Mesh> crate() {
    MeshBuilder b;
    const float s = 1.1f, beam = 0.14f, h = s * 0.5f;
    b.setColor(kCratePanel);
    // The panel is 1.02 wide, so its faces sit at 0.51 while the beams reach 0.55. That 0.04 step
    // makes the frame stand out and keeps the two surfaces from sharing a plane.
    b.box(Vec3{0}, Vec3{s - 0.08f});
    b.setFaceJitter(0.07f);
    b.setColor(kCrateBeam);
    // Twelve edge beams: four along each axis.
    for (float u : {-1.0f, 1.0f})
        for (float v : {-1.0f, 1.0f}) {
            float o = h - beam * 0.5f;
            // Beams along x run the full 1.1 and fill the corners. Those along y and z are
            // shortened to 0.82, from -0.41 to 0.41, and butt against them instead of overlapping.
            b.box(Vec3{0, u * o, v * o}, Vec3{s, beam, beam});
            b.box(Vec3{u * o, 0, v * o}, Vec3{beam, s - 2 * beam, beam});
            b.box(Vec3{u * o, v * o, 0}, Vec3{beam, beam, s - 2 * beam});
        }
    // A diagonal brace across each side face.
    const float diagonal = (s - 2 * beam) * std::sqrt(2.0f) - 0.02f;
    for (int side = 0; side < 4; ++side) {
        // Read from right to left: the brace is tilted 45 degrees in its own plane, moved out to
        // the face, then turned to one of the four sides. Centred at 0.5 and 0.06 thick, it ends
        // at 0.53, in front of the panel but behind the beams. The tilt alternates so neighbouring
        // faces lean opposite ways.
        b.push(rotateY(90.0f * float(side)) * translate(Vec3{0, 0, h - 0.05f}) * rotateZ(side % 2 ? 45.0f : -45.0f));
        b.box(Vec3{0}, Vec3{diagonal, beam * 0.9f, 0.06f});
        b.pop();
    }
    return b.build("crate");
}

// The crate's planks after the drum went through: a loose heap in the crate's own frame
// (its origin where the crate's centre was, so the heap lies about 0.55 lower).
std::shared_ptr<Mesh> crateCracked() {
    MeshBuilder b;
    // The fixed seed gives the same heap on each build. Values are drawn in sequence, so adding,
    // removing or reordering a draw changes every plank after it.
    Dice dice(41);
    b.setFaceJitter(0.1f);
    for (int i = 0; i < 11; ++i) {
        b.setColor(i % 3 ? kCrateBeam : kCratePanel);
        float yaw = dice.range(0, 180), tilt = dice.range(-25, 25), roll = dice.range(-10, 10);
        // Heights run from -0.5 to -0.25, just above the whole crate's underside at -0.55, so the
        // planks rest near the ground when this mesh takes the crate's place.
        Vec3 at{dice.range(-0.9f, 0.9f), -0.5f + dice.range(0, 0.25f), dice.range(-0.9f, 0.9f)};
        float len = dice.range(0.45f, 1.1f);
        b.push(translate(at) * rotateY(yaw) * rotateZ(tilt) * rotateX(roll));
        b.box(Vec3{0}, Vec3{len, 0.08f, 0.16f});
        // A splintered end.
        b.taperedBox(Vec3{len * 0.5f, -0.04f, 0}, 0.08f, {0.0f, 0.08f}, {0.0f, 0.02f}, {0.18f, 0.0f});
        b.pop();
    }
    return b.build("crateCracked");
}

// What is left of a zombie: chunks, bones and rags on the ground.
std::shared_ptr<Mesh> brokenZombie() {
    MeshBuilder b;
    Dice dice(77);
    const Vec4 gore[] = {rgb(0x8e1016), rgb(0x6a0c10), rgb(0x5d7a4a), rgb(0x4a5a3c), rgb(0x3b4f7a)};
    for (int i = 0; i < 9; ++i) {
        b.setColor(gore[i % 5]);
        float r = dice.range(0.15f, 0.32f);
        // The centre is at 0.6 r while the half-height is 0.7 r, so a chunk sinks a little into
        // the ground: at r = 0.3 it dips about 0.03 before the noise shapes it.
        Vec3 at{dice.range(-0.9f, 0.9f), r * 0.6f, dice.range(-0.9f, 0.9f)};
        b.blob(at, Vec3{r * 1.3f, r * 0.7f, r}, 6, 4, 0.3f, 100u + std::uint32_t(i));
    }
    b.setColor(rgb(0xe8e0c8));
    for (int i = 0; i < 4; ++i) {
        b.push(translate(Vec3{dice.range(-0.7f, 0.7f), 0.06f, dice.range(-0.7f, 0.7f)}) * rotateY(dice.range(0, 180)));
        b.cylinder(Vec3{-0.3f, 0, 0}, Vec3{0.3f, 0, 0}, 0.04f, 0.04f, 5, false);
        b.sphere(Vec3{-0.32f, 0, 0}, 0.07f, 5, 3, false);
        b.sphere(Vec3{0.32f, 0, 0}, 0.07f, 5, 3, false);
        b.pop();
    }
    // A skull.
    b.blob(Vec3{0.2f, 0.16f, -0.3f}, Vec3{0.16f, 0.15f, 0.19f}, 6, 4, 0.08f, 9);
    b.setColor(rgb(0x2a0507));
    b.polygon({{-0.6f, 0.01f, -0.5f}, {0.2f, 0.01f, -1.0f}, {0.9f, 0.01f, -0.2f}, {0.5f, 0.01f, 0.8f}, {-0.5f, 0.01f, 0.7f}});
    return b.build("brokenZombie");
}

// --- obstacles (origin on the ground; the roller comes from -x) ---------------------------

std::shared_ptr<Mesh> spikedBarrier() {
    MeshBuilder b;
    b.setFaceJitter(0.08f);
    b.setColor(rgb(0x7a5230));
    for (float z : {-1.4f, 1.4f}) {
        for (float lean : {-30.0f, 30.0f}) {
            // Two posts share one centre and lean 30 degrees either way, forming an X. Half of 1.4
            // times cos 30 is 0.61, so with the centre at 0.6 the feet just reach the ground.
            b.push(translate(Vec3{0, 0.6f, z}) * rotateZ(lean));
            b.box(Vec3{0}, Vec3{0.15f, 1.4f, 0.15f});
            b.pop();
        }
    }
    for (float y : {0.55f, 1.0f}) {
        b.setColor(y > 0.8f ? rgb(0xd8d8d0) : rgb(0xc0302a));
        b.box(Vec3{-0.05f, y, 0}, Vec3{0.16f, 0.2f, 3.3f});
    }
    b.setColor(rgb(0xb9bec4));
    for (int i = 0; i < 7; ++i)
        for (float y : {0.55f, 1.0f}) {
            // Spikes are 0.45 apart, and the upper row is shifted by 0.2 to stagger the two. The
            // last upper one would land at 1.35 + 0.2 = 1.55 and is skipped below, leaving seven
            // spikes in the lower row and six in the upper.
            float z = -1.35f + 2.7f * float(i) / 6.0f + (y > 0.8f ? 0.2f : 0.0f);
            if (z > 1.5f) continue;
            // The base at x = -0.1 lies inside the rail, whose front is at -0.13, so no gap shows.
            // The tip points at the oncoming roller.
            b.cone(Vec3{-0.1f, y, z}, Vec3{-0.75f, y + 0.05f, z}, 0.07f, 4);
        }
    return b.build("obstacle0");
}

std::shared_ptr<Mesh> concreteBlock() {
    MeshBuilder b;
    b.setFaceJitter(0.04f);
    b.setColor(rgb(0xa6a39c));
    // The barrier's cross-section in xy, extruded along the road's width.
    b.extrude({{-0.45f, 0}, {0.45f, 0}, {0.45f, 0.15f}, {0.22f, 0.45f}, {0.16f, 1.05f}, {-0.16f, 1.05f},
               {-0.22f, 0.45f}, {-0.45f, 0.15f}},
              3.4f);
    // Hazard stripes on the face towards the roller.
    for (int i = 0; i < 6; ++i) {
        b.setColor(i % 2 ? rgb(0x1e1e1e) : rgb(0xf2c230));
        float z = -1.4f + 0.56f * float(i);
        // The -5.7 degrees follow the upper part of the barrier's face, which moves in by 0.06
        // over a height of 0.6 (atan 0.1). rotateX acts first and slants the stripe within that
        // face.
        b.push(translate(Vec3{-0.2f, 0.72f, z + 0.28f}) * rotateZ(-5.7f) * rotateX(25));
        b.box(Vec3{0}, Vec3{0.04f, 0.22f, 0.5f});
        b.pop();
    }
    return b.build("obstacle1");
}

// Adds one upright barrel standing on `base` and leaves the builder's colour set to the yellow of
// the label. Hoops (0.44) and label (0.425) are open bands slightly wider than the 0.42 body, so
// they don't flicker against it.
void barrel(MeshBuilder& b, Vec3 base, Vec4 body) {
    b.setColor(body);
    b.cylinder(base, base + Vec3{0, 1.0f, 0}, 0.42f, 0.42f, 10, true);
    b.setColor(shade(body, 0.55f));
    for (float y : {0.2f, 0.8f}) b.cylinder(base + Vec3{0, y - 0.04f, 0}, base + Vec3{0, y + 0.04f, 0}, 0.44f, 0.44f, 10, true, false);
    b.setColor(rgb(0xf2c230));
    b.cylinder(base + Vec3{0, 0.42f, 0}, base + Vec3{0, 0.58f, 0}, 0.425f, 0.425f, 10, true, false);
}

std::shared_ptr<Mesh> barrelStack() {
    MeshBuilder b;
    // A spacing of 0.92 leaves 0.04 between hoops 0.88 across. The two upper barrels stand at y =
    // 1, the height of a barrel, over the gaps between the lower three.
    for (float z : {-0.92f, 0.0f, 0.92f}) barrel(b, Vec3{0, 0, z}, z == 0 ? rgb(0x2f6db5) : rgb(0xc4372b));
    for (float z : {-0.46f, 0.46f}) barrel(b, Vec3{0.05f, 1.0f, z}, rgb(0xc4372b));
    return b.build("obstacle2");
}

// Adds a tyre lying flat with its underside at `at`, in the colour the caller has set. The profile
// is (radius, height) and repeats its first point to close the ring, which leaves a hole of radius
// 0.22.
void tyre(MeshBuilder& b, Vec3 at) {
    b.push(translate(at));
    b.lathe({{0.22f, 0.0f}, {0.52f, 0.0f}, {0.56f, 0.14f}, {0.52f, 0.28f}, {0.22f, 0.28f}, {0.22f, 0.0f}}, 10, true);
    b.pop();
}

std::shared_ptr<Mesh> tyreWall() {
    MeshBuilder b;
    b.setColor(rgb(0x26262a));
    for (float z : {-1.1f, 0.0f, 1.1f})
        for (int level = 0; level < 3; ++level) {
            // Only the middle stack gets a third tyre, so the stacks are 2, 3 and 2 high. The step
            // of 0.28 is the tyre's own height, so each rests on the one below.
            if (z != 0 && level == 2) continue;
            tyre(b, Vec3{0, 0.28f * float(level), z});
        }
    b.setColor(rgb(0x6b4a2a));
    for (float z : {-1.75f, 1.75f}) b.box(Vec3{0, 0.55f, z}, Vec3{0.14f, 1.1f, 0.14f});
    return b.build("obstacle3");
}

std::shared_ptr<Mesh> wreckedCar() {
    MeshBuilder b;
    b.setFaceJitter(0.12f);
    // The car lies across the road (its length along z), slightly tipped.
    b.push(rotateX(6));
    b.setColor(rgb(0x8a4a2a));
    b.taperedBox(Vec3{0, 0.35f, 0}, 0.55f, {0.8f, 1.75f}, {0.78f, 1.7f});
    b.setColor(rgb(0x9a5b36));
    b.taperedBox(Vec3{0, 0.9f, 0.2f}, 0.5f, {0.72f, 0.95f}, {0.6f, 0.65f}, {0, 0.1f});
    b.setColor(rgb(0x1b2127));
    b.box(Vec3{-0.67f, 1.15f, 0.25f}, Vec3{0.02f, 0.32f, 1.2f});  // smashed windows
    b.box(Vec3{0.67f, 1.15f, 0.25f}, Vec3{0.02f, 0.32f, 1.2f});
    b.setColor(rgb(0x15161a));
    for (float x : {-0.72f, 0.72f})
        for (float z : {-1.15f, 1.15f}) {
            if (x > 0 && z > 0) continue;  // one wheel is gone
            // Cylinders are made along y here, and the quarter turn lays the axle along x. A
            // centre at 0.35 with a radius of 0.35 puts the wheel's underside at zero in the car's
            // frame.
            b.push(translate(Vec3{x, 0.35f, z}) * rotateZ(90));
            b.cylinder(Vec3{0, -0.12f, 0}, Vec3{0, 0.12f, 0}, 0.35f, 0.35f, 8, false);
            b.pop();
        }
    b.setColor(rgb(0x4e4f52));
    b.box(Vec3{0, 0.45f, -1.8f}, Vec3{1.5f, 0.14f, 0.12f});  // bumper
    b.setColor(rgb(0xd9d2a0));
    for (float x : {-0.5f, 0.5f}) b.box(Vec3{x, 0.65f, -1.76f}, Vec3{0.22f, 0.12f, 0.04f});
    b.pop();
    return b.build("obstacle4");
}

std::shared_ptr<Mesh> spikedLog() {
    MeshBuilder b;
    b.setFaceJitter(0.08f);
    b.setColor(rgb(0x6b4526));
    // Turns the y axis onto z, so the log lies across the road. Its side is built without ends,
    // and two thin discs close it in the paler colour of cut wood.
    b.push(translate(Vec3{0, 0.65f, 0}) * rotateX(90));
    b.cylinder(Vec3{0, -1.7f, 0}, Vec3{0, 1.7f, 0}, 0.42f, 0.4f, 9, false, false);
    b.setColor(rgb(0xc9a06a));
    b.cylinder(Vec3{0, -1.72f, 0}, Vec3{0, -1.7f, 0}, 0.42f, 0.42f, 9, false);
    b.cylinder(Vec3{0, 1.7f, 0}, Vec3{0, 1.72f, 0}, 0.4f, 0.4f, 9, false);
    b.pop();
    b.setColor(rgb(0xbcc1c7));
    for (int ring = 0; ring < 5; ++ring)
        for (int k = 0; k < 6; ++k) {
            // Odd rings are turned by half a step so spikes don't line up along the log: ring 0
            // starts at 0 degrees, ring 1 at 30, each with six spikes 60 degrees apart.
            float a = 2 * kPi * (float(k) + 0.5f * float(ring % 2)) / 6.0f;
            Vec3 dir{std::cos(a), std::sin(a), 0};
            float z = -1.4f + 0.7f * float(ring);
            // Rooted at 0.38, a little inside the log's radius of 0.40 to 0.42, to hide the cone's
            // base. Tips reach 0.83 from the axis, so a spike pointing straight down ends 0.18
            // below the ground.
            Vec3 base = Vec3{0, 0.65f, z} + dir * 0.38f;
            b.cone(base, base + dir * 0.45f, 0.07f, 4);
        }
    b.setColor(rgb(0x4f3520));
    for (float z : {-1.3f, 1.3f})
        for (float lean : {-28.0f, 28.0f}) {
            b.push(translate(Vec3{0, 0.45f, z}) * rotateZ(lean));
            b.box(Vec3{0}, Vec3{0.12f, 0.95f, 0.12f});
            b.pop();
        }
    return b.build("obstacle5");
}

std::shared_ptr<Mesh> rollingBomb() {
    MeshBuilder b;
    b.setColor(rgb(0x25272c));
    // Centred on the origin, unlike the obstacles, so a turn about the origin rolls it in place;
    // its centre must be placed 1.2 above the ground.
    b.sphere(Vec3{0}, 1.2f, 14, 9, true);
    b.setColor(rgb(0xb8332a));
    b.push(rotateX(90));
    // The band circles the z axis, the one the ball turns about when it rolls along x. It has 14
    // sides like the sphere and a radius 0.015 larger, to stay visible above it.
    b.cylinder(Vec3{0, -0.16f, 0}, Vec3{0, 0.16f, 0}, 1.215f, 1.215f, 14, true, false);
    b.pop();
    b.setColor(rgb(0x6d7178));
    b.cylinder(Vec3{0, 1.1f, 0}, Vec3{0, 1.38f, 0}, 0.34f, 0.3f, 8, false);
    b.setColor(rgb(0xc8b48a));
    Vec3 prev{0, 1.38f, 0};
    for (int i = 1; i <= 4; ++i) {
        float t = float(i) / 4.0f;
        // Each segment starts where the last one ended, so the fuse has no breaks. At t = 1 the
        // height is 1.38 + 0.35 - 0.1 = 1.63, and `prev` then holds the tip, where the spark is
        // placed.
        Vec3 next{0.25f * t, 1.38f + 0.35f * t - 0.1f * t * t, 0.08f * std::sin(t * 3)};
        b.cylinder(prev, next, 0.04f, 0.04f, 4, false, false);
        prev = next;
    }
    b.setColor(rgb(0xffd34a));
    b.sphere(prev, 0.09f, 4, 3, false);
    return b.build("rollingBomb");
}

// --- power-ups: floating icons centred on their origin, faces towards -x and +x -------------

std::shared_ptr<Mesh> powerAmmo() {
    MeshBuilder b;
    b.setFaceJitter(0.05f);
    b.setColor(rgb(0x55652f));
    b.box(Vec3{0, -0.2f, 0}, Vec3{0.6f, 0.5f, 0.9f});
    b.setColor(rgb(0x6b7d3b));
    b.box(Vec3{0, 0.08f, 0}, Vec3{0.64f, 0.08f, 0.94f});
    b.setColor(rgb(0xf2c230));
    b.box(Vec3{-0.31f, -0.2f, 0}, Vec3{0.02f, 0.16f, 0.6f});
    for (int i = 0; i < 3; ++i) {
        float z = -0.25f + 0.25f * float(i);
        b.setColor(rgb(0xc9a23a));
        b.cylinder(Vec3{0, 0.12f, z}, Vec3{0, 0.42f, z}, 0.07f, 0.07f, 8, true);
        b.setColor(rgb(0xb06a3a));
        b.cone(Vec3{0, 0.42f, z}, Vec3{0, 0.58f, z}, 0.07f, 8, true);
    }
    return b.build("powerAmmo");
}

std::shared_ptr<Mesh> powerHealth() {
    MeshBuilder b;
    b.setColor(rgb(0xf4f4f4));
    b.box(Vec3{0}, Vec3{0.2f, 1.0f, 0.4f});
    b.box(Vec3{0}, Vec3{0.2f, 0.4f, 1.0f});
    b.setColor(rgb(0xe0262e));
    // The red cross is thicker (0.28 against 0.2), so it stands 0.04 out of the white one on both
    // faces, and it is smaller, which leaves a white border of 0.07 to 0.08.
    b.box(Vec3{0}, Vec3{0.28f, 0.84f, 0.26f});
    b.box(Vec3{0}, Vec3{0.28f, 0.26f, 0.84f});
    return b.build("powerHealth");
}

std::shared_ptr<Mesh> powerBoost() {
    MeshBuilder b;
    b.setColor(rgb(0x2d7fd6));
    b.cylinder(Vec3{0, -0.45f, 0}, Vec3{0, 0.3f, 0}, 0.3f, 0.3f, 12, true);
    b.setColor(rgb(0x9aa3ad));
    b.cylinder(Vec3{0, 0.3f, 0}, Vec3{0, 0.42f, 0}, 0.22f, 0.14f, 12, true);
    b.cylinder(Vec3{0, 0.42f, 0}, Vec3{0, 0.52f, 0}, 0.08f, 0.08f, 8, false);
    // A lightning bolt in front of the canister on both sides, from two convex pieces.
    b.setColor(rgb(0xffd21f));
    for (float side : {-1.0f, 1.0f}) {
        // The quarter turn makes the flat bolt face along x. Centred at 0.34 and 0.06 thick, it
        // begins at 0.31, just clear of the canister's radius of 0.3.
        b.push(translate(Vec3{side * 0.34f, -0.05f, 0}) * rotateY(90));
        b.extrude({{0.02f, 0.42f}, {0.2f, 0.42f}, {0.06f, 0.02f}, {-0.12f, 0.02f}}, 0.06f);
        b.extrude({{0.12f, 0.06f}, {-0.16f, -0.45f}, {-0.08f, 0.06f}}, 0.06f);
        b.pop();
    }
    return b.build("powerBoost");
}

// A coin 0.6 across with a blood drop on both faces. It faces along ±x, towards the run
// camera, so its spin about its own z axis flips it over and back like a tossed coin.
std::shared_ptr<Mesh> bloodCoin() {
    MeshBuilder b;
    b.push(rotateY(90));  // built facing ±z, then turned to face ±x
    b.setColor(rgb(0x7a0b10));
    b.push(rotateX(90));
    b.lathe({{0, -0.035f}, {0.27f, -0.035f}, {0.3f, -0.015f}, {0.3f, 0.015f}, {0.27f, 0.035f}, {0, 0.035f}}, 16, true);
    b.pop();
    // The drop: its tip on top, then the round bottom, counter-clockwise seen from +z.
    std::vector<Vec2> outline{{0, 0.21f}};
    for (int i = 0; i <= 12; ++i) {
        // Sweeps from 135 degrees through 270, the bottom, to 405 in steps of 22.5. The two ends
        // of the arc join the tip by straight edges.
        float a = 0.75f * kPi + 1.5f * kPi * float(i) / 12.0f;
        outline.push_back(Vec2{0.13f * std::cos(a), -0.04f + 0.13f * std::sin(a)});
    }
    b.setColor(rgb(0xe3202b));
    // At 0.1 thick against the coin's 0.07, one extrusion pokes out 0.015 on both faces, so the
    // drop needs no second copy.
    b.extrude(outline, 0.1f);
    b.pop();
    return b.build("bloodCoin");
}

}  // namespace

// Stores the functions without calling them, so no mesh is built here. Each key equals the name
// its maker passes to build; keep the two in step when renaming.
void addPropMeshes(MeshMakers& out) {
    out["crate"] = crate;
    out["crateCracked"] = crateCracked;
    out["brokenZombie"] = brokenZombie;
    out["obstacle0"] = spikedBarrier;
    out["obstacle1"] = concreteBlock;
    out["obstacle2"] = barrelStack;
    out["obstacle3"] = tyreWall;
    out["obstacle4"] = wreckedCar;
    out["obstacle5"] = spikedLog;
    out["rollingBomb"] = rollingBomb;
    out["powerAmmo"] = powerAmmo;
    out["powerHealth"] = powerHealth;
    out["powerBoost"] = powerBoost;
    out["bloodCoin"] = bloodCoin;
}

}  // namespace dr::art::detail
