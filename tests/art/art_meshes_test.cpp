// Meshes and figures of the art library: well formed, within their triangle budgets,
// the right size, cached, and a visible stand-in for unknown names.
#include "art/art_library.hpp"
#include "art/creatures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace dr::art {
namespace {

// Tests the geometry the art library hands out: named meshes through mesh() and makeMesh(), zombie
// figures through figure(), and their movement through poseFigure(). Two helpers serve most tests:
// triangles counts faces for the budgets, and meshFault answers with a text that is empty for a
// good mesh, so a failed check prints the fault itself. The figure tests combine the two halves of
// a zombie, its list of part meshes and a list of matrices in the same order, by applying matrix i
// to the vertices of part i. Geometry is read through shape(), since a mesh may be held before its
// vertices exist.
std::size_t triangles(const Mesh& m) { return m.shape().indices.size() / 3; }

// Checks every structural promise a mesh makes to the renderer; returns the first fault.
std::string meshFault(const Mesh& mesh) {
    const Mesh& m = mesh.shape();
    // Has to be refused explicitly: with no vertices or indices the loops below would run zero
    // times and report no fault.
    if (m.vertices.empty() || m.indices.empty()) return "empty";
    // The winding loop reads three indices at a time, so 7 indices would make it read past the
    // end; this return rules that out.
    if (m.indices.size() % 3) return "index count not a multiple of 3";
    // Comes before the winding loop, which uses these indices to look up vertices without checking
    // them again.
    for (std::uint32_t i : m.indices)
        if (i >= m.vertices.size()) return "index out of range";
    for (const Vertex& v : m.vertices) {
        // Finite values are checked before the length and the bounds because every comparison with
        // NaN is false, so a NaN normal or position would slip through both of those tests.
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(v.position[k]) || !std::isfinite(v.normal[k])) return "non-finite position or normal";
        if (std::abs(glm::length(v.normal) - 1.0f) > 1e-3f) return "normal not unit length";
        if (!std::isfinite(v.uv.x) || !std::isfinite(v.uv.y)) return "non-finite uv";
        // Written as "not inside the range" rather than "outside it", so that a NaN colour, for
        // which both comparisons are false, is a fault too.
        for (int k = 0; k < 4; ++k)
            if (!(v.color[k] >= 0.0f && v.color[k] <= 1.0f)) return "colour outside 0..1";
        // The small slack absorbs float rounding between the stored box and the vertices.
        if (v.position.x < m.boundsMin.x - 1e-4f || v.position.x > m.boundsMax.x + 1e-4f ||
            v.position.y < m.boundsMin.y - 1e-4f || v.position.y > m.boundsMax.y + 1e-4f ||
            v.position.z < m.boundsMin.z - 1e-4f || v.position.z > m.boundsMax.z + 1e-4f)
            return "vertex outside the bounds";
    }
    // Counter-clockwise front faces: the winding's normal agrees with the vertex normals.
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        const Vertex& a = m.vertices[m.indices[i]];
        const Vertex& b = m.vertices[m.indices[i + 1]];
        const Vertex& c = m.vertices[m.indices[i + 2]];
        // The cross product of two edges points to the side from which a, b, c run
        // counter-clockwise; its length is twice the triangle's area.
        Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        // A triangle with almost no area, such as one with two corners in the same place, has no
        // usable direction, and normalizing its cross product would divide by about zero.
        if (glm::length(n) < 1e-9f) continue;
        // Only the sign matters, so the summed vertex normals need no scaling. Exactly sideways
        // counts as wrong as well. The message gives the triangle's number, not the index
        // position: i = 12 is triangle 4.
        if (glm::dot(glm::normalize(n), a.normal + b.normal + c.normal) <= 0)
            return "triangle " + std::to_string(i / 3) + " winds against its normals";
    }
    return "";
}

TEST(ArtMeshes, EveryNamedMeshIsWellFormed) {
    auto names = meshNames();
    // Without this an empty name list would let the loop pass having checked nothing.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto m = mesh(name);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->name, name);
        EXPECT_EQ(meshFault(*m), "");
    }
}

