// The ground chain the roller drives: the first tile, the index windows by scene time, the
// second tile 450 units in, neighbours, the marker, and removal behind the roller.
#include "vehicle/run_fixture.hpp"

#include <set>
#include <string>

using namespace runtest;

namespace {

class GroundChain : public RunFixture {
protected:
    dr::GameObject& marker() const { return *roller().groundGeneratingMarker; }
    // Reads only the last character, so it holds for tile names ending in a single digit.
    static int indexOf(const dr::GameObject& tile) { return tile.name.back() - '0'; }
    // Drags the drum forward by teleporting it, `perStep` units every physics step.
    void drive(float toX, float perStep) {
        // The drum may end up to one `perStep` past `toX`. Tiles are counted after every step, so
        // a brief extra tile still shows in `maxTiles`.
        while (rollerPosition().x < toX) {
            const dr::Vec3 p = rollerPosition();
            placeRoller({p.x + perStep, p.y, p.z});
            steps(1);
            maxTiles = std::max(maxTiles, tiles().size());
        }
    }
    std::size_t maxTiles = 0;
};

TEST_F(GroundChain, TheFirstTileComesFromTheFirstMinutesTemplates) {
    std::set<int> seen;
    // Each seed starts a new run and gives one draw; thirty draws make it very unlikely that one
    // of three evenly drawn indices stays unseen.
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        engine->random.setSeed(seed);
        start();
        ASSERT_EQ(tiles().size(), 1u);
        seen.insert(indexOf(*tiles()[0]));
        EXPECT_EQ(tiles()[0]->transform.position(), (dr::Vec3{0, 0, -kTileWidth / 2}));  // its template's own place
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(marker().transform.position(), (rollerPosition() + dr::Vec3{1950, 0, 0}));
}

struct WindowCase {
    float sceneTime;
    std::set<int> indices;
};

class IndexWindows : public GroundChain, public testing::WithParamInterface<WindowCase> {};

// Each band includes its lower limit: 59.99 still draws from the first, 60 already from the
// second, and 150 from the third. The last band overlaps the earlier ones, so 2, 3 and 4 can come
// up again.
TEST_P(IndexWindows, DrawFromTheTimeBand) {
    const WindowCase c = GetParam();
    start();
    std::set<int> seen;
    for (int i = 0; i < 120; ++i) {
        roller().sceneTime = c.sceneTime;
        const dr::Vec3 p = rollerPosition();
        // The marker moves on with each new tile, so the drum is placed relative to it again on
        // every pass.
        placeRoller({marker().transform.position().x - 1500, p.y, p.z});  // exactly at the distance
        // Called directly instead of through a physics step, so the drum stays exactly where it
        // was placed and each pass makes one draw.
        roller().GeneratingGrounds();
        ASSERT_TRUE(roller().newGround);
        seen.insert(indexOf(*roller().newGround));
        // The new tile is removed before the next draw, so 120 passes do not pile up tiles.
        engine->destroy(roller().newGround.get());
        engine->frame(0);
    }
    EXPECT_EQ(seen, c.indices);
}

INSTANTIATE_TEST_SUITE_P(Chain, IndexWindows,
                         testing::Values(WindowCase{59.99f, {0, 1, 2}}, WindowCase{60, {3, 4}},
                                         WindowCase{149.99f, {3, 4}}, WindowCase{150, {2, 3, 4, 5, 6}}));

TEST_F(GroundChain, TheSecondTileComes450UnitsInAttachedToTheFirst) {
    start();
    // Without drive force the drum stays where the test puts it, which matters with placements
    // only 0.1 units apart.
    roller().forwardForce = 0;
    const float x0 = rollerPosition().x;
    dr::GameObject* first = tiles()[0];
    const dr::Vec3 p = rollerPosition();
    // The marker starts 1950 units ahead of the drum and a tile is due at 1500 or less. At 449.9
    // units in, 1500.1 remain and nothing happens; at 450 exactly 1500 remain and the second tile
    // comes.
    placeRoller({x0 + 449.9f, p.y, p.z});
    steps(1);
    ASSERT_EQ(tiles().size(), 1u);
    placeRoller({x0 + 450, p.y, p.z});
    steps(1);
    ASSERT_EQ(tiles().size(), 2u);
    dr::GameObject& second = *roller().newGround;
    EXPECT_EQ(second.transform.position(), (first->transform.position() + dr::Vec3{2000, 0, 0}));
    auto* a = first->getComponent<dr::Terrain>();
    auto* b = second.getComponent<dr::Terrain>();
    // The link must be set on both terrains: the first has the second on its right, the second has
    // the first on its left, and the other sides stay empty.
    EXPECT_EQ(a->rightNeighbor.get(), b);
    EXPECT_EQ(b->leftNeighbor.get(), a);
    EXPECT_FALSE(a->leftNeighbor || a->topNeighbor || a->bottomNeighbor);
    EXPECT_FALSE(b->rightNeighbor || b->topNeighbor || b->bottomNeighbor);
    EXPECT_TRUE(a->allowAutoConnect && b->allowAutoConnect);
    EXPECT_EQ(roller().prevousGround.get(), a);
    // The marker moved to the far end of the new tile; the old one is gone.
    EXPECT_EQ(marker().transform.position().x, first->transform.position().x + 4000);
    int markers = 0;
    // Counted by name over all objects, since the roller's own reference would not reveal a marker
    // left behind.
    for (auto& o : engine->objects())
        if (o->name == "GroundGeneratingReference") ++markers;
    EXPECT_EQ(markers, 1);
}

TEST_F(GroundChain, AtMostTwoTilesLiveAndLeftTilesAreRemoved) {
    start();
    roller().forwardForce = 0;
    drive(12000, 4);  // 200 units per second
    EXPECT_EQ(maxTiles, 2u);
    // Tiles now cover [10000, 12000) and maybe the next one; nothing behind is left.
    for (dr::GameObject* t : tiles()) EXPECT_GE(t->transform.position().x, 10000);
    // The destroyer keeps 2250 units behind the drum along the road, at a fixed height and on the
    // centre line: with the drum at 12000 it stands at 9750.
    EXPECT_EQ(engine->find("GroundDestroyer")->transform.position(),
              (dr::Vec3{rollerPosition().x - 2250, 0.5f, 0}));
}

TEST_F(GroundChain, AStandingDrumNeitherGeneratesNorRemoves) {
    start();
    roller().forwardForce = 0;
    dr::GameObject* first = tiles()[0];
    engine->seconds(10);
    ASSERT_EQ(tiles().size(), 1u);
    EXPECT_EQ(tiles()[0], first);
}

TEST_F(GroundChain, WithoutAGroundTileNothingIsGeneratedAndTheStepGoesOn) {
    start();
    engine->destroy(tiles()[0]);
    engine->frame(0);
    const dr::Vec3 p = rollerPosition();
    // At 1000 units from the marker a new tile is due in every step, so each of the three steps
    // meets the missing ground and logs once. The drum is also lifted by 50 units.
    placeRoller({marker().transform.position().x - 1000, p.y + 50, p.z});
    const float health = roller().health;
    steps(3);
    EXPECT_EQ(logCount("Prevous ground is null"), 3);
    EXPECT_TRUE(tiles().empty());
    EXPECT_LT(roller().health, health);  // the rest of the step still ran
}

}  // namespace
