#pragma once
// DistanceCalculator: the run's score, forward distance plus awards, and the level's best.
#include "platform/engine.hpp"
#include "platform/media.hpp"

class PlayerData;
class UIManager;

class DistanceCalculator : public dr::Component {
public:
    dr::Ref<dr::GameObject> mainRoller;
    float currentGameDistance = 0;
    float currentGameScoreValue = 0;
    float scoreFromoOthers = 0;
    dr::Ref<UIManager> uiManager;
    dr::Ref<dr::Animator> currentGameScore;
    dr::Ref<PlayerData> playerSaveData;

    void onStart() override;
    void onFrame() override;
    void ScoreAddingFromOthers(float scoreAddition);
    dr::Sequence CallDown();
};
