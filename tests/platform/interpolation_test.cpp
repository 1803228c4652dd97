// Drawing between physics steps: what the engine blends, what it leaves alone, and what a
// teleport, a follower and a child look like. Ticked by hand, headless.
#include "platform/engine.hpp"
#include "platform/interpolation.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace dr;

namespace {

constexpr double kStep = Time::kFixedDelta;

// Moves its object along +x by one unit and turns it 10 degrees about y every physics step;
// `onStep` may do more (a jump).
struct Mover : Component {
    bool moving = true;
    std::function<void(Mover&)> onStep;
    int steps = 0;
    void onPhysicsStep() override {
        ++steps;
        if (moving) {
            transform().localPosition.x += 1;
            transform().rotateLocal(Vec3{0, 1, 0}, 10);
        }
        if (onStep) onStep(*this);
    }
};

// Placed every frame 3 units behind `leader`'s true position.
struct Trailer : Component {
    Ref<GameObject> leader;
    void onFrame() override {
        if (leader) transform().setPosition(leader->transform.position() - Vec3{3, 0, 0});
    }
};

struct Blending : testing::Test {
    Engine e;
    GameObject* mover = nullptr;
    Mover* m = nullptr;
    void SetUp() override {
        e.interpolation().setTracking(true);
        mover = &e.spawn("mover", [&](GameObject& o) { m = &o.addComponent<Mover>(); });
    }
    float alpha() const { return e.physicsAlpha(); }
    Vec3 drawn(const GameObject& o) const { return e.interpolation().drawnPosition(o.transform, alpha()); }
    Quat drawnRotation(const GameObject& o) const {
        return glm::quat_cast(glm::mat3(e.interpolation().drawnMatrix(o.transform, alpha())));
    }
};

// 1 for the same rotation, less for any other.
float sameness(Quat a, Quat b) { return std::abs(glm::dot(glm::normalize(a), glm::normalize(b))); }

}  // namespace

// Whatever the frame rate, the drawing sits between the poses of the last two steps by the
// accumulator's share, while game logic sees where the steps put the object.
TEST_F(Blending, StepMovesAreDrawnBetweenTheLastTwoStepsAtAnyFrameRate) {
    for (double frame : {1.0 / 60, 1.0 / 144, 1.0 / 30, 1.0 / 50, 0.007}) {
        SCOPED_TRACE(frame);
        for (int i = 0; i < 40; ++i) {
            e.frame(frame);
            const float steps = float(m->steps);
            ASSERT_FLOAT_EQ(mover->transform.position().x, steps) << "the true pose is the last step's";
            if (m->steps == 0) continue;
            const float a = alpha();
            ASSERT_GE(a, 0.0f);
            ASSERT_LT(a, 1.0f);
            EXPECT_NEAR(drawn(*mover).x, steps - 1 + a, 1e-4f);
            const Quat turned = glm::angleAxis(glm::radians(10.0f * (steps - 1 + a)), Vec3{0, 1, 0});
            EXPECT_NEAR(sameness(drawnRotation(*mover), turned), 1.0f, 1e-5f);
        }
    }
}

// Moves made outside steps (frame code) show at once; an object that stood still in the
// last step is drawn where it is; without tracking, everything is drawn where it is.
TEST_F(Blending, OnlyTheLastStepsMoveIsBlended) {
    e.frames(7);
    mover->transform.localPosition.z = 4.5f;  // a lane change by frame code
    EXPECT_NEAR(drawn(*mover).z, 4.5f, 1e-6f);
    EXPECT_NEAR(drawn(*mover).x, float(m->steps) - 1 + alpha(), 1e-4f);

    m->moving = false;
    const int steps = m->steps;
    while (m->steps == steps) e.frame(1.0 / 60);
    EXPECT_EQ(drawn(*mover), mover->transform.position()) << "stood still in the last step";

    m->moving = true;
    e.frames(7);
    ASSERT_NE(drawn(*mover), mover->transform.position());
    e.interpolation().setTracking(false);
    EXPECT_EQ(drawn(*mover), mover->transform.position());
}

// A jump cut by its mover is drawn where it landed, not smeared along the way; the next
// step blends as before. An uncut jump is blended like any move (the engine guesses nothing).
TEST_F(Blending, ATeleportThatCutsIsNotSmeared) {
    for (bool cut : {true, false}) {
        SCOPED_TRACE(cut ? "cut" : "not cut");
        e.frames(10);
        bool jumped = false;
        m->onStep = [&](Mover& self) {
            self.transform().localPosition.x += 1000;
            if (cut) self.engine().interpolation().cut(self.gameObject());
            jumped = true;
            self.onStep = nullptr;
        };
        while (!jumped) e.frame(1.0 / 60);
        const Vec3 now = mover->transform.position();
        if (cut) {
            EXPECT_EQ(drawn(*mover), now);
        } else {
            EXPECT_NEAR(drawn(*mover).x, now.x - (1 - alpha()) * 1001, 1e-2f);
        }
        const int steps = m->steps;
        while (m->steps == steps) e.frame(1.0 / 60);
        EXPECT_NEAR(drawn(*mover).x, mover->transform.position().x - 1 + alpha(), 1e-3f) << "blends again";
    }
}

// Placed every frame from the mover's true pose, a follower that says so is drawn as far
// behind the drawn mover as it stands behind the true one; a child rides with its parent.
TEST_F(Blending, FollowersAndChildrenAreDrawnWithTheirLeader) {
    Trailer* said = nullptr;
    GameObject& follower = e.spawn("follower", [&](GameObject& o) { said = &o.addComponent<Trailer>(); });
    said->leader = mover;
    e.interpolation().drawWith(follower, *mover);
    GameObject& unsaid = e.spawn("unsaid", [&](GameObject& o) { o.addComponent<Trailer>().leader = mover; });
    GameObject& child = e.createObject("child");
    child.transform.setParent(&mover->transform, false);
    child.transform.localPosition = Vec3{0, 2, 0};
    e.finish(child);
    for (int i = 0; i < 12; ++i) {
        e.frame(1.0 / 60);
        const Vec3 lead = drawn(*mover);
        EXPECT_NEAR(glm::length(drawn(follower) - (lead - Vec3{3, 0, 0})), 0, 1e-4f);
        EXPECT_EQ(drawn(unsaid), unsaid.transform.position()) << "not told: drawn where it is";
        EXPECT_NEAR(glm::length(drawn(child) - (lead + Vec3{0, 2, 0})), 0, 1e-4f);
    }
    // The follower's record goes with it.
    e.destroy(mover);
    e.frames(2);
    EXPECT_EQ(drawn(follower), follower.transform.position());
}
