/*
 * Copies the four levels in PlayerData onto the garage model, touching a part only when its level
 * differs from the one last applied. onStart() forces a first pass through dress() and onFrame()
 * repeats it unforced, so a purchase is picked up by comparison and needs no call from the seller.
 */
#include "garage/garage_parts.hpp"

#include "core/player_data.hpp"
#include "vehicle/main_roller_garage.hpp"
#include "vehicle/rotating_edges.hpp"

#include <algorithm>

// Level 1 is pure steel, level 8 gives t = 7/14 = 0.5 and pure blued, level 15 pure gold; other
// levels are clamped.
dr::Color GarageParts::gunColour(int level) {
    const float t = float(std::clamp(level, 1, 15) - 1) / 14.0f;
    const dr::Color steel{0.75f, 0.76f, 0.8f, 1}, blued{0.32f, 0.38f, 0.55f, 1}, gold{1.0f, 0.78f, 0.3f, 1};
    auto mix = [](dr::Color a, dr::Color b, float k) {
        return dr::Color{a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, 1};
    };
    return t < 0.5f ? mix(steel, blued, t * 2) : mix(blued, gold, (t - 0.5f) * 2);
}

// Runs from 0.5 at level 1 to 1.62 at level 15.
float GarageParts::flameSize(int level) { return 0.5f + 0.08f * float(std::clamp(level, 1, 15) - 1); }

void GarageParts::onStart() {
    playerData = engine().findComponent<PlayerData>("PlayerData");
    dress(true);
}

void GarageParts::onFrame() { dress(false); }

void GarageParts::dress(bool force) {
    if (!playerData) return;
    const PlayerData& p = *playerData;
    if (drum && (force || p.mainoRollerLevel != roller)) {
        roller = p.mainoRollerLevel;
        drum->mainRollerLevel = roller;
        drum->MainRollerUpgrades();
    }
    if (edges && (force || p.rotatingEdgesLevel != blades)) {
        blades = p.rotatingEdgesLevel;
        edges->RotatingEdgesUpgrades();  // reads the level from the player data itself
    }
    if (boosterFlame && (force || p.boosterLevel != booster)) {
        booster = p.boosterLevel;
        boosterFlame->size = flameSize(booster);
    }
    if (gun && (force || p.mainWeaponLevel != weapon)) {
        weapon = p.mainWeaponLevel;
        gun->material->color = gunColour(weapon);
    }
}
