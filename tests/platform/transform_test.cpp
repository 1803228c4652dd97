// World transforms and the active-in-hierarchy flag are remembered between reads: every
// change that can move a world pose or switch a branch must be seen by the next read.
#include "platform/engine.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace dr;

namespace {

// Checks that the child's world pose and active flag follow changes made to it or to objects above
// it. Both tests walk a table: each case gets a fresh Chain, reads the child, applies one change
// and reads the child again against the expected value. The first read must come before the
// change, or nothing would be remembered that could go stale. This helper compares two points to
// within 1e-4 on each axis and prints the case's name on failure.
void expectNear(Vec3 a, Vec3 b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// grandparent -> parent -> child, each one unit along x of the one above.
struct Chain {
    // Must stay the first member: the initialisers below run in declaration order and call it to
    // make their objects.
    Engine e;
    GameObject& grand = e.createObject("grand");
    GameObject& parent = e.createObject("parent");
    GameObject& child = e.createObject("child");
    GameObject& other = e.createObject("other");
    Chain() {
        parent.transform.setParent(&grand.transform, false);
        child.transform.setParent(&parent.transform, false);
        parent.transform.localPosition = {1, 0, 0};
        child.transform.localPosition = {1, 0, 0};
        other.transform.localPosition = {0, 0, 10};
    }
};

}  // namespace

TEST(TransformCache, EveryChangeUpTheChainMovesTheWorldPoseAtTheNextRead) {
    struct Case {
        const char* change;
        std::function<void(Chain&)> apply;
        // At rest the child stands at 1 + 1 = 2 along x. Scale 2 on the grandparent doubles that
        // to 4; a 90 degree turn about y carries +x to -z, giving -2 on z. Reparenting with false
        // keeps the local (1, 0, 0), hence (1, 0, 10) under other.
        Vec3 childWorld;
    } cases[] = {
        {"nothing", [](Chain&) {}, {2, 0, 0}},
        {"the child's own field", [](Chain& c) { c.child.transform.localPosition.x = 3; }, {4, 0, 0}},
        {"the parent's field", [](Chain& c) { c.parent.transform.localPosition = {0, 2, 0}; }, {1, 2, 0}},
        {"the grandparent's field", [](Chain& c) { c.grand.transform.localPosition = {0, 0, 5}; }, {2, 0, 5}},
        {"the grandparent's scale", [](Chain& c) { c.grand.transform.localScale = Vec3{2}; }, {4, 0, 0}},
        {"the grandparent's turn",
         [](Chain& c) { c.grand.transform.localRotation = eulerDegrees({0, 90, 0}); }, {0, 0, -2}},
        {"a new parent", [](Chain& c) { c.child.transform.setParent(&c.other.transform, false); }, {1, 0, 10}},
        {"no parent", [](Chain& c) { c.child.transform.setParent(nullptr, false); }, {1, 0, 0}},
        {"the parent set by world position", [](Chain& c) { c.parent.transform.setPosition({0, 7, 0}); }, {1, 7, 0}},
    };
    for (auto& k : cases) {
        Chain c;
        // Read first, so a stale remembered pose would show.
        (void)c.child.transform.position();
        (void)c.child.transform.worldMatrix();
        k.apply(c);
        // The position, the local origin taken to world space and the matrix's translation column
        // must agree; one could be stale while the others are right.
        expectNear(c.child.transform.position(), k.childWorld, k.change);
        expectNear(c.child.transform.transformPoint(Vec3{0}), k.childWorld, k.change);
        expectNear(Vec3(c.child.transform.worldMatrix()[3]), k.childWorld, k.change);
    }
}

TEST(TransformCache, ActiveInHierarchyFollowsEveryBranchSwitch) {
    struct Case {
        const char* change;
        std::function<void(Chain&)> apply;
        bool childActive;
    } cases[] = {
        {"nothing", [](Chain&) {}, true},
        {"the grandparent off", [](Chain& c) { c.grand.setActive(false); }, false},
        {"the grandparent off and on", [](Chain& c) {
             c.grand.setActive(false);
             (void)c.child.activeInHierarchy();
             // The read just before this has seen the child inactive, so switching on must replace
             // that remembered answer.
             c.grand.setActive(true);
         }, true},
        {"moved under an inactive object", [](Chain& c) {
             c.other.setActive(false);
             c.child.transform.setParent(&c.other.transform, false);
         }, false},
        {"moved out of an inactive branch", [](Chain& c) {
             c.parent.setActive(false);
             (void)c.child.activeInHierarchy();
             c.child.transform.setParent(nullptr, false);
         }, true},
    };
    for (auto& k : cases) {
        Chain c;
        EXPECT_TRUE(c.child.activeInHierarchy()) << k.change;
        k.apply(c);
        EXPECT_EQ(c.child.activeInHierarchy(), k.childActive) << k.change;
        // find passes over inactive objects, so it has to agree with the flag.
        EXPECT_EQ(c.e.find("child") != nullptr, k.childActive) << k.change;
    }
}
