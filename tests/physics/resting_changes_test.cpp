// Changes that code makes to objects at rest, between two steps: the physics sees each of
// them at the next step, and sees it undone again when code sets the old value back a step
// later. Most objects in a run are at rest, and the step checks them against what it saw
// before, so a change that comes back to an old value must not be taken for no change.
#include "physics/physics_fixture.hpp"

#include <cmath>
#include <functional>

using namespace drtest;

namespace {

// A static post and a ball floating without gravity, both asleep by the time code changes them.
struct RestingScene {
    dr::Engine e;
    dr::GameObject& post = staticBox(e, "Post", {0, 0.5f, 0}, {1, 1, 1});
    dr::GameObject& ball = drtest::ball(e, "Ball", {10, 5, 0});
    dr::Rigidbody& rb = *ball.getComponent<dr::Rigidbody>();
    dr::BoxCollider& postBox = *post.getComponent<dr::BoxCollider>();
    dr::SphereCollider& ballSphere = *ball.getComponent<dr::SphereCollider>();

    RestingScene() {
        rb.mass = 2;
        rb.useGravity = false;
        rb.drag = 0;
        rb.angularDrag = 0;
        steps(e, 150);  // 3 s: the ball has fallen asleep
    }

    // The height of the first solid surface straight below (x, 20, 0), or -1 when there is none.
    float topAt(float x) {
        dr::RaycastHit hit;
        return e.physics().raycast({x, 20, 0}, {0, -1, 0}, 40, hit) ? hit.point.y : -1;
    }
};

}  // namespace

// Shapes: the post's top (a raycast from above) and the ball's.
TEST(RestingChanges, AShapeChangedAtRestIsSeenAndSoIsItsUndoing) {
    struct Case {
        const char* name;
        std::function<void(RestingScene&)> change, undo;
        float x;                  // where the raycast looks down
        float changedTop, top;    // the top after the change, and once it is undone
    };
    const Case cases[] = {
        {"post taller", [](RestingScene& s) { s.postBox.size = {1, 3, 1}; },
         [](RestingScene& s) { s.postBox.size = {1, 1, 1}; }, 0, 2, 1},
        {"post centre raised", [](RestingScene& s) { s.postBox.center = {0, 1, 0}; },
         [](RestingScene& s) { s.postBox.center = {0, 0, 0}; }, 0, 2, 1},
        {"post made a trigger", [](RestingScene& s) { s.postBox.isTrigger = true; },
         [](RestingScene& s) { s.postBox.isTrigger = false; }, 0, -1, 1},
        {"post switched off", [](RestingScene& s) { s.postBox.enabled = false; },
         [](RestingScene& s) { s.postBox.enabled = true; }, 0, -1, 1},
        {"post scaled up", [](RestingScene& s) { s.post.transform.localScale = {1, 3, 1}; },
         [](RestingScene& s) { s.post.transform.localScale = {1, 1, 1}; }, 0, 2, 1},
        {"post moved up", [](RestingScene& s) { s.post.transform.localPosition = {0, 1.5f, 0}; },
         [](RestingScene& s) { s.post.transform.localPosition = {0, 0.5f, 0}; }, 0, 2, 1},
        {"ball radius grown", [](RestingScene& s) { s.ballSphere.radius = 1; },
         [](RestingScene& s) { s.ballSphere.radius = 0.5f; }, 10, 6, 5.5f},
        {"ball centre raised", [](RestingScene& s) { s.ballSphere.center = {0, 1, 0}; },
         [](RestingScene& s) { s.ballSphere.center = {0, 0, 0}; }, 10, 6.5f, 5.5f},
    };
    for (const Case& c : cases) {
        // Undone right after the step that saw the change, or after a few quiet steps with it.
        for (int quiet : {0, 3}) {
            RestingScene s;
            ASSERT_NEAR(s.topAt(c.x), c.top, 1e-3f) << c.name;
            c.change(s);
            steps(s.e, 1);
            EXPECT_NEAR(s.topAt(c.x), c.changedTop, 1e-3f) << c.name;
            steps(s.e, quiet);
            c.undo(s);
            steps(s.e, 1);
            EXPECT_NEAR(s.topAt(c.x), c.top, 1e-3f) << c.name << ", undone after " << quiet << " quiet steps";
        }
    }
}

