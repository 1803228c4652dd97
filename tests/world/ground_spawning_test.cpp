// What a tile fills its lanes with, by difficulty class and run phase.
#include "world/ground.hpp"
#include "world/world_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace worldtest;

namespace {

constexpr float kTileX = 4000;

class GroundSpawning : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The digit in a name is the template's index, read back later as name[1] - '0', so a pool
        // can have at most ten entries. Tests that call SetUp() again append the same names once
        // more; entries 0 to 6 keep their meaning.
        for (int i = 0; i < 7; ++i) zombies.push_back(plainTemplate("Z" + std::to_string(i)));
        for (int i = 0; i < 6; ++i) obstacles.push_back(plainTemplate("O" + std::to_string(i)));
        for (int i = 0; i < 5; ++i) powerUps.push_back(plainTemplate("P" + std::to_string(i)));
    }

    // The fields are filled in while the object is being made, ahead of the tile's start-up in the
    // next frame. xs() and first() subtract kTileX, so their results are tile-local only for tiles
    // left at the default x0.
    Ground& makeTile(int groundID, float x0 = kTileX) {
        dr::GameObject& o = engine->spawn("Tile", [&](dr::GameObject& g) {
            g.tag = "Ground";
            g.addComponent<dr::Terrain>().terrainData = tileData();
            Ground& ground = g.addComponent<Ground>();
            ground.enemy = zombies;
            ground.obsticals = obstacles;
            ground.powerUps = powerUps;
            ground.crates = crate;
            ground.groundID = groundID;
        }, dr::Vec3{x0, 0, -kTileWidth / 2});
        return *o.getComponent<Ground>();
    }

    // Tile-local x of every object whose name starts with `prefix`.
    std::vector<float> xs(const std::string& prefix) const {
        std::vector<float> out;
        for (auto* o : named(prefix)) out.push_back(o->transform.position().x - kTileX);
        return out;
    }

    float first(const std::string& prefix) const {
        auto v = xs(prefix);
        // -1 means that nothing with this prefix exists, which no expected offset can equal, since
        // those are all positive.
        return v.empty() ? -1.0f : v.front();
    }

    std::vector<dr::TemplateRef> zombies, obstacles, powerUps;
    dr::TemplateRef crate = plainTemplate("Crate");
};

struct Range {
    int lo, hi;
};
// Both ends of each range are allowed. startPhase selects a run time of 0 or 100 for the roller,
// well to either side of the change at about 7.
struct CountCase {
    const char* name;
    int groundID;
    bool startPhase;
    Range zombies, obstacles, powerUps, crateColumns;
};

// Bare tiles: single crates, counted as columns of one.
const CountCase kCountCases[] = {
    {"bare start", -1, true, {0, 0}, {0, 0}, {0, 0}, {19, 26}},
    {"bare", -1, false, {0, 0}, {0, 0}, {0, 0}, {19, 26}},
    {"easy start", 1, true, {16, 19}, {18, 22}, {3, 4}, {17, 24}},
    {"easy", 2, false, {17, 20}, {20, 25}, {4, 5}, {20, 28}},
    {"medium start", 3, true, {17, 21}, {22, 29}, {3, 4}, {17, 24}},
    {"medium", 4, false, {18, 22}, {25, 33}, {4, 5}, {20, 28}},
    {"hard start", 5, true, {19, 23}, {30, 44}, {3, 4}, {17, 24}},
    {"hard", 6, false, {20, 25}, {33, 49}, {4, 5}, {20, 28}},
};

void expectIn(int value, Range r, const char* what) {
    EXPECT_GE(value, r.lo) << what;
    EXPECT_LE(value, r.hi) << what;
}

