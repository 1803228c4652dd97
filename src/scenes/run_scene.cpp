#include "scenes/run_scene.hpp"

#include "scenes/persistent_objects.hpp"

const char* runSceneName(RunLevel level) { return level == RunLevel::Forest ? "InfiniteRoll" : "InfiniteRoll01"; }

void buildRunScene(dr::Engine& engine, RunLevel level) {
    RunContext ctx{engine, level};
    // A gamepad's face buttons hold the run's boost and fire buttons.
    engine.input.padSouthButton = "BoostButton";
    engine.input.padWestButton = "ManualFiring";
    buildPersistentObjects(engine);
    buildRunWorld(ctx);
    buildRunVehicle(ctx);
    buildRunHud(ctx);
    buildRunTutorial(ctx);
}
