#pragma once
// The run scenes "InfiniteRoll" (forest) and "InfiniteRoll01" (desert), built in code.
//
// A run scene is put together by four builders, in this order (start-ups follow the order
// of instantiation, and the HUD must start after the roller and the booster):
//   buildPersistentObjects  "PlayerData" and "TopBarCanvac" (copies give way to survivors)
//   buildRunWorld           ground templates, marker, destroyer, content templates, scenery
//   buildRunVehicle         roller, "Player", booster, weapon, blades, camera, swipe detector,
//                           "SoundsEffects"
//   buildRunHud             "UIManager", "DistanceCalculator", the HUD layers and buttons
//   buildRunTutorial        the tutorial controller, its panels and the start countdown
// Each builder leaves what the later ones wire to in the RunContext.
#include "platform/engine.hpp"

#include <vector>

class MainRoller;
class UIManager;
class CameraFollow;
class MainWeapon;

enum class RunLevel { Forest, Desert };

struct RunContext {
    dr::Engine& engine;
    RunLevel level;

    // From buildRunWorld.
    std::vector<dr::TemplateRef> groundTemplates;  // 7, groundID = index
    dr::TemplateRef markerTemplate;                // the generation marker
    dr::GameObject* groundDestroyer = nullptr;

    // From buildRunVehicle.
    dr::GameObject* mainRollerObject = nullptr;
    MainRoller* mainRoller = nullptr;
    MainWeapon* mainWeapon = nullptr;
    CameraFollow* cameraFollow = nullptr;
    dr::GameObject* boosterObject = nullptr;

    // From buildRunHud.
    UIManager* uiManager = nullptr;
    dr::GameObject* pauseButton = nullptr;
    dr::GameObject* hudRoot = nullptr;  // the HUD's top object, parent for more layers
};

const char* runSceneName(RunLevel level);
void buildRunScene(dr::Engine& engine, RunLevel level);

void buildRunWorld(RunContext& ctx);
void buildRunVehicle(RunContext& ctx);
void buildRunHud(RunContext& ctx);
void buildRunTutorial(RunContext& ctx);
