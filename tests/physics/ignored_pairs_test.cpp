// Colliders told to pass through each other: the gun's sights and the drum under them.
// Neither hears of the other by any way a contact can come (touching solids, a trigger's
// overlap, a sweep past it), while each goes on meeting everything else.
#include "physics/physics_fixture.hpp"

#include <functional>

using namespace drtest;

namespace {

using Phases = std::vector<std::string>;

// A body that floats where it is put, asleep until something wakes it.
dr::GameObject& floater(dr::Engine& e, const std::string& name, Vec3 position) {
    auto& o = ball(e, name, position, 0.5f);
    o.getComponent<dr::Rigidbody>()->useGravity = false;
    return o;
}

dr::Collider& colliderOf(dr::GameObject& o) { return *o.getComponent<dr::Collider>(); }

}  // namespace

// Each way two colliders can meet, with a third object beside the ignored one that still
// meets the first; `ignore` off shows that each case does meet without the ignore.
TEST(IgnoredPairs, AnIgnoredPairNeverMeetsWhileEachStillMeetsOthers) {
    struct Case {
        const char* name;
        // Makes the scene: the collider that ignores (`self`, with the log), the one it
        // ignores and the bystander, both named "Ignored" and "Other".
        std::function<dr::GameObject&(dr::Engine&)> build;
        std::function<void(dr::Engine&, dr::GameObject& self)> play;
        const char* heard;  // the hook `self` hears from both when nothing is ignored
        std::function<void(dr::Engine&, bool ignored)> check = {};
    };
    const Case cases[] = {
        {"a body falling onto a floor",
         [](dr::Engine& e) -> dr::GameObject& {
             ball(e, "Ignored", {0, 2, 0});
             ball(e, "Other", {3, 2, 0});
             return staticBox(e, "Floor", {0, -0.5f, 0}, {20, 1, 20});
         },
         [](dr::Engine& e, dr::GameObject&) { steps(e, 60); }, "enter "},
        // Too fast to be seen by overlaps, the bodies are stopped by their swept test.
        {"a fast body against a thin wall",
         [](dr::Engine& e) -> dr::GameObject& {
             for (auto [name, z] : {std::pair{"Ignored", 0.0f}, std::pair{"Other", 3.0f}}) {
                 auto& g = floater(e, name, {0, 0, z});
                 auto& rb = *g.getComponent<dr::Rigidbody>();
                 rb.continuousCollision = true;
                 rb.setVelocity({150, 0, 0});  // 3 units a step
             }
             return staticBox(e, "Wall", {10, 0, 0}, {0.2f, 4, 10});
         },
         [](dr::Engine& e, dr::GameObject&) { steps(e, 10); }, "enter ",
         [](dr::Engine& e, bool ignored) {
             EXPECT_LT(e.find("Other")->transform.position().x, 10);
             EXPECT_EQ(e.find("Ignored")->transform.position().x > 10, ignored);
         }},
        {"a body gliding through a trigger",
         [](dr::Engine& e) -> dr::GameObject& {
             for (auto [name, z] : {std::pair{"Ignored", 0.0f}, std::pair{"Other", 1.0f}}) {
                 auto& g = floater(e, name, {-3, 0, z});
                 g.getComponent<dr::SphereCollider>()->radius = 0.25f;
                 g.getComponent<dr::Rigidbody>()->setVelocity({5, 0, 0});
             }
             return staticBox(e, "Zone", {0, 0, 0}, {2, 2, 4}, true);
         },
         [](dr::Engine& e, dr::GameObject&) { steps(e, 100); }, "trigger-enter "},
        // Moved far in one step, the sights meet what lies on their way only by the sweep.
        {"a trigger swept past a drum in one step",
         [](dr::Engine& e) -> dr::GameObject& {
             drum(e, {10, 0, 0}).name = "Ignored";
             floater(e, "Other", {12, 0, 0});
             return staticBox(e, "Sights", {0, 0, 0}, {2, 2, 2}, true);
         },
         [](dr::Engine& e, dr::GameObject& self) {
             steps(e, 2);
             self.transform.setPosition({30, 0, 0});
             steps(e, 2);
         },
         "trigger-enter "},
        // A trigger over one body's two colliders: the one not ignored still meets it.
        {"a trigger over a body of two colliders",
         [](dr::Engine& e) -> dr::GameObject& {
             e.spawn("Truck", [](dr::GameObject& o) {
                 o.addComponent<dr::Rigidbody>().isKinematic = true;
                 for (float x : {0.0f, 1.5f}) {
                     auto& box = o.addComponent<dr::BoxCollider>();
                     box.size = {1, 1, 1};
                     box.center = {x, 0, 0};
                 }
             });
             return staticBox(e, "Zone", {0.75f, 0, 0}, {4, 2, 2}, true);
         },
         [](dr::Engine& e, dr::GameObject&) { steps(e, 5); }, "trigger-enter "},
    };
    for (const Case& c : cases) {
        for (bool ignore : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (ignore ? ", ignored" : ", not ignored"));
            dr::Engine e;
            dr::GameObject& self = c.build(e);
            auto& log = self.addComponent<ContactLog>();
            const bool truck = e.find("Truck") != nullptr;
            dr::GameObject& ignored = truck ? *e.find("Truck") : *e.find("Ignored");
            dr::Collider& partner = *ignored.getComponents<dr::Collider>().front();
            ContactLog* ignoredLog = truck ? nullptr : &ignored.addComponent<ContactLog>();
            if (ignore) e.physics().ignoreCollision(colliderOf(self), partner);
            EXPECT_EQ(e.physics().collisionIgnored(partner, colliderOf(self)), ignore);
            c.play(e, self);
            if (c.check) c.check(e, ignore);
            if (truck) {
                // One enter for each collider of the truck it meets.
                EXPECT_EQ(log.count(std::string(c.heard) + "Truck"), ignore ? 1 : 2);
                continue;
            }
            EXPECT_EQ(log.count(std::string(c.heard) + "Other"), 1);
            EXPECT_EQ(log.count(std::string(c.heard) + "Ignored"), ignore ? 0 : 1);
            if (ignore) {
                EXPECT_EQ(log.phases("Ignored"), Phases{});
                EXPECT_EQ(ignoredLog->phases(self.name), Phases{});
            }
        }
    }
    // The falling body that ignores the floor falls through it; the other lands.
    dr::Engine e;
    auto& floor = staticBox(e, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    auto& through = ball(e, "Ignored", {0, 2, 0});
    auto& lands = ball(e, "Other", {3, 2, 0});
    e.physics().ignoreCollision(colliderOf(floor), colliderOf(through));
    steps(e, 60);
    EXPECT_LT(through.transform.position().y, -2);
    EXPECT_NEAR(lands.transform.position().y, 0.5f, 0.05f);
}

