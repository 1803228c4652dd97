// Rigid bodies: gravity, drag, forces, kinematic bodies, constraints, teleports, queries.
#include "physics/physics_fixture.hpp"
#include "platform/interpolation.hpp"

#include <cmath>

using namespace drtest;

namespace {

// Drives small scenes through a fixed number of physics steps and compares the bodies with values
// worked out by hand. A test builds its own engine, places boxes or balls, sets up the Rigidbody,
// steps, then reads velocity or position back, so no state passes between tests. Several run one
// step before setting a velocity or force, so that the body is already in the simulation. Expected
// values use kDt, which therefore has to equal the step length that steps() runs with.
constexpr float kDt = 0.02f;

// A ball floating free (no gravity, no drag) at the origin.
dr::Rigidbody& freeBall(dr::Engine& e, float mass = 2, float radius = 0.5f) {
    auto& o = ball(e, "Ball", {0, 10, 0}, radius);
    auto* rb = o.getComponent<dr::Rigidbody>();
    rb->mass = mass;
    // Gravity and both drags are off so that a test sees only the velocity it gives the ball
    // itself.
    rb->useGravity = false;
    rb->drag = 0;
    rb->angularDrag = 0;
    return *rb;
}

}  // namespace

TEST(Rigidbody, FallsUnderGravityAndRestsOnAStaticBox) {
    dr::Engine e;
    staticBox(e, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    auto& b = ball(e, "Ball", {0, 5, 0});
    // In these 10 steps the ball drops only about 0.22 units, far from the floor, so no contact
    // disturbs the speed of 1.962.
    steps(e, 10);
    // Free fall for 10 steps: v = g t (drag 0 by default).
    EXPECT_NEAR(b.getComponent<dr::Rigidbody>()->velocity().y, -9.81f * 10 * kDt, 0.05f);
    steps(e, 200);
    // The floor's top is at -0.5 + 0.5 = 0, so the ball's centre rests one radius above it.
    EXPECT_NEAR(b.transform.position().y, 0.5f, 0.02f);
    EXPECT_NEAR(glm::length(b.getComponent<dr::Rigidbody>()->velocity()), 0, 0.05f);
}

TEST(Rigidbody, DragDividesVelocityByOnePlusDragTimesStep) {
    for (float drag : {0.0f, 0.5f, 2.0f, 10.0f}) {
        dr::Engine e;
        auto& rb = freeBall(e);
        rb.drag = drag;
        rb.angularDrag = drag;
        steps(e, 1);
        rb.setVelocity({10, 0, 0});
        rb.setAngularVelocity({0, 4, 0});
        steps(e, 25);
        // Drag 10 divides by 1.2 in each step, so 25 steps leave about 0.0105 of the speed: 10
        // becomes 0.105. The tolerance is one percent of that, plus a small absolute part for
        // rounding.
        const float keep = std::pow(1 / (1 + drag * kDt), 25.0f);
        EXPECT_NEAR(rb.velocity().x, 10 * keep, 0.01f * 10 * keep + 1e-4f) << "drag " << drag;
        EXPECT_NEAR(rb.angularVelocity().y, 4 * keep, 0.01f * 4 * keep + 1e-4f) << "drag " << drag;
    }
}

TEST(Rigidbody, ForceModesChangeVelocityAsTheirUnitsSay) {
    struct Case {
        dr::ForceMode mode;
        float expected;  // velocity after one step from (4, 0, 0) on mass 2
    };
    // With 4 on mass 2 the results are 0.04, 0.08, 2 and 4: the first two scale with the step
    // length, and only Force and Impulse divide by the mass.
    const Case cases[] = {
        {dr::ForceMode::Force, 4.0f / 2 * kDt},
        {dr::ForceMode::Acceleration, 4.0f * kDt},
        {dr::ForceMode::Impulse, 4.0f / 2},
        {dr::ForceMode::VelocityChange, 4.0f},
    };
    for (const Case& c : cases) {
        dr::Engine e;
        auto& rb = freeBall(e, 2);
        steps(e, 1);
        rb.addForce({4, 0, 0}, c.mode);
        steps(e, 1);
        EXPECT_NEAR(rb.velocity().x, c.expected, 1e-4f) << int(c.mode);
        // Continuous forces last one step only.
        steps(e, 3);
        // A Force still acting through these three steps would have brought 0.04 up to 0.16.
        EXPECT_NEAR(rb.velocity().x, c.expected, 1e-4f) << int(c.mode);
    }
}

TEST(Rigidbody, TorqueTurnsAboutTheWorldAxis) {
    dr::Engine e;
    auto& rb = freeBall(e, 2, 0.5f);
    rb.transform().setRotation(dr::eulerDegrees(0, 0, 90));  // world axes, whatever the pose
    steps(e, 1);
    const float inertia = 0.4f * 2 * 0.25f;  // solid sphere
    rb.addTorque({0, 3, 0});
    steps(e, 1);
    // The inertia is 0.2, so a torque of 3 over one step gives 3 / 0.2 * 0.02 = 0.3.
    EXPECT_NEAR(rb.angularVelocity().y, 3 / inertia * kDt, 1e-3f);
    // With the ball turned 90 degrees about z, a torque taken in local axes would show up here, on
    // x.
    EXPECT_NEAR(rb.angularVelocity().x, 0, 1e-5f);
    rb.addTorque({0, 0, 1}, dr::ForceMode::VelocityChange);
    steps(e, 1);
    // VelocityChange skips the inertia; dividing by it would give 5 instead of 1.
    EXPECT_NEAR(rb.angularVelocity().z, 1, 1e-4f);
}

TEST(Rigidbody, GravityCanBeSwitchedOffAndOnWhilePlaying) {
    dr::Engine e;
    auto& o = ball(e, "Ball", {0, 10, 0});
    auto* rb = o.getComponent<dr::Rigidbody>();
    rb->useGravity = false;
    steps(e, 50);
    EXPECT_FLOAT_EQ(o.transform.position().y, 10);
    rb->useGravity = true;
    steps(e, 10);
    EXPECT_LT(o.transform.position().y, 9.9f);
    e.physics().setGravity({0, 0, 0});
    const float vy = rb->velocity().y;
    steps(e, 10);
    // useGravity is still on, so only the world's zero gravity keeps the speed from growing by
    // another 1.96.
    EXPECT_NEAR(rb->velocity().y, vy, 1e-4f);
}

TEST(Rigidbody, KinematicBodyIgnoresGravityAndForcesAndGoesWhereCodePutsIt) {
    dr::Engine e;
    auto& o = ball(e, "Kinematic", {0, 3, 0});
    auto* rb = o.getComponent<dr::Rigidbody>();
    rb->isKinematic = true;
    rb->addForce({1000, 0, 0}, dr::ForceMode::Impulse);
    steps(e, 20);
    EXPECT_EQ(o.transform.position(), Vec3(0, 3, 0));
    o.transform.setPosition({5, 3, 0});
    steps(e, 1);
    EXPECT_EQ(o.transform.position(), Vec3(5, 3, 0));
    // The jump of 5 units in one step must not be read as motion, which would be 250 units a
    // second.
    EXPECT_EQ(rb->velocity(), Vec3(0));
    // Switching to dynamic while playing lets it fall from where it is.
    rb->isKinematic = false;
    steps(e, 10);
    // An x that stays at 5 also shows that the impulse given while kinematic was not stored up for
    // later.
    EXPECT_NEAR(o.transform.position().x, 5, 1e-4f);
    EXPECT_LT(o.transform.position().y, 2.9f);
}

TEST(Rigidbody, FrozenAxesHoldAgainstGravityForcesAndContacts) {
    dr::Engine e;
    staticBox(e, "Ramp", {0, -0.5f, 0}, {20, 1, 20}).transform.setRotation(dr::eulerDegrees(0, 0, 20));
    auto& o = ball(e, "Ball", {0, 3, 0});
    auto* rb = o.getComponent<dr::Rigidbody>();
    // The floor tilts about z, so downhill is along x: this stops the sliding, and the frozen z
    // rotation stops the rolling.
    rb->constraints.freezePositionX = true;
    rb->constraints.freezePositionZ = true;
    rb->constraints.freezeRotationZ = true;
    rb->addForce({0, 0, 500}, dr::ForceMode::Impulse);
    steps(e, 150);
    // It falls onto the tilted floor but neither slides nor rolls down it.
    EXPECT_FLOAT_EQ(o.transform.position().x, 0);
    EXPECT_FLOAT_EQ(o.transform.position().z, 0);
    EXPECT_LT(o.transform.position().y, 2.5f);
    EXPECT_NEAR(rb->angularVelocity().z, 0, 1e-5f);
    // Code may still move a frozen axis.
    o.transform.setPosition({1, 3, 0});
    steps(e, 2);
    // The freeze holds the body at its new x and does not pull it back to 0.
    EXPECT_FLOAT_EQ(o.transform.position().x, 1);
}

TEST(Rigidbody, SettingThePositionMovesTheBodyAndKeepsItsVelocity) {
    dr::Engine e;
    auto& rb = freeBall(e);
    steps(e, 1);
    rb.setVelocity({5, 0, 0});
    steps(e, 10);
    const Vec3 p = rb.transform().position();
    EXPECT_NEAR(p.x, 5 * 10 * kDt, 1e-3f);
    // A lane change: the body jumps sideways between steps and rolls on at the same speed.
    rb.transform().setPosition(p + Vec3{0, 0, 4.5f});
    steps(e, 1);
    EXPECT_NEAR(rb.velocity().x, 5, 1e-4f);
    EXPECT_NEAR(rb.transform().position().z, 4.5f, 1e-4f);
    EXPECT_NEAR(rb.transform().position().x, p.x + 5 * kDt, 1e-3f);
}

TEST(Rigidbody, AnInactiveObjectLeavesTheSimulationAndComesBack) {
    dr::Engine e;
    auto& o = ball(e, "Ball", {0, 10, 0});
    steps(e, 1);
    EXPECT_EQ(e.physics().bodyCount(), 1);
    o.setActive(false);
    steps(e, 20);
    // The count is read after stepping, both here and once the object is active again.
    EXPECT_EQ(e.physics().bodyCount(), 0);
    const float y = o.transform.position().y;
    o.setActive(true);
    steps(e, 20);
    EXPECT_EQ(e.physics().bodyCount(), 1);
    EXPECT_LT(o.transform.position().y, y - 0.5f);
}

TEST(Rigidbody, ColliderSizeFollowsTheObjectScale) {
    dr::Engine e;
    auto& floor = staticBox(e, "Floor", {0, 0, 0}, {10, 1, 10});
    floor.transform.localScale = {1, 4, 1};  // top at y = 2
    auto& b = ball(e, "Ball", {0, 5, 0});
    b.transform.localScale = Vec3{2};  // radius 1
    steps(e, 200);
    // Floor top 2 plus ball radius 1; with both scales ignored the ball would rest at 1.
    EXPECT_NEAR(b.transform.position().y, 3, 0.03f);
}

TEST(Rigidbody, ContinuousCollisionStopsAFastBodyAtAThinWall) {
    dr::Engine e;
    staticBox(e, "Wall", {10, 0, 0}, {0.2f, 10, 10});
    auto& o = ball(e, "Shot", {0, 0, 0}, 0.1f);
    auto* rb = o.getComponent<dr::Rigidbody>();
    rb->useGravity = false;
    rb->continuousCollision = true;
    steps(e, 1);
    rb->setVelocity({400, 0, 0});  // 8 units a step, 40 times its size
    steps(e, 10);
    // The wall fills x from 9.9 to 10.1, but the ball would be at 0, 8, 16 after successive steps
    // and never overlap it, so only a swept test can stop it.
    EXPECT_LT(o.transform.position().x, 10);
}

TEST(Rigidbody, RaycastHitsSolidsAndOnlyOptionallyTriggers) {
    dr::Engine e;
    staticBox(e, "Trigger", {5, 0, 0}, {1, 1, 1}, true);
    staticBox(e, "Wall", {10, 0, 0}, {1, 4, 4});
    dr::RaycastHit hit;
    // The direction has length 2, yet the distance comes back as 9.5 world units: it is normalised
    // first. The trigger in front is passed over.
    ASSERT_TRUE(e.physics().raycast({0, 0, 0}, {2, 0, 0}, 100, hit));
    EXPECT_EQ(hit.collider->gameObject().name, "Wall");
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    EXPECT_NEAR(hit.point.x, 9.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-3f);
    ASSERT_TRUE(e.physics().raycast({0, 0, 0}, {1, 0, 0}, 100, hit, true));
    EXPECT_EQ(hit.collider->gameObject().name, "Trigger");
    // The wall's face at 9.5 lies beyond the reach of 9.
    EXPECT_FALSE(e.physics().raycast({0, 0, 0}, {1, 0, 0}, 9, hit));
    // A zero direction has no heading and counts as a miss.
    EXPECT_FALSE(e.physics().raycast({0, 0, 0}, {0, 0, 0}, 100, hit));
}

// What the physics step moves is drawn by the engine between the last two steps.
TEST(Rigidbody, ADrawnBodyLiesBetweenItsLastTwoSteps) {
    dr::Engine e;
    e.interpolation().setTracking(true);
    auto& rb = freeBall(e);
    steps(e, 1);
    rb.setVelocity({10, 0, 0});
    steps(e, 2);
    const dr::Interpolation& drawing = e.interpolation();
    Vec3 p = drawing.drawnPosition(rb.transform(), 0.5f);
    EXPECT_NEAR(p.x, rb.transform().position().x - 10 * kDt * 0.5f, 1e-4f);
    // A move by code after the step is kept in the drawn pose.
    rb.transform().setPosition(rb.transform().position() + Vec3{0, 0, 2});
    p = drawing.drawnPosition(rb.transform(), 0.5f);
    // The full 2 shows at once; blending the move like a step's motion would give 1.
    EXPECT_NEAR(p.z, 2, 1e-4f);
    auto& wall = staticBox(e, "Wall", {0, 0, 0}, {1, 1, 1});
    steps(e, 1);
    // The physics never moves a static box, so its drawn position equals its real one exactly.
    EXPECT_EQ(drawing.drawnPosition(wall.transform, 0.5f), wall.transform.position());
}