TEST(ArtMeshes, TheGameAsksForTheseNames) {
    const char* wanted[] = {
        "outerTyreMesh01", "outerTyreMesh02", "outerTyreMesh04", "outerTyreMesh06", "outerTyreMesh10",
        "anchorsMesh01", "anchorsMesh07", "anchorsMesh08", "rotatingEdgesMesh01", "rotatingEdgesMesh02",
        "rotatingEdgesMesh05", "rotatingEdgesMesh08", "rotatingEdgesMesh10", "booster", "boosterHolder", "gun", "bullet",
        "zombie0", "zombie1", "zombie2", "zombie3", "zombie4", "zombie5", "zombie6", "crate", "crateCracked",
        "brokenZombie", "obstacle0", "obstacle1", "obstacle2", "obstacle3", "obstacle4", "obstacle5",
        "rollingBomb", "powerAmmo", "powerHealth", "powerBoost", "bloodCoin", "tree0", "tree1", "tree2",
        "rock0", "rock1", "rock2", "mountain0", "mountain1", "grass", "sideStopper", "dune0", "dune1",
        "cactus0", "cactus1", "desertRock0", "quad", "cube", "sphere", "skyDome"};
    for (const char* name : wanted) EXPECT_TRUE(hasMesh(name)) << name;
}

// Budgets that keep two tiles of content drawable at 60 frames per second.
TEST(ArtMeshes, StayWithinTriangleBudgets) {
    // A limit applies to every mesh whose name starts with the prefix; names that match no prefix
    // have no limit here.
    struct Budget {
        const char* prefix;
        std::size_t most;
    };
    const Budget budgets[] = {{"outerTyreMesh", 1200}, {"anchorsMesh", 700}, {"rotatingEdgesMesh", 1000},
                              {"zombie", 1500},        {"crate", 300},       {"obstacle", 1200},
                              {"mountain", 800},       {"tree", 600},        {"rock", 400},
                              {"grass", 40},           {"bloodCoin", 200},   {"bullet", 100},
                              {"power", 400}};
    for (const std::string& name : meshNames()) {
        for (const Budget& b : budgets) {
            // rfind with position 0 can match only at the start of the name: "zombie" covers
            // zombie3 but not brokenZombie, and "crate" covers crateCracked as well.
            if (name.rfind(b.prefix, 0) == 0) {
                EXPECT_LE(triangles(*mesh(name)), b.most) << name;
            }
        }
    }
    // The drum as drawn at its heaviest: tyre, anchors and blades together.
    std::size_t drum = triangles(*mesh("outerTyreMesh10")) + triangles(*mesh("anchorsMesh08")) +
                       triangles(*mesh("rotatingEdgesMesh10"));
    // Tighter than the separate limits, which would add up to 1200 + 700 + 1000 = 2900, so the
    // three heaviest pieces cannot all use their full budget.
    EXPECT_LE(drum, 2200u);
    EXPECT_LE(triangles(*mesh("outerTyreMesh10")) + triangles(*mesh("anchorsMesh08")), 2000u);
}

TEST(ArtMeshes, ArmourAndBladesGrowWithTheLevel) {
    const char* tyres[] = {"outerTyreMesh01", "outerTyreMesh02", "outerTyreMesh04", "outerTyreMesh06", "outerTyreMesh10"};
    const char* blades[] = {"rotatingEdgesMesh01", "rotatingEdgesMesh02", "rotatingEdgesMesh05",
                            "rotatingEdgesMesh08", "rotatingEdgesMesh10"};
    // Starts at 1 because each entry is compared with the one before it; both arrays must stay
    // sorted from the lowest tier to the highest.
    for (int i = 1; i < 5; ++i) {
        EXPECT_GT(mesh(blades[i])->shape().boundsMax.y, mesh(blades[i - 1])->shape().boundsMax.y) << blades[i];
        EXPECT_GT(triangles(*mesh(blades[i])), triangles(*mesh(blades[i - 1]))) << blades[i];
        // Neighbouring tyres may be equally tall, unlike the blades, which must grow at each step.
        // The check after the loop still demands that the last tyre is taller than the first.
        EXPECT_GE(mesh(tyres[i])->shape().boundsMax.y, mesh(tyres[i - 1])->shape().boundsMax.y) << tyres[i];
    }
    EXPECT_GT(mesh("outerTyreMesh10")->shape().boundsMax.y, mesh("outerTyreMesh01")->shape().boundsMax.y);
}

