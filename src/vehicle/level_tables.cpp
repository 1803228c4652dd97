/*
 * Holds the figures and looks of each upgrade level and looks them up by level number. The tables
 * are indexed by level - 1, and every lookup goes through inRange first: outside the range the row
 * functions return null and weaponAmmo returns false, so callers must check before using the
 * result. The row pointers lead into constant tables and stay valid for the whole program.
 * applySurface stands apart and puts a chosen texture on a renderer.
 */
#include "vehicle/level_tables.hpp"

namespace leveltables {

namespace {

using S = Surface;
using T = TyreShape;
using A = AnchorShape;
using E = EdgeShape;

// Rows are found by position alone, so each of the four tables needs one entry per level up to
// kLastLevel.
constexpr RollerRow kRoller[] = {
    {18000, 100, 100, T::Mesh01, A::Mesh01, S::Wood01},   // 1
    {18200, 110, 120, T::Mesh02, A::Mesh01, S::Wood02},   // 2
    {18400, 120, 140, T::Mesh02, A::Mesh01, S::Rock01},   // 3
    {18600, 130, 160, T::Mesh04, A::Mesh01, S::Rock01},   // 4
    {18800, 140, 180, T::Mesh04, A::Mesh01, S::Rock02},   // 5
    {19000, 150, 200, T::Mesh06, A::Mesh01, S::Rock02},   // 6
    {19200, 160, 220, T::Mesh06, A::Mesh07, S::Rock02},   // 7
    {19400, 170, 240, T::Mesh06, A::Mesh08, S::Rock02},   // 8
    {19600, 180, 260, T::Mesh06, A::Mesh08, S::Marble01},  // 9
    {19800, 190, 280, T::Mesh10, A::Mesh08, S::Marble01},  // 10
    {20000, 200, 300, T::Mesh10, A::Mesh08, S::Marble02},  // 11
    {20200, 210, 320, T::Mesh10, A::Mesh08, S::Marble02},  // 12
    {20400, 220, 340, T::Mesh10, A::Mesh08, S::Metal01},   // 13
    {20600, 240, 360, T::Mesh10, A::Mesh08, S::Metal01},   // 14
    {20800, 260, 380, T::Mesh10, A::Mesh08, S::Metal02},   // 15
};

constexpr EdgesRow kEdges[] = {
    {0.5f, E::Mesh01, S::Wood01},    // 1
    {0.6f, E::Mesh02, S::Wood01},    // 2
    {0.7f, E::Mesh02, S::Wood02},    // 3
    {0.8f, E::Mesh02, S::Wood02},    // 4
    {0.9f, E::Mesh05, S::Wood02},    // 5
    {1.0f, E::Mesh05, S::Rock01},    // 6
    {1.1f, E::Mesh05, S::Rock02},    // 7
    {1.2f, E::Mesh08, S::Rock02},    // 8
    {1.3f, E::Mesh08, S::Marble01},  // 9
    {1.4f, E::Mesh10, S::Marble01},  // 10
    {1.5f, E::Mesh10, S::Marble02},  // 11
    {1.6f, E::Mesh10, S::Marble02},  // 12
    {1.7f, E::Mesh10, S::Metal01},   // 13
    {1.8f, E::Mesh10, S::Metal01},   // 14
    {1.9f, E::Mesh10, S::Metal02},   // 15
};

// Level 7 is index 6, {26000, 70}. The second value grows by 5 a level up to 100 at level 13, then
// by 10.
constexpr BoosterRow kBooster[] = {
    {23000, 40}, {23500, 45}, {24000, 50}, {24500, 55}, {25000, 60},
    {25500, 65}, {26000, 70}, {26500, 75}, {27000, 80}, {27500, 85},
    {28000, 90}, {28500, 95}, {29000, 100}, {29500, 110}, {30000, 120},
};

constexpr int kAmmo[] = {10, 13, 16, 20, 24, 28, 32, 36, 40, 45, 50, 60, 70, 80, 100};

bool inRange(int level) { return level >= kFirstLevel && level <= kLastLevel; }

}  // namespace

const RollerRow* rollerLevel(int level) { return inRange(level) ? &kRoller[level - 1] : nullptr; }
const EdgesRow* edgesLevel(int level) { return inRange(level) ? &kEdges[level - 1] : nullptr; }
const BoosterRow* boosterLevel(int level) { return inRange(level) ? &kBooster[level - 1] : nullptr; }

void applySurface(dr::MeshRenderer* renderer, const std::shared_ptr<dr::Texture>& texture) {
    // A missing renderer or material is skipped quietly; the texture is passed on unchecked.
    if (!renderer || !renderer->material) return;
    renderer->material->enableKeyword("_TEXTRUEALBEDO");
    renderer->material->setTexture("_BaseMap", texture);
}

bool weaponAmmo(int level, int& ammo) {
    // Leaves `ammo` as the caller had it when the level is out of range.
    if (!inRange(level)) return false;
    ammo = kAmmo[level - 1];
    return true;
}

}  // namespace leveltables
