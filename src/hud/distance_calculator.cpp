/*
 * Turns the roller's position into the run's score each frame and passes it to the HUD and the
 * player data. onStart() moves this object to the roller, and that position is the zero mark from
 * then on. Awards collect in one sum, which the next onFrame() adds to the distance. A best is
 * raised in memory only; saving is left to others.
 */
#include "hud/distance_calculator.hpp"

#include "core/player_data.hpp"
#include "hud/ui_manager.hpp"

namespace {

constexpr double kAwardShown = 0.75;  // game seconds the score display stays lit after an award

}  // namespace

void DistanceCalculator::onStart() {
    // 1. The start point.
    if (mainRoller) transform().setPosition(mainRoller->transform.position());
    // 2.
    playerSaveData = engine().findComponent<PlayerData>("PlayerData");
    if (!playerSaveData) engine().log.info("playerData is null");
}

void DistanceCalculator::onFrame() {
    // 1. Only progress along +x counts.
    if (mainRoller) {
        // Measured afresh each frame, so rolling back lowers the score: from a start at x = 10, x
        // = 35 gives 25 and x = 8 gives 0.
        const float d = mainRoller->transform.position().x - transform().position().x;
        currentGameDistance = d > 0 ? d : 0;
    }
    // 2, 3.
    currentGameScoreValue = currentGameDistance + scoreFromoOthers;
    if (uiManager) uiManager->currentGameScoreValue = float(dr::roundHalfEven(currentGameScoreValue));
    // 4. The stored best is the unrounded score.
    if (!playerSaveData) return;
    const std::string& scene = engine().activeSceneName();
    if (scene == "InfiniteRoll") {
        if (currentGameScoreValue > playerSaveData->bestScoreValueLV1) playerSaveData->bestScoreValueLV1 = currentGameScoreValue;
    } else if (scene == "InfiniteRoll01") {
        if (currentGameScoreValue > playerSaveData->bestScoreValueLV2) playerSaveData->bestScoreValueLV2 = currentGameScoreValue;
    }
}

void DistanceCalculator::ScoreAddingFromOthers(float scoreAddition) {
    // Looked up at each award; if the object is not found, the earlier reference stays in use.
    if (dr::GameObject* display = engine().find("CurrentGameScore")) currentGameScore = display->getComponent<dr::Animator>();
    if (currentGameScore) {
        currentGameScore->setBool("Active", true);
        currentGameScore->setBool("UnActive", false);
    }
    startSequence(CallDown());
    scoreFromoOthers += scoreAddition;
}

dr::Sequence DistanceCalculator::CallDown() {
    co_await dr::waitGameSeconds(kAwardShown);
    if (currentGameScore) {
        currentGameScore->setBool("Active", false);
        currentGameScore->setBool("UnActive", true);
    }
}
