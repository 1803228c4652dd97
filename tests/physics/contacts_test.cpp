// Contact events: trigger and solid sequences, order, and what removal and switching off do.
#include "physics/physics_fixture.hpp"

#include <optional>

using namespace drtest;

namespace {

// A ball on a body without gravity, moving along +x.
dr::GameObject& glider(dr::Engine& e, const std::string& name, Vec3 start, float speed) {
    auto& o = ball(e, name, start, 0.25f);
    auto* rb = o.getComponent<dr::Rigidbody>();
    rb->useGravity = false;
    rb->setVelocity({speed, 0, 0});
    return o;
}

using Phases = std::vector<std::string>;

}  // namespace

TEST(Contacts, ABodyPassingThroughATriggerEntersStaysAndExitsOnBothSides) {
    dr::Engine e;
    auto& zone = staticBox(e, "Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto& zoneLog = zone.addComponent<ContactLog>();
    auto& g = glider(e, "Glider", {-3, 0, 0}, 5);
    auto& gLog = g.addComponent<ContactLog>();
    steps(e, 100);
    EXPECT_EQ(zoneLog.phases(), (Phases{"trigger-enter Glider", "trigger-stay Glider", "trigger-exit Glider"}));
    EXPECT_EQ(gLog.phases(), (Phases{"trigger-enter Zone", "trigger-stay Zone", "trigger-exit Zone"}));
    // 2.5 units of overlap at 0.1 a step, less the entering step.
    EXPECT_NEAR(zoneLog.count("trigger-stay Glider"), 24, 2);
}

TEST(Contacts, ABodyAtRestInsideATriggerStaysQuietlyUntilItMovesAgain) {
    dr::Engine e;
    auto& zone = staticBox(e, "Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto& zoneLog = zone.addComponent<ContactLog>();
    auto& g = glider(e, "Glider", {-1.5f, 0, 0}, 5);
    steps(e, 10);
    g.getComponent<dr::Rigidbody>()->setVelocity({0, 0, 0});
    steps(e, 300);  // long enough for the body to fall asleep
    EXPECT_EQ(zoneLog.phases(), (Phases{"trigger-enter Glider", "trigger-stay Glider"}));
    // Asleep, it is still inside (no exit) but sends no stays, like a sleeping body anywhere.
    const std::size_t quiet = zoneLog.lines.size();
    steps(e, 20);
    EXPECT_EQ(zoneLog.lines.size(), quiet);
    // Woken, it stays on without entering again, and leaves.
    g.getComponent<dr::Rigidbody>()->setVelocity({5, 0, 0});
    steps(e, 40);
    EXPECT_EQ(zoneLog.phases(), (Phases{"trigger-enter Glider", "trigger-stay Glider", "trigger-exit Glider"}));
    EXPECT_GT(zoneLog.lines.size(), quiet + 2);
}

TEST(Contacts, SolidContactsEnterStayAndExitWithPointsAndImpactVelocity) {
    dr::Engine e;
    auto& floor = staticBox(e, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    auto& floorLog = floor.addComponent<ContactLog>();
    auto& b = ball(e, "Ball", {0, 2, 0});
    auto& ballLog = b.addComponent<ContactLog>();
    int impacts = 0;
    Vec3 impactVelocity{0};
    ballLog.onEvent = [&](const std::string& hook, dr::Collider&) {
        if (hook != "enter") return;
        ++impacts;
        impactVelocity = ballLog.lastCollision.relativeVelocity;
    };
    steps(e, 100);
    EXPECT_EQ(ballLog.phases(), (Phases{"enter Floor", "stay Floor"}));
    EXPECT_EQ(floorLog.phases(), (Phases{"enter Ball", "stay Ball"}));
    EXPECT_EQ(impacts, 1);
    // About sqrt(2 g h) downwards after 1.5 units of fall, seen from the ball.
    EXPECT_NEAR(impactVelocity.y, -5.4f, 0.4f);
    const dr::Collision& c = ballLog.lastCollision;
    EXPECT_EQ(c.gameObject, &floor);
    EXPECT_EQ(c.tag(), "Untagged");
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_NEAR(c.contacts[0].normal.y, 1, 1e-3f);  // from the floor towards the ball
    EXPECT_NEAR(c.contacts[0].point.y, 0, 0.03f);
    EXPECT_NEAR(floorLog.lastCollision.contacts[0].normal.y, -1, 1e-3f);

    b.getComponent<dr::Rigidbody>()->setVelocity({0, 8, 0});
    steps(e, 10);
    EXPECT_EQ(ballLog.phases(), (Phases{"enter Floor", "stay Floor", "exit Floor"}));
    EXPECT_EQ(floorLog.phases().back(), "exit Ball");
}

TEST(Contacts, TriggersComeFirstThenSolidsInObjectOrder) {
    dr::Engine e;
    std::vector<std::string> all;
    auto& b = ball(e, "Ball", {0, 0.5f, 0});
    auto& log = b.addComponent<ContactLog>();
    log.onEvent = [&](const std::string& hook, dr::Collider& c) { all.push_back(hook + " " + c.gameObject().name); };
    staticBox(e, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    staticBox(e, "ZoneB", {0, 0.5f, 0}, {4, 4, 4}, true);
    staticBox(e, "ZoneA", {0, 0.5f, 0}, {3, 3, 3}, true);
    steps(e, 1);
    EXPECT_EQ(all, (Phases{"trigger-enter ZoneB", "trigger-enter ZoneA", "enter Floor"}));
}

// What happens to the other side when one side of a contact goes away.
TEST(Contacts, DestroyDisableAndDeactivateEndContactsWithExits) {
    enum class Way { Destroy, DisableCollider, Deactivate };
    for (Way way : {Way::Destroy, Way::DisableCollider, Way::Deactivate}) {
        dr::Engine e;
        auto& zone = staticBox(e, "Zone", {0, 0.5f, 0}, {4, 4, 4}, true);
        auto& zoneLog = zone.addComponent<ContactLog>();
        auto& floor = staticBox(e, "Floor", {0, -2.5f, 0}, {20, 1, 20});
        auto& floorLog = floor.addComponent<ContactLog>();
        auto& b = ball(e, "Ball", {0, -1.5f, 0});
        steps(e, 5);
        ASSERT_EQ(zoneLog.lines.back(), "trigger-stay Ball");
        ASSERT_EQ(floorLog.lines.back(), "stay Ball");
        switch (way) {
        case Way::Destroy: e.destroy(b); break;
        case Way::DisableCollider: b.getComponent<dr::Collider>()->enabled = false; break;
        case Way::Deactivate: b.setActive(false); break;
        }
        steps(e, 5);
        EXPECT_EQ(zoneLog.lines.back(), "trigger-exit Ball") << int(way);
        EXPECT_EQ(zoneLog.count("trigger-exit Ball"), 1) << int(way);
        EXPECT_EQ(floorLog.lines.back(), "exit Ball") << int(way);
        if (way == Way::Destroy) continue;
        // Back on: the contacts begin again.
        b.getComponent<dr::Collider>()->enabled = true;
        b.setActive(true);
        steps(e, 2);
        EXPECT_EQ(zoneLog.count("trigger-enter Ball"), 2) << int(way);
        EXPECT_EQ(zoneLog.lines.back(), "trigger-stay Ball") << int(way);
    }
}

TEST(Contacts, HandlersThatDestroyOrSwitchOffDuringDispatchStopLaterEvents) {
    dr::Engine e;
    // The coin switches its own collider off on the first touch; the mine destroys what
    // touches it. Both sit in the same spot, so both react in the same step.
    auto& coin = staticBox(e, "Coin", {0, 0, 0}, {1, 1, 1}, true);
    auto& coinLog = coin.addComponent<ContactLog>();
    coinLog.onEvent = [&](const std::string& hook, dr::Collider& other) {
        if (hook == "trigger-enter" && other.gameObject().name == "Glider") coin.getComponent<dr::Collider>()->enabled = false;
    };
    auto& mine = staticBox(e, "Mine", {0, 0, 0}, {1, 1, 1}, true);
    auto& mineLog = mine.addComponent<ContactLog>();
    mineLog.onEvent = [&](const std::string& hook, dr::Collider& other) {
        if (hook == "trigger-enter" && other.gameObject().name == "Glider") e.destroy(other.gameObject());
    };
    auto& g = glider(e, "Glider", {-2, 0, 0}, 10);
    std::vector<std::string> heardByGlider;  // outlives the glider
    g.addComponent<ContactLog>().onEvent = [&](const std::string& hook, dr::Collider& c) {
        heardByGlider.push_back(hook + " " + c.gameObject().name);
    };
    steps(e, 30);
    EXPECT_EQ(coinLog.phases("Glider"), (Phases{"trigger-enter Glider", "trigger-exit Glider"}));
    EXPECT_EQ(mineLog.phases("Glider"), (Phases{"trigger-enter Glider", "trigger-exit Glider"}));
    // The coin was off before the glider's turn came: the glider never hears of it. It hears
    // the mine (marked for removal, it is still alive in that step) and nothing after.
    EXPECT_EQ(heardByGlider, (Phases{"trigger-enter Mine"}));
}

TEST(Contacts, ATriggerMovedByCodeSeesTerrainAndLeavesItBehind) {
    // The ground destroyer: a static trigger dragged along at height 0.5 over the tiles.
    dr::Engine e;
    auto& tile = terrainTile(e, "Tile", {0, 0, -100}, {200, 50, 200}, {}, 33);
    auto& tileLog = tile.addComponent<ContactLog>();
    auto& destroyer = staticBox(e, "Destroyer", {-20, 0.5f, 0}, {1, 1, 40}, true);
    auto& log = destroyer.addComponent<ContactLog>();
    steps(e, 3);
    EXPECT_TRUE(log.lines.empty());
    destroyer.transform.setPosition({10, 0.5f, 0});
    steps(e, 1);
    EXPECT_EQ(log.phases(), (Phases{"trigger-enter Tile"}));
    EXPECT_EQ(tileLog.phases(), (Phases{"trigger-enter Destroyer"}));
    EXPECT_EQ(log.lines.back(), "trigger-enter Tile");
    destroyer.transform.setPosition({250, 0.5f, 0});
    steps(e, 1);
    EXPECT_EQ(log.phases(), (Phases{"trigger-enter Tile", "trigger-exit Tile"}));
}

TEST(Contacts, TriggersSeeKinematicAndDynamicBodiesAndOtherTriggers) {
    dr::Engine e;
    auto& volume = staticBox(e, "Detection", {0, 0, 0}, {10, 4, 10}, true);
    auto& log = volume.addComponent<ContactLog>();
    e.spawn(
        "KinematicZombie",
        [](dr::GameObject& o) {
            o.addComponent<dr::Rigidbody>().isKinematic = true;
            o.addComponent<dr::BoxCollider>().size = {1, 2, 1};
        },
        {2, 0, 0});
    e.spawn(
        "DynamicZombie",
        [](dr::GameObject& o) {
            o.addComponent<dr::Rigidbody>().useGravity = false;
            o.addComponent<dr::BoxCollider>().size = {1, 2, 1};
        },
        {-2, 0, 0});
    staticBox(e, "Coin", {0, 0, 2}, {0.5f, 0.5f, 0.5f}, true);
    staticBox(e, "Crate", {0, 0, -2}, {1, 1, 1});  // static solid: a trigger sees it too
    steps(e, 3);
    for (const char* name : {"KinematicZombie", "DynamicZombie", "Coin", "Crate"})
        EXPECT_EQ(log.count(std::string("trigger-enter ") + name), 1) << name;
    EXPECT_EQ(log.lines.back().rfind("trigger-stay", 0), 0u);
}

TEST(Contacts, KinematicAndStaticSolidsDoNotCollideWithEachOther) {
    dr::Engine e;
    auto& wall = staticBox(e, "Wall", {0, 0, 0}, {2, 2, 2});
    auto& log = wall.addComponent<ContactLog>();
    e.spawn(
        "Kinematic",
        [](dr::GameObject& o) {
            o.addComponent<dr::Rigidbody>().isKinematic = true;
            o.addComponent<dr::BoxCollider>();
        },
        {0.5f, 0, 0});
    steps(e, 5);
    EXPECT_TRUE(log.lines.empty());
}

TEST(Contacts, AnEngineShuttingDownCallsNoHandlers) {
    int calls = 0;
    {
        dr::Engine e;
        auto& zone = staticBox(e, "Zone", {0, 0, 0}, {4, 4, 4}, true);
        zone.addComponent<ContactLog>().onEvent = [&](const std::string&, dr::Collider&) { ++calls; };
        ball(e, "Ball", {0, 0, 0}).getComponent<dr::Rigidbody>()->useGravity = false;
        steps(e, 1);
        ASSERT_EQ(calls, 1);
    }
    EXPECT_EQ(calls, 1);
}

TEST(Contacts, CollidersOnChildObjectsFollowTheirParent) {
    dr::Engine e;
    auto& carrier = e.spawn("Carrier", {}, {0, 0, 0});
    auto& volume = staticBox(e, "Volume", {0, 0, 0}, {1, 1, 1}, true);
    volume.transform.setParent(&carrier.transform);
    volume.transform.localPosition = {0, 0, 2};
    auto& log = volume.addComponent<ContactLog>();
    staticBox(e, "Post", {20, 0, 2}, {1, 4, 1});
    steps(e, 2);
    EXPECT_TRUE(log.lines.empty());
    carrier.transform.setPosition({20, 0, 0});  // the child is now at (20, 0, 2)
    steps(e, 1);
    EXPECT_EQ(log.phases(), (std::vector<std::string>{"trigger-enter Post"}));
    carrier.transform.setRotation(dr::eulerDegrees(0, 180, 0));  // swings the child to z = -2
    steps(e, 1);
    EXPECT_EQ(log.phases().back(), "trigger-exit Post");
}

TEST(Contacts, AColliderRemovedBetweenStepAndDispatchIsNotReported) {
    dr::Engine e;
    auto& zone = staticBox(e, "Zone", {0, 0, 0}, {4, 4, 4}, true);
    auto& log = zone.addComponent<ContactLog>();
    auto& b = ball(e, "Ball", {0, 0, 0});
    b.getComponent<dr::Rigidbody>()->useGravity = false;
    steps(e, 2);
    ASSERT_EQ(log.lines.back(), "trigger-stay Ball");
    e.physics().step(0.02f);
    e.physics().removeCollider(*b.getComponent<dr::Collider>());
    e.physics().dispatchContacts();
    e.physics().step(0.02f);
    e.physics().dispatchContacts();
    EXPECT_EQ(log.phases(), (Phases{"trigger-enter Ball", "trigger-stay Ball"}));
    EXPECT_EQ(log.count("trigger-stay Ball"), 1);
}

// Pairs of sleeping bodies and untouched static colliders are not looked at again each
// step; whatever ends or wakes such a pair must still be heard, once.
TEST(Contacts, PairsAtRestEndOrWakeOnceWhateverDisturbsThem) {
    enum class Way { Destroy, DisableCollider, Deactivate, FloorMoved, FloorDisabled, Pushed, Teleported, CarrierMoved };
    struct Case {
        Way way;
        Phases floorAfter;  // what the floor hears of the ball after the disturbance
        // What the trigger around the ball hears of it (not asked where the ball's floor
        // goes away: whether it wakes then is Bullet's business, not the contacts').
        std::optional<Phases> zoneAfter;
    };
    const Case cases[] = {
        {Way::Destroy, {"exit Ball"}, Phases{"trigger-exit Ball"}},
        {Way::DisableCollider, {"exit Ball"}, Phases{"trigger-exit Ball"}},
        {Way::Deactivate, {"exit Ball"}, Phases{"trigger-exit Ball"}},
        {Way::FloorMoved, {"exit Ball"}, std::nullopt},
        {Way::FloorDisabled, {"exit Ball"}, std::nullopt},
        {Way::Pushed, {"stay Ball"}, Phases{"trigger-stay Ball"}},
        {Way::Teleported, {"stay Ball"}, Phases{"trigger-exit Ball"}},
        {Way::CarrierMoved, {"stay Ball"}, Phases{"trigger-exit Ball"}},
    };
    for (const Case& c : cases) {
        dr::Engine e;
        auto& floor = staticBox(e, "Floor", {0, -0.5f, 0}, {40, 1, 40});
        auto& floorLog = floor.addComponent<ContactLog>();
        auto& zone = staticBox(e, "Zone", {0, 0.5f, 0}, {3, 3, 3}, true);
        auto& zoneLog = zone.addComponent<ContactLog>();
        auto& b = ball(e, "Ball", {0, 0.5f, 0});
        // The ball rides on an empty carrier that stands still until the last case moves it.
        auto& carrier = e.spawn("Carrier", {}, {0, 0, 0});
        b.transform.setParent(&carrier.transform);
        steps(e, 300);  // long enough for the ball to fall asleep on the floor
        ASSERT_EQ(floorLog.phases("Ball"), (Phases{"enter Ball", "stay Ball"})) << int(c.way);
        ASSERT_EQ(zoneLog.phases("Ball"), (Phases{"trigger-enter Ball", "trigger-stay Ball"})) << int(c.way);
        const std::size_t floorQuiet = floorLog.lines.size(), zoneQuiet = zoneLog.lines.size();
        steps(e, 30);
        ASSERT_EQ(floorLog.lines.size(), floorQuiet) << int(c.way) << ": asleep, the pair sends nothing";
        ASSERT_EQ(zoneLog.lines.size(), zoneQuiet) << int(c.way);

        switch (c.way) {
        case Way::Destroy: e.destroy(b); break;
        case Way::DisableCollider: b.getComponent<dr::Collider>()->enabled = false; break;
        case Way::Deactivate: b.setActive(false); break;
        case Way::FloorMoved: floor.transform.setPosition({0, -0.5f, 100}); break;
        case Way::FloorDisabled: floor.getComponent<dr::Collider>()->enabled = false; break;
        case Way::Pushed: b.getComponent<dr::Rigidbody>()->setVelocity({0.5f, 0, 0}); break;
        case Way::Teleported: b.transform.setPosition({10, 0.5f, 0}); break;
        case Way::CarrierMoved: carrier.transform.setPosition({10, 0, 0}); break;
        }
        steps(e, 5);
        const std::vector<std::string> floorNew(floorLog.lines.begin() + std::ptrdiff_t(floorQuiet), floorLog.lines.end());
        const std::vector<std::string> zoneNew(zoneLog.lines.begin() + std::ptrdiff_t(zoneQuiet), zoneLog.lines.end());
        auto folded = [](const std::vector<std::string>& lines) {
            Phases out;
            for (auto& l : lines)
                if (l.ends_with(" Ball") && (out.empty() || out.back() != l)) out.push_back(l);
            return out;
        };
        EXPECT_EQ(folded(floorNew), c.floorAfter) << int(c.way);
        if (c.zoneAfter) {
            EXPECT_EQ(folded(zoneNew), *c.zoneAfter) << int(c.way);
        }
        if (c.way == Way::Teleported || c.way == Way::CarrierMoved) {
            // The sleeping body was moved where code put it: a ray finds it there.
            dr::RaycastHit hit;
            ASSERT_TRUE(e.physics().raycast({10, 5, 0}, {0, -1, 0}, 10, hit));
            EXPECT_EQ(&hit.collider->gameObject(), &b);
        }
    }
}

// A component is passed over only for the contact hooks its class leaves empty: one that
// listens to enters alone keeps hearing them, beside others that listen to everything.
TEST(Contacts, AComponentHearsTheHooksItHasWhileItsEmptyOnesArePassedOver) {
    struct EnterOnly : dr::Component {
        int enters = 0;
        void onCollisionEnter(const dr::Collision&) override { ++enters; }
    };
    dr::Engine e;
    staticBox(e, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    auto& b = ball(e, "Ball", {0, 0.6f, 0});
    auto& enterOnly = b.addComponent<EnterOnly>();
    auto& log = b.addComponent<ContactLog>();
    steps(e, 20);
    for (int bounce = 0; bounce < 2; ++bounce) {
        b.getComponent<dr::Rigidbody>()->setVelocity({0, 6, 0});
        steps(e, 80);
    }
    EXPECT_EQ(enterOnly.emptyContactHooks() & dr::Component::kCollisionEnterHook, 0);
    EXPECT_NE(enterOnly.emptyContactHooks() & dr::Component::kCollisionStayHook, 0);
    EXPECT_EQ(enterOnly.enters, log.count("enter Floor"));
    EXPECT_EQ(log.count("enter Floor"), 3);
    EXPECT_EQ(log.count("exit Floor"), 2);
    EXPECT_GT(log.count("stay Floor"), 20);
}

// A volume moved by code far in one step (the gun's sights swinging round, the side
// walls dragged along): what it met on the way enters, however it lies among things the
// volume already touched, and what it touched before enters no second time.
TEST(Contacts, AVolumeMovedFarMeetsWhatIsNewOnItsWayBesideWhatItAlreadyTouches) {
    struct Case {
        const char* name;
        bool solidVolume;  // a static solid sweeping past triggers, else a trigger
        bool oneBody;      // the touched box and the one ahead are two colliders of one body
        bool aheadFirst;   // the one ahead was made first
    };
    for (const Case& c : {Case{"trigger past triggers", false, false, false},
                          Case{"trigger past one body's colliders", false, true, false},
                          Case{"trigger past one body's colliders, made the other way", false, true, true},
                          Case{"solid past triggers", true, false, false}}) {
        SCOPED_TRACE(c.name);
        dr::Engine e;
        auto& volume = staticBox(e, "Volume", {0, 0, 0}, {2, 2, 2}, !c.solidVolume);
        auto& log = volume.addComponent<ContactLog>();
        std::string touched = "Cab", ahead = "Trailer";
        if (c.oneBody) {
            touched = ahead = "Truck";
            e.spawn("Truck", [&](dr::GameObject& o) {
                o.addComponent<dr::Rigidbody>().isKinematic = true;
                for (float x : c.aheadFirst ? std::vector<float>{10, 0} : std::vector<float>{0, 10}) {
                    auto& box = o.addComponent<dr::BoxCollider>();
                    box.size = {1, 1, 1};
                    box.center = {x, 0, 0};
                }
            });
        } else {
            staticBox(e, "Cab", {0, 0, 0}, {1, 1, 1}, true);
            staticBox(e, "Trailer", {10, 0, 0}, {1, 1, 1}, true);
        }
        // Enters and exits of either box, counted from the volume's side.
        auto count = [&](const char* hook) {
            return log.count(std::string(hook) + touched) + (c.oneBody ? 0 : log.count(std::string(hook) + ahead));
        };
        steps(e, 3);
        ASSERT_EQ(log.phases().front(), "trigger-enter " + touched);
        EXPECT_EQ(count("trigger-enter "), 1);
        // Across the one ahead to well past it: that one enters, the first is left.
        volume.transform.setPosition({20, 0, 0});
        steps(e, 1);
        EXPECT_EQ(count("trigger-enter "), 2);
        EXPECT_EQ(count("trigger-exit "), 1);
        EXPECT_EQ(log.count("trigger-enter " + ahead), c.oneBody ? 2 : 1);
        steps(e, 1);
        EXPECT_EQ(count("trigger-exit "), 2);
        // Back onto the first, past the other again: both enter once more.
        volume.transform.setPosition({0.5f, 0, 0});
        steps(e, 1);
        EXPECT_EQ(count("trigger-enter "), 4);
        EXPECT_EQ(count("trigger-exit "), 2);
    }
}