TEST_F(GroundSpawning, ContentCountsPerTileStayWithinTheirBounds) {
    for (const CountCase& c : kCountCases) {
        std::set<int> zombieKinds, obstacleKinds;
        for (std::uint64_t seed = 1; seed <= 25; ++seed) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            // Each seed gets its own world, so the counts below belong to one tile. The two sets
            // of kinds live outside this loop and collect over all 25 seeds.
            SetUp();
            standInRoller(dr::Vec3{0}, c.startPhase ? 0.0f : 100.0f);
            engine->random.setSeed(seed);
            makeTile(c.groundID);
            runSequencesOut();

            expectIn(int(named("Z").size()), c.zombies, "zombies");
            expectIn(int(named("O").size()), c.obstacles, "obstacles");
            expectIn(int(named("P").size()), c.powerUps, "power-ups");
            std::map<float, std::vector<float>> columns;  // x -> crate heights
            // Crates of one stack share exactly the same x, which makes a float usable as the key
            // here.
            for (auto* o : named("Crate")) columns[o->transform.position().x].push_back(o->transform.position().y);
            expectIn(int(columns.size()), c.crateColumns, "crate columns");

            for (auto& [x, heights] : columns) {
                std::sort(heights.begin(), heights.end());
                if (c.groundID < 0) {
                    ASSERT_EQ(heights, std::vector<float>{2.0f});
                } else {
                    ASSERT_GE(heights.size(), 1u);
                    ASSERT_LE(heights.size(), 5u);
                    // A stack of three must stand at 1.2, 2.3 and 3.4. The height is summed up
                    // step by step because the comparison is exact, and a product could differ in
                    // the last bit.
                    float offset = 1.2f;
                    for (float y : heights) {
                        ASSERT_EQ(y, offset);
                        offset += 1.1f;
                    }
                }
            }
            for (const char* prefix : {"Z", "O", "P", "Crate"})
                for (float x : xs(prefix)) ASSERT_LT(x, 1980.0f) << prefix;
            for (auto* o : named("Z")) {
                zombieKinds.insert(o->name[1] - '0');
                ASSERT_EQ(o->transform.position().y, 2.0f);
            }
            for (auto* o : named("O")) {
                obstacleKinds.insert(o->name[1] - '0');
                ASSERT_EQ(o->transform.position().y, 0.5f);
            }
            for (auto* o : named("P")) ASSERT_EQ(o->transform.position().y, 0.6f);
        }
        // Which templates a class draws from.
        const int maxZombie = c.groundID < 0 ? -1 : c.groundID <= 2 ? 3 : 6;
        const int maxObstacle = c.groundID < 0 ? -1 : c.groundID <= 2 ? 2 : c.groundID <= 4 ? 4 : 5;
        // Only the highest index is compared: for groundID 2, Z3 must turn up at least once in the
        // 25 seeds and Z4 to Z6 never. -1 stands for no objects at all, as on bare tiles.
        EXPECT_EQ(zombieKinds.empty() ? -1 : *zombieKinds.rbegin(), maxZombie) << c.name;
        EXPECT_EQ(obstacleKinds.empty() ? -1 : *obstacleKinds.rbegin(), maxObstacle) << c.name;
    }
}

// The tile acts at its start-up, not the instant it is made: a tile made during a physics
// step starts its four spawners before the next step or frame update.
TEST_F(GroundSpawning, StartUpFindsTheRollerAndTheTerrainAndStartsTheSpawners) {
    MainRoller& roller = standInRoller();
    Ground& g = makeTile(3);
    EXPECT_FALSE(g.mainRollerScript);
    EXPECT_EQ(engine->scheduler().running(), 0u);
    // A frame of zero length runs the start-up but lets no time pass, so all four spawners are
    // caught still running.
    engine->frame(0);
    EXPECT_EQ(engine->scheduler().running(), 4u);
    EXPECT_EQ(g.mainRollerScript.get(), &roller);
    EXPECT_EQ(g.mainRoller.get(), &roller.gameObject());
    EXPECT_EQ(g.groundTerrain.get(), g.gameObject().getComponent<dr::Terrain>());
    runSequencesOut();
    // The tile remembers the zombie template it drew last.
    dr::GameObject* last = named("Z").back();
    EXPECT_EQ(g.enemyID, last->name[1] - '0');
}

// Start-phase waits run in real time, so they finish while the game is frozen at the
// start; the others wait in game time and do not.
TEST_F(GroundSpawning, StartPhaseWaitsAreRealTimeAndTheOthersGameTime) {
    standInRoller(dr::Vec3{0}, 0);
    engine->time.setTimeScale(0);
    makeTile(1);
    engine->seconds(0.3);
    EXPECT_EQ(first("Z"), 160);
    EXPECT_EQ(first("O"), 250);
    EXPECT_EQ(first("P"), 700);
    EXPECT_EQ(first("Crate"), 300);

    SetUp();
    standInRoller(dr::Vec3{0}, 100);
    engine->time.setTimeScale(0);
    makeTile(1);
    // Thirty real seconds pass here but no game time, so not even the shortest wait may end.
    engine->seconds(30);
    EXPECT_TRUE(named("Z").empty() && named("O").empty() && named("P").empty() && named("Crate").empty());
    engine->time.setTimeScale(1);
    engine->seconds(0.3);  // only the power-ups' 0.2 s has passed
    EXPECT_EQ(first("P"), 100);
    EXPECT_TRUE(named("Z").empty());
}