TEST(ArtMeshes, SizesInWorldUnits) {
    struct Size {
        const char* name;
        Vec3 lo, hi;  // the bounding box's extent must lie between these
    };
    // Extents are in x, y, z order. A tyre of radius 1.6 is 3.2 across in x and y, inside 3.1 to
    // 3.3, and its width of 2.6 lies along z.
    const Size sizes[] = {
        {"outerTyreMesh01", {3.1f, 3.1f, 2.5f}, {3.3f, 3.3f, 2.7f}},  // radius 1.6, width 2.6
        {"crate", {1.05f, 1.05f, 1.05f}, {1.15f, 1.15f, 1.15f}},
        {"rollingBomb", {2.3f, 2.3f, 2.3f}, {2.6f, 3.3f, 2.6f}},
        {"bloodCoin", {0.05f, 0.55f, 0.55f}, {0.2f, 0.65f, 0.65f}},  // faces ±x, the run camera
        {"booster", {1.2f, 0.8f, 1.0f}, {1.9f, 1.6f, 1.6f}},
        {"mountain0", {150, 60, 150}, {260, 160, 260}},
        {"mountain1", {150, 60, 150}, {280, 160, 280}},
        {"quad", {1, 1, 0}, {1, 1, 0}},
        {"cube", {1, 1, 1}, {1, 1, 1}},
        {"sphere", {1, 1, 1}, {1, 1, 1}},
    };
    for (const Size& s : sizes) {
        auto m = mesh(s.name);
        Vec3 extent = m->shape().boundsMax - m->shape().boundsMin;
        for (int k = 0; k < 3; ++k) {
            // The slack matters where both limits are equal, as for the quad, the cube and the
            // sphere: rounding alone could otherwise fail them.
            EXPECT_GE(extent[k], s.lo[k] - 1e-4f) << s.name << " axis " << k;
            EXPECT_LE(extent[k], s.hi[k] + 1e-4f) << s.name << " axis " << k;
        }
    }
    // The gun points along +z: its barrel reaches much further forward than back.
    auto gun = mesh("gun");
    EXPECT_GT(gun->shape().boundsMax.z, 1.0f);
    // The part behind the origin has negative z, so the minus turns it into a distance: a gun
    // reaching back to -0.6 must reach forward past 1.2.
    EXPECT_GT(gun->shape().boundsMax.z, -gun->shape().boundsMin.z * 2);
    // The sky dome is seen from inside.
    for (const Vertex& v : mesh("skyDome")->shape().vertices) ASSERT_LT(glm::dot(v.normal, v.position), 0.0f);
}

TEST(ArtMeshes, StandingThingsRestOnTheGround) {
    for (const char* name : {"zombie0", "zombie6", "tree0", "tree1", "tree2", "obstacle0", "obstacle1", "obstacle2",
                             "obstacle3", "obstacle4", "obstacle5", "sideStopper", "cactus0", "cactus1"}) {
        auto m = mesh(name);
        // Together the two limits let the lowest point sink up to half a unit into the ground but
        // hardly float above it, so a small gap under a standing thing is a failure.
        EXPECT_LT(m->shape().boundsMin.y, 0.05f) << name;
        EXPECT_GT(m->shape().boundsMin.y, -0.5f) << name;
    }
}

TEST(ArtMeshes, AreCachedAndUnknownNamesGetAStandIn) {
    // Compares the pointers, not the contents: asking twice must give the same object, while
    // makeMesh builds a separate one with equally many vertices.
    EXPECT_EQ(mesh("crate"), mesh("crate"));
    EXPECT_NE(makeMesh("crate"), mesh("crate"));
    EXPECT_EQ(makeMesh("crate")->shape().vertices.size(), mesh("crate")->shape().vertices.size());
    // The two functions treat an unknown name differently: makeMesh returns null, mesh returns a
    // visible substitute that passes the same structural checks and is itself the same object on a
    // second request.
    EXPECT_EQ(makeMesh("noSuchMesh"), nullptr);

    auto missing = mesh("noSuchMesh");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing, mesh("noSuchMesh"));
    EXPECT_EQ(meshFault(*missing), "");
    // Full red and blue without green: opaque magenta.
    EXPECT_EQ(missing->shape().vertices[0].color, (Vec4{1, 0, 1, 1}));
    EXPECT_FALSE(hasMesh("noSuchMesh"));
    auto names = meshNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "noSuchMesh"), 0);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

