#pragma once
// The autopilot: plays like a good player through the inputs a person uses — menu and
// tutorial buttons, swipes or the lane buttons, the boost button and the fire button.
// It is not part of the game's components; it only looks at the scene and presses.
#include "app/ui_driver.hpp"
#include "platform/engine.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class MainRoller;

namespace dr::app {

// When the component lists the autopilot reads the road from last changed, one per kind.
using RoadKindsAt = std::array<std::uint64_t, 6>;

// An object on the road the autopilot weighs, and what it is.
struct RoadObject {
    enum : unsigned { kHazard = 1, kCoin = 2, kPowerUp = 4, kCrate = 8 };
    std::uint64_t serial;
    GameObject* object;
    unsigned kinds;
};

class Autopilot {
public:
    explicit Autopilot(std::string levelScene = "InfiniteRoll") : levelScene(std::move(levelScene)) {}

    bool enabled = true;
    // After death: restart the run (a demo), or stay on the death screen (a measured run).
    bool restartAfterDeath = false;
    // After death: go to the garage and buy levels up to this one on every line, cheapest
    // first, then back to the menu and the level (0: no shopping).
    int upgradeTo = 0;
    std::string levelScene;

    // Called at the start of every frame, before the engine works out the input.
    void think(Engine& e);
    void install(Engine& e);

    long lanePresses() const { return laneMoves; }

private:
    void menu(Engine& e);
    void shop(Engine& e);
    void drive(Engine& e, MainRoller& roller);
    void afterDeath(Engine& e);
    bool pressIfShown(Engine& e, const std::string& op, const std::string& arg = {});
    void releaseHeldInputs(Engine& e);
    int chooseLane(Engine& e, const MainRoller& roller, float rollerX, int currentLane);
    void requestLane(Engine& e, int direction, bool swipes);

    double lastPress = -10;    // real time of the last menu press
    double lastFire = -10;
    double deathSeenAt = -1;
    int swipeStage = 0;        // 0 idle; 1 finger down; 2 moved; 3 lifted
    int swipeDirection = 0;
    int pulseButtonFrames = 0;  // a lane or fire button held for one frame
    std::string pulsedButton;   // the fire button's tap
    int laneButtonFrames = 0;   // a lane button held for two frames
    std::string laneButton;
    double laneRequestAt = -10;
    bool boostHeld = false;
    long laneMoves = 0;
    int lastLoad = -1;
    int levelChosenAt = -1;  // the scene load in which a level was started
    // chooseLane's objects, and the engine and the lists' changes they were read from:
    // they are the same while those are. The index's own version was last looked at when
    // it was roadIndexVersion.
    std::vector<RoadObject> road, roadScratch;
    const Engine* roadEngine = nullptr;
    RoadKindsAt roadBuiltAt{};
    std::uint64_t roadIndexVersion = 0;
    ScreenLayout screen;  // this frame's screen, for the menu questions of one frame
};

}  // namespace dr::app