// A tile made at run time 6.9 waits in real time, then finds the start phase over.
TEST_F(GroundSpawning, StartPhaseEndingDuringTheFirstWaitUsesTheNormalOffsets) {
    MainRoller& roller = standInRoller(dr::Vec3{0}, 6.9f);
    engine->time.setTimeScale(0);
    makeTile(0);
    engine->frame(0);  // its start-up
    // This must fall between the start-up and the end of the first wait. The kind of wait was
    // settled at 6.9, so it ends despite the frozen game, while the offsets are chosen afterwards,
    // at 7.05.
    roller.sceneTime = 7.05f;
    engine->seconds(0.3);
    EXPECT_EQ(first("Z"), 50);
    EXPECT_EQ(first("O"), 20);
    EXPECT_EQ(first("P"), 100);
    EXPECT_EQ(first("Crate"), 70);
}

TEST_F(GroundSpawning, PromoTilesGetObstaclesOnTheOuterLanesOnly) {
    engine->setBuildList({{"Promo", [](dr::Engine&) {}}});
    engine->loadSceneNow("Promo");
    std::map<float, int> lanes;
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        engine->random.setSeed(seed);
        standInRoller(dr::Vec3{0}, 100);
        makeTile(5);
        runSequencesOut();
        for (auto* o : named("O")) ++lanes[o->transform.position().z];
        EXPECT_TRUE(named("Crate").empty());
        EXPECT_TRUE(named("P").empty());
        EXPECT_FALSE(named("Z").empty());
        // Reloading clears the objects of this seed; otherwise the next pass would count them into
        // the lanes again.
        engine->loadSceneNow("Promo");
    }
    // Two entries mean that the middle lane stayed empty. The check has to precede the lookups
    // below, since operator[] adds a missing lane with a count of 0. The left-to-right split is
    // expected near two to one.
    ASSERT_EQ(lanes.size(), 2u);
    const double ratio = double(lanes[4.5f]) / double(lanes[-4.5f]);
    EXPECT_GT(ratio, 1.6);
    EXPECT_LT(ratio, 2.5);
}

TEST_F(GroundSpawning, ContentSitsOnTheShapedTerrain) {
    standInRoller(dr::Vec3{0}, 100);
    engine->random.setSeed(3);
    // The tile is built by hand because makeTile() takes the terrain data with its default height.
    dr::GameObject& o = engine->spawn("Tile", [&](dr::GameObject& g) {
        g.tag = "Ground";
        g.addComponent<dr::Terrain>().terrainData = tileData(0.25f);  // 15 units up everywhere
        Ground& ground = g.addComponent<Ground>();
        ground.enemy = zombies;
        ground.obsticals = obstacles;
        ground.powerUps = powerUps;
        ground.crates = crate;
        ground.groundID = 0;
    }, dr::Vec3{kTileX, 0, -kTileWidth / 2});
    (void)o;
    runSequencesOut();
    // The usual heights above the ground are added to the 15 units of terrain: 2 for zombies gives
    // 17, and 0.6 for power-ups gives 15.6.
    for (auto* z : named("Z")) ASSERT_FLOAT_EQ(z->transform.position().y, 17.0f);
    for (auto* p : named("P")) ASSERT_FLOAT_EQ(p->transform.position().y, 15.6f);
}

TEST_F(GroundSpawning, DestroyedTileStopsSpawningAndKeepsWhatItMade) {
    standInRoller(dr::Vec3{0}, 0);
    Ground& g = makeTile(6);
    engine->seconds(0.3);
    const std::size_t made = named("O").size();
    ASSERT_GE(made, 1u);
    // The tile goes together with its Ground component, so g must not be used after this call.
    engine->destroy(g.gameObject());
    engine->seconds(2);
    EXPECT_EQ(named("O").size(), made + 1);  // the frame of the removal still places one
    EXPECT_EQ(engine->scheduler().running(), 0u);
}

}  // namespace