// The library's meshes and the figures' parts are handed out before their shapes are made
// (a headless game holds them and never looks, tests/app/headless_shapes_test.cpp): a shape
// waits for its first reader and is then exactly what a fresh build gives.
TEST(ArtMeshes, AShapeIsMadeOnItsFirstReadIntoWhatAFreshBuildGives) {
    // Compares exactly, without tolerance, as both sides should come from the same calculation.
    // The vertex counts are compared first because std::equal is given no end for b and would read
    // past it if b were shorter.
    auto same = [](const Mesh& a, const Mesh& b) {
        return a.vertices.size() == b.vertices.size() && a.indices == b.indices && a.boundsMin == b.boundsMin &&
               a.boundsMax == b.boundsMax &&
               std::equal(a.vertices.begin(), a.vertices.end(), b.vertices.begin(), [](const Vertex& x, const Vertex& y) {
                   return x.position == y.position && x.normal == y.normal && x.uv == y.uv && x.color == y.color;
               });
    };
    for (const char* name : {"zombie3", "tree1", "gun", "outerTyreMesh06", "crate", "skyDome"}) {
        SCOPED_TRACE(name);
        auto m = mesh(name);
        auto fresh = makeMesh(name);
        ASSERT_TRUE(m && fresh);
        // The library's mesh is read through shape(), which makes it build; the fresh one is
        // compared by its own fields, so makeMesh must return them already filled.
        EXPECT_TRUE(same(m->shape(), *fresh));
        EXPECT_TRUE(m->shapeMade());
        EXPECT_EQ(m->name, name);
    }
    // A figure part: what the zombie's whole mesh is made of.
    const auto& parts = figure(5);
    const Mesh& head = parts[std::size_t(kHead)].mesh->shape();
    // The name carries the kind and the part, so a part that was built for another kind would show
    // here.
    EXPECT_EQ(head.name, "zombie5.head");
    EXPECT_GT(head.indices.size(), 30u);
}

// --- figures --------------------------------------------------------------------------------

TEST(ArtFigures, EveryKindHasAllPartsWithinBudget) {
    for (int kind = 0; kind < kZombieKinds; ++kind) {
        SCOPED_TRACE(kind);
        const auto& parts = figure(kind);
        // Stops the test on a wrong count, because the loop below indexes the parts up to
        // kFigurePartCount.
        ASSERT_EQ(parts.size(), std::size_t(kFigurePartCount));
        std::size_t total = 0;
        for (int p = 0; p < kFigurePartCount; ++p) {
            // Each parent stands before its children in the list, so a single forward pass can
            // place every part relative to a finished parent. For part 0 this means a negative
            // parent, that is, none.
            EXPECT_LT(parts[std::size_t(p)].parent, p);
            ASSERT_TRUE(parts[std::size_t(p)].mesh);
            EXPECT_EQ(meshFault(*parts[std::size_t(p)].mesh), "") << parts[std::size_t(p)].name;
            total += triangles(*parts[std::size_t(p)].mesh);
        }
        EXPECT_LE(total, 1500u);
        // The whole zombie's mesh has exactly as many triangles as its parts together, so a part
        // left out or added twice in one of them is noticed.
        EXPECT_EQ(triangles(*mesh("zombie" + std::to_string(kind))), total);
        // Compares addresses: a second request must return the same stored figure. Kinds below 0
        // or past the last one are answered with kind 0, as checked after the loop.
        EXPECT_EQ(&figure(kind), &figure(kind));
    }
    EXPECT_EQ(&figure(-1), &figure(0));
    EXPECT_EQ(&figure(kZombieKinds), &figure(0));
}

TEST(ArtFigures, AboutTwoUnitsTallAndTheHardKindsBigger) {
    // The start values lie beyond any real height, so the first figure of each group replaces
    // them.
    float tallestEasy = 0, shortestHard = 1e9f;
    for (int kind = 0; kind < kZombieKinds; ++kind) {
        auto m = mesh("zombie" + std::to_string(kind));
        float h = m->shape().boundsMax.y - m->shape().boundsMin.y;
        EXPECT_GT(h, 1.75f) << kind;
        EXPECT_LT(h, 2.6f) << kind;
        // Kinds 0 to 3 form the easy group and the rest the hard one; at the end even the shortest
        // hard kind must be taller than the tallest easy one.
        if (kind < 4) tallestEasy = std::max(tallestEasy, h);
        else shortestHard = std::min(shortestHard, h);
    }
    EXPECT_GT(shortestHard, tallestEasy);
}

