// The score: forward distance plus awards, the displayed whole number, and the best score of
// the level, raised while the run goes and compared unrounded for the new-best marker.
#include "vehicle/run_fixture.hpp"

#include <string>

using namespace runtest;

namespace {

class ScoreTest : public RunFixture {
protected:
    // Puts the drum `d` units ahead of the start point and lets the HUD see it.
    void at(float d) {
        const dr::Vec3 p = rollerPosition();
        placeRoller({start0 + d, p.y, p.z});
        engine->frame(0);
    }
    void begin(const std::string& scene = "InfiniteRoll", float bestLV1 = 0, float bestLV2 = 0) {
        start(
            [&](PlayerData& d) {
                d.bestScoreValueLV1 = bestLV1;
                d.bestScoreValueLV2 = bestLV2;
            },
            scene);
        start0 = distance().transform().position().x;
    }
    float start0 = 0;
};

TEST_F(ScoreTest, TheStartPointIsTheDrumsPlaceAtStartUp) {
    begin();
    EXPECT_EQ(distance().transform().position(), rollerPosition());
}

TEST_F(ScoreTest, OnlyForwardProgressCountsAndTheShownScoreIsRounded) {
    begin();
    at(100.5f);
    EXPECT_FLOAT_EQ(distance().currentGameDistance, 100.5f);
    EXPECT_EQ(ui().currentGameScoreValue, 100);  // halves go to the even neighbour
    at(-30);
    EXPECT_EQ(distance().currentGameDistance, 0);
    EXPECT_EQ(ui().currentGameScoreValue, 0);
}

TEST_F(ScoreTest, AKillAddsTwentyAtOnceAndLightsTheDisplayForThreeQuartersOfASecond) {
    begin();
    at(10);
    distance().ScoreAddingFromOthers(20);
    engine->frame(0);
    EXPECT_EQ(ui().currentGameScoreValue, 30);
    dr::Animator& display = *engine->findComponent<dr::Animator>("CurrentGameScore");
    EXPECT_TRUE(display.getBool("Active"));
    EXPECT_FALSE(display.getBool("UnActive"));
    engine->seconds(0.5);
    distance().ScoreAddingFromOthers(20);  // a second award keeps it lit until the first ends
    engine->seconds(0.3);
    EXPECT_FALSE(display.getBool("Active"));
    EXPECT_TRUE(display.getBool("UnActive"));
    EXPECT_EQ(distance().scoreFromoOthers, 40);
}

struct BestCase {
    const char* scene;
    float lv1, lv2;  // the bests after reaching 250.25
};

class BestScores : public ScoreTest, public testing::WithParamInterface<BestCase> {};

TEST_P(BestScores, FollowTheRunningScoreOfTheLevelUnrounded) {
    begin(GetParam().scene, 100, 200);
    at(250.25f);
    EXPECT_EQ(data().bestScoreValueLV1, GetParam().lv1);
    EXPECT_EQ(data().bestScoreValueLV2, GetParam().lv2);
    at(120);  // falling back never lowers a best
    EXPECT_EQ(data().bestScoreValueLV1, GetParam().lv1);
    EXPECT_EQ(data().bestScoreValueLV2, GetParam().lv2);
}

INSTANTIATE_TEST_SUITE_P(Score, BestScores,
                         testing::Values(BestCase{"InfiniteRoll", 250.25f, 200}, BestCase{"InfiniteRoll01", 100, 250.25f},
                                         BestCase{"Promo", 100, 200}),
                         [](const testing::TestParamInfo<BestCase>& i) { return std::string(i.param.scene); });

struct NewBestCase {
    const char* scene;
    float forestBest, desertBest;  // the bests the run began with
    float reached;
    bool shown;
};

class NewBestMarker : public ScoreTest, public testing::WithParamInterface<NewBestCase> {};

TEST_P(NewBestMarker, ComparesTheShownScoreWithTheUnroundedBestOfTheLevel) {
    const NewBestCase c = GetParam();
    begin(c.scene, c.forestBest, c.desertBest);
    ASSERT_FALSE(ui().newText->activeSelf());
    at(c.reached);
    ui().DeadScreen("Dead");
    EXPECT_EQ(ui().newText->activeSelf(), c.shown);
}

// Each case has the old best on the side of the reached score where a wrong comparison
// would flip the marker: above it (no marker), below it (marker), the other level's best on
// the other side, and rounding that would cross the old best.
INSTANTIATE_TEST_SUITE_P(
    Score, NewBestMarker,
    testing::Values(NewBestCase{"InfiniteRoll", 100, 0, 60, false},        // well short of the best
                    NewBestCase{"InfiniteRoll", 100, 0, 140, true},        // well past it
                    NewBestCase{"InfiniteRoll", 100, 0, 100, false},       // level with it
                    NewBestCase{"InfiniteRoll", 100.3f, 0, 100.4f, false},  // past it unrounded, shows 100
                    NewBestCase{"InfiniteRoll", 99.6f, 0, 100, true},       // the best would round to 100
                    NewBestCase{"InfiniteRoll", 99, 0, 100.4f, true},
                    NewBestCase{"InfiniteRoll", 50, 300, 200, true},        // the desert's best is not the forest's
                    NewBestCase{"InfiniteRoll01", 50, 300, 200, false},     // nor the forest's the desert's
                    NewBestCase{"InfiniteRoll01", 300, 50, 200, true}));

TEST_F(ScoreTest, TheDesertRecordsItsOwnPreviousBest) {
    begin("InfiniteRoll01", 10, 20);
    EXPECT_EQ(ui().prevoiusBestScore, 20);
}

TEST_F(ScoreTest, WithoutPlayerDataTheScoreStillRunsAndTheLackIsLoggedOnce) {
    withPlayerData = false;
    start();
    start0 = distance().transform().position().x;
    at(42);
    engine->frames(10);
    EXPECT_EQ(logCount("playerData is null"), 1);
    EXPECT_GE(ui().currentGameScoreValue, 42);
    EXPECT_EQ(ui().currentGameScoreText->text, dr::formatGeneral(ui().currentGameScoreValue));
}

}  // namespace