// Body settings: the floating ball is pushed after the change and watched for 10 steps.
TEST(RestingChanges, ABodySettingChangedAtRestIsSeenAndSoIsItsUndoing) {
    struct Case {
        const char* name;
        std::function<void(dr::Rigidbody&)> change, undo;
        // After an impulse of (8, 0, 0) and 10 steps: the velocity with the change, and with
        // it undone (mass 2, no drag, no gravity: (4, 0, 0)).
        Vec3 changed, unchanged = {4, 0, 0};
    };
    const Case cases[] = {
        {"heavier", [](dr::Rigidbody& rb) { rb.mass = 8; }, [](dr::Rigidbody& rb) { rb.mass = 2; }, {1, 0, 0}},
        {"drag", [](dr::Rigidbody& rb) { rb.drag = 10; }, [](dr::Rigidbody& rb) { rb.drag = 0; },
         {4 * 0.16150558f, 0, 0}},  // 4 / 1.2^10
        {"gravity on", [](dr::Rigidbody& rb) { rb.useGravity = true; }, [](dr::Rigidbody& rb) { rb.useGravity = false; },
         {4, -9.81f * 10 * 0.02f, 0}},
        {"x frozen", [](dr::Rigidbody& rb) { rb.constraints.freezePositionX = true; },
         [](dr::Rigidbody& rb) { rb.constraints.freezePositionX = false; }, {0, 0, 0}},
        {"kinematic", [](dr::Rigidbody& rb) { rb.isKinematic = true; }, [](dr::Rigidbody& rb) { rb.isKinematic = false; },
         {0, 0, 0}},  // a kinematic body reports no velocity and takes no impulse
    };
    for (const Case& c : cases) {
        // Kept; undone right after the step that saw it; undone after a few quiet steps with it.
        for (int quiet : {-1, 0, 3}) {
            RestingScene s;
            c.change(s.rb);
            steps(s.e, 1);
            if (quiet >= 0) {
                steps(s.e, quiet);
                c.undo(s.rb);
                steps(s.e, 1);
            }
            s.rb.addForce({8, 0, 0}, dr::ForceMode::Impulse);
            steps(s.e, 10);
            const Vec3 want = quiet >= 0 ? c.unchanged : c.changed;
            const Vec3 v = s.rb.velocity();
            EXPECT_NEAR(v.x, want.x, 2e-3f) << c.name << ", quiet steps before undoing: " << quiet;
            EXPECT_NEAR(v.y, want.y, 2e-3f) << c.name << ", quiet steps before undoing: " << quiet;
        }
    }
}

// The drag a body gets per step depends on the step's length: a body that has rested
// through steps of one length and is then stepped with another damps for the new one.
TEST(RestingChanges, AStepOfAnotherLengthDampsForItsOwnLength) {
    for (float dt : {0.02f, 0.04f}) {
        RestingScene s;
        s.rb.drag = 10;
        steps(s.e, 5);
        s.rb.addForce({8, 0, 0}, dr::ForceMode::Impulse);
        for (int i = 0; i < 5; ++i) s.e.physics().step(dt);
        EXPECT_NEAR(s.rb.velocity().x, 4 * std::pow(1 / (1 + 10 * dt), 5.0f), 2e-3f) << "step " << dt;
    }
}

// A collider added to an object at rest that already has one is checked like the first:
// its own changes are seen at the next step, however long it has rested with the object.
TEST(RestingChanges, ASecondColliderAddedAtRestIsWatchedLikeTheFirst) {
    struct Case {
        const char* name;
        std::function<dr::Collider&(RestingScene&)> add;
        std::function<void(dr::Collider&, bool grown)> grow;
        float x, top, grownTop;
    };
    const Case cases[] = {
        {"a second box on the post",
         [](RestingScene& s) -> dr::Collider& { return s.post.addComponent<dr::BoxCollider>(); },
         [](dr::Collider& c, bool grown) {
             static_cast<dr::BoxCollider&>(c).size = grown ? Vec3{1, 3, 1} : Vec3{1, 1, 1};
         },
         0, 1, 2},
        {"a second sphere on the ball",
         [](RestingScene& s) -> dr::Collider& { return s.ball.addComponent<dr::SphereCollider>(); },
         [](dr::Collider& c, bool grown) { static_cast<dr::SphereCollider&>(c).radius = grown ? 1 : 0.5f; }, 10,
         5.5f, 6},
    };
    for (const Case& c : cases) {
        for (int quiet : {0, 5}) {
            RestingScene s;
            dr::Collider& second = c.add(s);
            c.grow(second, false);
            steps(s.e, 1 + quiet);
            ASSERT_NEAR(s.topAt(c.x), c.top, 1e-3f) << c.name;
            c.grow(second, true);
            steps(s.e, 1);
            EXPECT_NEAR(s.topAt(c.x), c.grownTop, 1e-3f) << c.name << ", after " << quiet << " quiet steps";
            steps(s.e, quiet);
            c.grow(second, false);
            steps(s.e, 1);
            EXPECT_NEAR(s.topAt(c.x), c.top, 1e-3f) << c.name << ", shrunk after " << quiet << " quiet steps";
        }
    }
}