// The ignore belongs to the two colliders, not to the Bullet objects made of them: it holds
// while the world rebuilds them, switches them off and on or takes their object out and back.
TEST(IgnoredPairs, TheIgnoreHoldsThroughRebuildsAndSwitchingOff) {
    struct Case {
        const char* name;
        std::function<void(dr::Engine&, dr::GameObject& sights, dr::GameObject& drum)> change;
    };
    const Case cases[] = {
        {"nothing", [](dr::Engine&, dr::GameObject&, dr::GameObject&) {}},
        {"the sights resized",
         [](dr::Engine&, dr::GameObject& s, dr::GameObject&) { s.getComponent<dr::BoxCollider>()->size = {3, 3, 3}; }},
        {"the drum made wider",
         [](dr::Engine&, dr::GameObject&, dr::GameObject& d) { d.getComponent<dr::CylinderCollider>()->height = 4; }},
        {"the drum's body made kinematic and back",
         [](dr::Engine& e, dr::GameObject&, dr::GameObject& d) {
             d.getComponent<dr::Rigidbody>()->isKinematic = true;
             steps(e, 1);
             d.getComponent<dr::Rigidbody>()->isKinematic = false;
         }},
        {"both deactivated and activated",
         [](dr::Engine& e, dr::GameObject& s, dr::GameObject& d) {
             s.setActive(false);
             d.setActive(false);
             steps(e, 2);
             s.setActive(true);
             d.setActive(true);
         }},
        {"both colliders switched off and on",
         [](dr::Engine& e, dr::GameObject& s, dr::GameObject& d) {
             colliderOf(s).enabled = false;
             colliderOf(d).enabled = false;
             steps(e, 2);
             colliderOf(s).enabled = true;
             colliderOf(d).enabled = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dr::Engine e;
        // The sights sit on the drum from the start, as the gun's do.
        auto& d = drum(e, {0, 0, 0});
        d.getComponent<dr::Rigidbody>()->useGravity = false;
        auto& sights = staticBox(e, "Sights", {1, 0, 0}, {2, 2, 2}, true);
        auto& log = sights.addComponent<ContactLog>();
        auto& drumLog = d.addComponent<ContactLog>();
        floater(e, "Zombie", {4, 0, 0});
        e.physics().ignoreCollision(colliderOf(sights), colliderOf(d));
        steps(e, 3);
        c.change(e, sights, d);
        steps(e, 3);
        // Swung round across the drum and on to the zombie, and back onto the drum.
        sights.transform.setPosition({-6, 0, 0});
        steps(e, 2);
        sights.transform.setPosition({4, 0, 0});
        steps(e, 2);
        sights.transform.setPosition({0, 0, 0});
        steps(e, 2);
        EXPECT_TRUE(e.physics().collisionIgnored(colliderOf(sights), colliderOf(d)));
        EXPECT_EQ(log.phases("Drum"), Phases{});
        EXPECT_EQ(drumLog.phases("Sights"), Phases{});
        EXPECT_EQ(log.count("trigger-enter Zombie"), 1);
        EXPECT_EQ(log.count("trigger-exit Zombie"), 1);
    }
}

// Ignored while touching, the pair ends with an exit on each side and stays quiet; let meet
// again, it begins again at once, even at rest.
TEST(IgnoredPairs, IgnoringATouchingPairEndsItAndLettingItMeetAgainBeginsIt) {
    struct Case {
        const char* name;
        bool trigger;  // a body at rest in a trigger, else a body resting on a floor
    };
    for (const Case& c : {Case{"a body in a trigger", true}, Case{"a body on a floor", false}}) {
        SCOPED_TRACE(c.name);
        dr::Engine e;
        auto& under = c.trigger ? staticBox(e, "Under", {0, 0, 0}, {4, 4, 4}, true)
                                : staticBox(e, "Under", {0, -0.5f, 0}, {20, 1, 20});
        auto& underLog = under.addComponent<ContactLog>();
        auto& b = c.trigger ? floater(e, "Ball", {0, 0, 0}) : ball(e, "Ball", {0, 0.5f, 0});
        auto& ballLog = b.addComponent<ContactLog>();
        const std::string hook = c.trigger ? "trigger-" : "";
        steps(e, 300);  // asleep by now
        ASSERT_EQ(underLog.count(hook + "enter Ball"), 1);
        ASSERT_EQ(underLog.count(hook + "exit Ball"), 0);
        e.physics().ignoreCollision(colliderOf(under), colliderOf(b));
        steps(e, 1);
        EXPECT_EQ(underLog.lines.back(), hook + "exit Ball");
        EXPECT_EQ(ballLog.lines.back(), hook + "exit Under");
        const std::size_t quiet = underLog.lines.size();
        steps(e, 20);
        EXPECT_EQ(underLog.lines.size(), quiet);
        // A body that rested on what it now ignores falls.
        if (!c.trigger) {
            EXPECT_LT(b.transform.position().y, 0);
            b.transform.setPosition({0, 0.5f, 0});
        }
        e.physics().ignoreCollision(colliderOf(b), colliderOf(under), false);
        EXPECT_FALSE(e.physics().collisionIgnored(colliderOf(under), colliderOf(b)));
        steps(e, 2);
        EXPECT_EQ(underLog.count(hook + "enter Ball"), 2);
        EXPECT_EQ(ballLog.count(hook + "enter Under"), 2);
    }
}

// A pair may be named before its objects are created (a scene being built), and a collider
// that goes takes its ignores with it: whatever comes after it meets its partner.
TEST(IgnoredPairs, APairNamedBeforeCreationHoldsAndADestroyedPartnerLeavesNothing) {
    dr::Engine e;
    dr::GameObject& sights = e.createObject("Sights");
    auto& volume = sights.addComponent<dr::BoxCollider>();
    volume.isTrigger = true;
    volume.size = {2, 2, 2};
    dr::GameObject& d = e.createObject("Drum");
    auto& cylinder = d.addComponent<dr::CylinderCollider>();
    e.physics().ignoreCollision(volume, cylinder);
    EXPECT_TRUE(e.physics().collisionIgnored(cylinder, volume));
    // One named with a collider that never comes: destroyed before it was created.
    dr::GameObject& never = e.createObject("Never");
    auto& neverBox = never.addComponent<dr::BoxCollider>();
    e.physics().ignoreCollision(volume, neverBox);
    e.destroy(never);
    e.finish(sights);
    e.finish(d);
    auto& log = sights.addComponent<ContactLog>();
    steps(e, 3);
    EXPECT_TRUE(e.physics().collisionIgnored(volume, cylinder));
    EXPECT_EQ(log.phases("Drum"), Phases{});

    // The drum goes; the boxes made after it (the allocator hands its memory on) meet the sights.
    e.destroy(d);
    steps(e, 1);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::string name = "Crate" + std::to_string(i);
        auto& crate = staticBox(e, name, {0, 0, 0}, {1, 1, 1});
        EXPECT_FALSE(e.physics().collisionIgnored(volume, colliderOf(crate)));
        steps(e, 2);
        EXPECT_EQ(log.count("trigger-enter " + name), 1);
    }
    // And the sights themselves going leave nothing in the world's hands.
    auto& zombie = floater(e, "Zombie", {10, 0, 0});
    e.physics().ignoreCollision(volume, colliderOf(zombie));
    e.destroy(sights);
    steps(e, 2);
    auto& next = staticBox(e, "Next", {10, 0, 0}, {2, 2, 2}, true);
    auto& nextLog = next.addComponent<ContactLog>();
    EXPECT_FALSE(e.physics().collisionIgnored(colliderOf(next), colliderOf(zombie)));
    steps(e, 2);
    EXPECT_EQ(nextLog.count("trigger-enter Zombie"), 1);
}

// A trigger limited to one tag: only objects with it hear of it and are heard, whether
// they meet by overlap or by a sweep, and whichever side carries the limit; a pair that
// began while the tags met ends with its exits when the tag goes.
TEST(IgnoredPairs, AColliderLimitedToATagMeetsOnlyObjectsWithIt) {
    struct Case {
        const char* name;
        bool limitOnZone;  // else on the bodies passing through
        bool swept;        // the zone jumps across them in one step, else they glide through
    };
    for (const Case& c : {Case{"the limit on the zone, bodies gliding", true, false},
                          Case{"the limit on the zone, swept across the bodies", true, true},
                          Case{"the limit on the bodies, gliding", false, false},
                          Case{"the limit on the bodies, swept across", false, true}}) {
        SCOPED_TRACE(c.name);
        dr::Engine e;
        auto& zone = staticBox(e, "Zone", {0, 0, 0}, {2, 2, 6}, true);
        auto& zoneLog = zone.addComponent<ContactLog>();
        std::vector<ContactLog*> logs;
        for (auto [name, z] : {std::pair{"Zombie", -1.5f}, std::pair{"Crate", 1.5f}}) {
            auto& b = floater(e, name, {c.swept ? 10.0f : -3.0f, 0, z});
            b.tag = std::string(name) == "Zombie" ? "Enemy" : "Untagged";
            b.getComponent<dr::SphereCollider>()->radius = 0.25f;
            if (!c.swept) b.getComponent<dr::Rigidbody>()->setVelocity({5, 0, 0});
            // Limited to zones (the crate to pits), or the zone to zombies.
            if (!c.limitOnZone) colliderOf(b).meetsOnlyTag = b.tag == "Enemy" ? "Zone" : "Pit";
            logs.push_back(&b.addComponent<ContactLog>());
        }
        if (c.limitOnZone)
            colliderOf(zone).meetsOnlyTag = "Enemy";
        else
            zone.tag = "Zone";
        if (c.swept) {
            steps(e, 2);
            zone.transform.setPosition({30, 0, 0});
        }
        steps(e, c.swept ? 3 : 100);
        const Phases met = c.swept ? Phases{"trigger-enter Zombie", "trigger-exit Zombie"}
                                   : Phases{"trigger-enter Zombie", "trigger-stay Zombie", "trigger-exit Zombie"};
        EXPECT_EQ(zoneLog.phases("Zombie"), met);
        EXPECT_EQ(zoneLog.phases("Crate"), Phases{});
        EXPECT_EQ(logs[0]->phases("Zone").size(), met.size());
        EXPECT_EQ(logs[1]->phases("Zone"), Phases{});
    }
    // The zombie dies inside the sights (its tag goes): no more stays, but it leaves them
    // with an exit on each side.
    dr::Engine e;
    auto& sights = staticBox(e, "Sights", {0, 0, 0}, {4, 4, 4}, true);
    colliderOf(sights).meetsOnlyTag = "Enemy";
    auto& sightsLog = sights.addComponent<ContactLog>();
    auto& zombie = floater(e, "Zombie", {-3, 0, 0});
    zombie.tag = "Enemy";
    auto& zombieLog = zombie.addComponent<ContactLog>();
    zombie.getComponent<dr::Rigidbody>()->setVelocity({2, 0, 0});
    steps(e, 30);
    ASSERT_EQ(sightsLog.lines.back(), "trigger-stay Zombie");
    zombie.tag = "Untagged";
    const std::size_t heard = sightsLog.lines.size();
    steps(e, 20);  // still inside
    EXPECT_EQ(sightsLog.lines.size(), heard);
    steps(e, 150);  // through and out the other side
    EXPECT_EQ(sightsLog.phases(), (Phases{"trigger-enter Zombie", "trigger-stay Zombie", "trigger-exit Zombie"}));
    EXPECT_EQ(sightsLog.lines.size(), heard + 1);
    EXPECT_EQ(zombieLog.lines.back(), "trigger-exit Sights");
}
