/*
 * Pairs scene names with their builders; list order sets each index, and both roll scenes share
 * one builder, differing by level.
 */
#include "scenes/build_list.hpp"

#include "scenes/run_scene.hpp"

std::vector<dr::SceneEntry> gameBuildList() {
    return {
        {"MainMenu", buildMainMenuScene},
        {"InfiniteRoll", [](dr::Engine& e) { buildRunScene(e, RunLevel::Forest); }},
        {"Garage", buildGarageScene},
        {"InfiniteRoll01", [](dr::Engine& e) { buildRunScene(e, RunLevel::Desert); }},
        {"Promo", buildPromoScene},
    };
}