// The step passes over the colliders and settings of resting bodies while no watched value
// changed anywhere: each value it reads must count its changes, whatever the component.
TEST(RestingChanges, EveryValueTheStepReadsCountsItsChanges) {
    struct Case {
        const char* name;
        std::function<void(RestingScene&, bool changed)> set;
    };
    auto capsule = [](RestingScene& s) -> dr::CapsuleCollider& {
        auto* c = s.post.getComponent<dr::CapsuleCollider>();
        return c ? *c : s.post.addComponent<dr::CapsuleCollider>();
    };
    auto cylinder = [](RestingScene& s) -> dr::CylinderCollider& {
        auto* c = s.post.getComponent<dr::CylinderCollider>();
        return c ? *c : s.post.addComponent<dr::CylinderCollider>();
    };
    const Case cases[] = {
        {"box size", [](RestingScene& s, bool on) { s.postBox.size = on ? Vec3{1, 2, 1} : Vec3{1, 1, 1}; }},
        {"collider centre", [](RestingScene& s, bool on) { s.postBox.center = on ? Vec3{0, 1, 0} : Vec3{0}; }},
        {"collider friction", [](RestingScene& s, bool on) { s.postBox.friction = on ? 0.2f : -1; }},
        {"trigger", [](RestingScene& s, bool on) { s.postBox.isTrigger = on; }},
        {"switch", [](RestingScene& s, bool on) { s.postBox.enabled = !on; }},
        {"sphere radius", [](RestingScene& s, bool on) { s.ballSphere.radius = on ? 1 : 0.5f; }},
        {"capsule radius", [=](RestingScene& s, bool on) { capsule(s).radius = on ? 1 : 0.5f; }},
        {"capsule height", [=](RestingScene& s, bool on) { capsule(s).height = on ? 3 : 2; }},
        {"capsule axis", [=](RestingScene& s, bool on) { capsule(s).direction = on ? 0 : 1; }},
        {"cylinder radius", [=](RestingScene& s, bool on) { cylinder(s).radius = on ? 1 : 0.5f; }},
        {"cylinder height", [=](RestingScene& s, bool on) { cylinder(s).height = on ? 3 : 1; }},
        {"cylinder axis", [=](RestingScene& s, bool on) { cylinder(s).direction = on ? 0 : 2; }},
        {"mass", [](RestingScene& s, bool on) { s.rb.mass = on ? 3 : 2; }},
        {"drag", [](RestingScene& s, bool on) { s.rb.drag = on ? 1 : 0; }},
        {"angular drag", [](RestingScene& s, bool on) { s.rb.angularDrag = on ? 1 : 0; }},
        {"gravity", [](RestingScene& s, bool on) { s.rb.useGravity = on; }},
        {"kinematic", [](RestingScene& s, bool on) { s.rb.isKinematic = on; }},
        {"swept", [](RestingScene& s, bool on) { s.rb.continuousCollision = on; }},
        {"body friction", [](RestingScene& s, bool on) { s.rb.friction = on ? 0.1f : 0.6f; }},
        {"restitution", [](RestingScene& s, bool on) { s.rb.restitution = on ? 0.5f : 0; }},
        {"x frozen", [](RestingScene& s, bool on) { s.rb.constraints.freezePositionX = on; }},
        {"y frozen", [](RestingScene& s, bool on) { s.rb.constraints.freezePositionY = on; }},
        {"z frozen", [](RestingScene& s, bool on) { s.rb.constraints.freezePositionZ = on; }},
        {"x turn frozen", [](RestingScene& s, bool on) { s.rb.constraints.freezeRotationX = on; }},
        {"y turn frozen", [](RestingScene& s, bool on) { s.rb.constraints.freezeRotationY = on; }},
        {"z turn frozen", [](RestingScene& s, bool on) {
             // Two at once, as the game sets them: both count.
             s.rb.constraints.freezeRotationZ = s.rb.constraints.freezeRotationY = on;
         }},
        {"all frozen", [](RestingScene& s, bool on) {
             dr::Constraints c;
             c.freezePositionX = c.freezePositionY = c.freezePositionZ = on;
             s.rb.constraints = c;
         }},
    };
    RestingScene s;
    for (const Case& c : cases) {
        c.set(s, false);  // made (a capsule or cylinder), at its first value
        const std::uint64_t before = dr::physicsValueChanges.load();
        c.set(s, false);
        EXPECT_EQ(dr::physicsValueChanges.load(), before) << c.name << ": the same value again is no change";
        c.set(s, true);
        EXPECT_GT(dr::physicsValueChanges.load(), before) << c.name;
        const std::uint64_t changed = dr::physicsValueChanges.load();
        c.set(s, false);
        EXPECT_GT(dr::physicsValueChanges.load(), changed) << c.name << ", set back";
    }
    // A zero of the other sign is another value to the step's byte checks.
    const std::uint64_t before = dr::physicsValueChanges.load();
    s.postBox.center = Vec3{-0.0f, 0, 0};
    EXPECT_GT(dr::physicsValueChanges.load(), before);
}

// Each world keeps its own account of the changes it has seen: a change to one world's
// resting object is seen by that world even when another world stepped in between.
TEST(RestingChanges, AChangeIsSeenWhateverAnotherWorldSawOfIt) {
    RestingScene seen, other;
    ASSERT_NEAR(seen.topAt(0), 1, 1e-3f);
    seen.postBox.size = Vec3{1, 3, 1};
    steps(other.e, 1);
    steps(seen.e, 1);
    EXPECT_NEAR(seen.topAt(0), 2, 1e-3f);
    EXPECT_NEAR(other.topAt(0), 1, 1e-3f);
    // And the other way about: a world that stepped since sees a change made after that.
    other.postBox.center = Vec3{0, 1, 0};
    steps(seen.e, 2);
    steps(other.e, 1);
    EXPECT_NEAR(other.topAt(0), 2, 1e-3f);
}
