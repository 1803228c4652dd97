#pragma once
// Booster: the rocket block behind the drum. Its level sets the boost force and storage.
#include "platform/engine.hpp"

class MainRoller;
class PlayerData;
class UIManager;

class Booster : public dr::Component {
public:
    dr::Ref<dr::GameObject> mainRoller;
    int boosterLevel = 1;
    dr::Ref<PlayerData> playerData;
    dr::Ref<MainRoller> mainRollerScript;
    dr::Ref<UIManager> uiManager;

    void onStart() override;
    void onFrame() override;
    void BoosterUpgrades();
};