// Gives the largest distance between matching matrix columns over all parts, so 0 means the same
// pose. A part moved by 0.1 and not turned changes only its last column and gives 0.1. The second
// list must be at least as long as the first.
float poseDifference(const std::vector<Mat4>& a, const std::vector<Mat4>& b) {
    float d = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 4; ++c) d = std::max(d, glm::length(a[i][c] - b[i][c]));
    return d;
}

TEST(ArtFigures, PosesMoveTheParts) {
    for (int kind = 0; kind < kZombieKinds; ++kind) {
        SCOPED_TRACE(kind);
        std::vector<Mat4> rest, walkA, walkB, idle, attack, promo, unknown;
        poseFigure(kind, "noAnimation", 0.0f, rest);
        poseFigure(kind, "isWalking", 0.1f, walkA);
        poseFigure(kind, "isWalking", 0.5f, walkB);
        poseFigure(kind, "isIdle", 0.3f, idle);
        poseFigure(kind, "isAttacking", 0.3f, attack);
        poseFigure(kind, "promoWalk", 0.3f, promo);
        poseFigure(kind, "dancing", 0.3f, unknown);
        ASSERT_EQ(walkA.size(), std::size_t(kFigurePartCount));
        EXPECT_GT(poseDifference(walkA, walkB), 0.05f);
        EXPECT_GT(poseDifference(attack, idle), 0.2f);
        EXPECT_GT(poseDifference(promo, rest), 0.05f);
        // A state the figure does not know gives exactly the rest pose, whatever the time.
        EXPECT_EQ(poseDifference(unknown, rest), 0.0f);
        std::vector<Mat4> later;
        // Without an animation the time must have no effect: 5 seconds later the pose is still the
        // same.
        poseFigure(kind, "noAnimation", 5.0f, later);
        EXPECT_EQ(poseDifference(later, rest), 0.0f);
        // Pure maths: the same state and time give the same pose.
        std::vector<Mat4> again;
        poseFigure(kind, "isWalking", 0.1f, again);
        EXPECT_EQ(poseDifference(again, walkA), 0.0f);
    }
}

TEST(ArtFigures, WalkingZombiesReachForwardAndKeepTheirFeetDown) {
    std::vector<Mat4> walk;
    for (float t : {0.0f, 0.3f, 0.7f, 1.1f}) {
        poseFigure(0, "isWalking", t, walk);
        // The hands (bottom of the lower arms) are ahead of the shoulders, along +z.
        for (int arm : {kLowerArmL, kLowerArmR}) {
            // A point 0.35 below the lower arm's own origin stands for the hand; w = 1 makes the
            // matrix move it as well as turn it.
            Vec3 hand = Vec3(walk[std::size_t(arm)] * Vec4{0, -0.35f, 0, 1});
            // Relies on the upper arm coming directly before the lower arm in the part numbering,
            // on both sides; reordering the parts would make this measure something else.
            Vec3 shoulder = Vec3(walk[std::size_t(arm - 1)] * Vec4{0, 0, 0, 1});
            EXPECT_GT(hand.z, shoulder.z + 0.3f) << t;
        }
        // The lower of the two feet stays near the ground.
        const auto& parts = figure(0);
        // Takes the minimum over both lower legs, as one foot may be lifted during a step; only
        // the lower one has to be within 0.12 of height 0.
        float lowest = 1e9f;
        for (int leg : {kLowerLegL, kLowerLegR})
            for (const Vertex& v : parts[std::size_t(leg)].mesh->shape().vertices)
                lowest = std::min(lowest, (walk[std::size_t(leg)] * Vec4{v.position, 1}).y);
        EXPECT_NEAR(lowest, 0.0f, 0.12f) << t;
    }
}

TEST(ArtFigures, NonFiniteTimeGivesAFinitePose) {
    std::vector<Mat4> pose;
    // NaN spreads through sums and sines, so a single unchecked use of the time would reach the
    // matrices and fail the check of all 16 entries.
    poseFigure(2, "isWalking", std::nanf(""), pose);
    for (const Mat4& m : pose)
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) ASSERT_TRUE(std::isfinite(m[c][r]));
}

}  // namespace
}  // namespace dr::art
