// The objects every scene brings: whatever scene the game starts in, one "PlayerData" with
// the music and one top bar survive, the save is read once, and later copies give way.
#include "menus/scene_fixture.hpp"
#include "menus/top_bar.hpp"
#include "platform/media.hpp"

#include <gtest/gtest.h>

#include <string>

using scenetest::SceneTest;

namespace {

class PersistentObjectsTest : public SceneTest, public testing::WithParamInterface<const char*> {
protected:
    int playingMusic() {
        int n = 0;
        for (auto* a : engine->allComponents<dr::AudioSource>())
            if (a->gameObject().name == "PlayerData" && a->isPlaying()) ++n;
        return n;
    }
};

TEST_P(PersistentObjectsTest, OneOfEachSurvivesAndTheSaveIsReadOnce) {
    writeSave([](PlayerData& p) {
        p.loginTimes = 4;
        p.totalCoinsValue = 321;
    });
    load(GetParam());
    PlayerData* first = &player();
    TopBar* bar = TopBar::Instance(*engine).get();
    ASSERT_TRUE(bar);
    EXPECT_EQ(first->loginTimes, 5);
    EXPECT_EQ(first->totalCoinsText->text, "321");

    for (const char* next : {"Garage", "MainMenu", "Garage"}) {
        SCOPED_TRACE(next);
        load(next);
        engine->frames(1);
        EXPECT_EQ(&player(), first);
        EXPECT_EQ(TopBar::Instance(*engine).get(), bar);
        EXPECT_EQ(engine->allComponents<PlayerData>().size(), 1u);
        EXPECT_EQ(engine->allComponents<TopBar>().size(), 1u);
        EXPECT_EQ(playingMusic(), 1);
        EXPECT_EQ(player().loginTimes, 5);
        // The balance label is the survivor's, on the surviving top bar.
        player().totalCoinsValue += 1;
        engine->frames(1);
        EXPECT_EQ(component<dr::Text>("TotalCoinsText").text, std::to_string(player().totalCoinsValue));
        EXPECT_FALSE(player().bestScoreTextObject->activeSelf());  // menus and garage hide it
    }
}

INSTANTIATE_TEST_SUITE_P(StartScenes, PersistentObjectsTest,
                         testing::Values("MainMenu", "Garage", "InfiniteRoll", "Promo"));

TEST_F(SceneTest, TheBestScoreDisplayShowsInRunsOnly) {
    writeSave([](PlayerData& p) { p.bestScoreValueLV1 = 12.5f; });
    load("InfiniteRoll");
    engine->frames(1);
    EXPECT_TRUE(player().bestScoreTextObject->activeSelf());
    EXPECT_EQ(player().bestScoreText->text, "12");
}

}  // namespace
