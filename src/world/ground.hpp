#pragma once
// Ground: one tile of the endless road. At its start-up (after the road builder has shaped
// the tile) it finds the roller and its own terrain and starts four spawners that fill the
// tile's lanes with crates, zombies, obstacles and power-ups, one object per frame, by the
// tile's difficulty class.
//
// Difficulty class by groundID: negative = bare tile (single crates only), 0-2 easy,
// 3-4 medium, 5 and above hard.
#include "platform/engine.hpp"
#include "platform/terrain.hpp"

#include <vector>

class MainRoller;

class Ground : public dr::Component {
public:
    std::vector<dr::TemplateRef> enemy;
    dr::TemplateRef crates;
    dr::Ref<dr::GameObject> mainRoller;  // the object "MainRoller", for its transform
    dr::Ref<MainRoller> mainRollerScript;
    std::vector<dr::TemplateRef> obsticals;
    int groundID = 0;
    dr::Ref<dr::Terrain> groundTerrain;
    std::vector<dr::TemplateRef> powerUps;
    int enemyID = 0;  // zombie template index drawn last on this tile

    // Virtual in this order: the start-up handler, the per-frame handler, the spawners.
    void onStart() override;
    void onFrame() override;
    virtual dr::Sequence PowerUpsCreating();
    virtual dr::Sequence CratesCreating();
    virtual dr::Sequence ObsticalseCreating();
    virtual dr::Sequence EnemyCreating();

protected:
    // The first seconds of a run: short real-time waits and larger start offsets.
    bool inStartPhase() const;
    // Creates `t` on the terrain surface at tile-local x, world lane z, `offset` above it.
    void placeOnTerrain(const dr::TemplateRef& t, float x, float z, float offset);
    float terrainHeight(float x, float z) const;
    float laneOf(const std::vector<float>& zLocationIndex);
};

// Tile variants: exactly the base behaviour; templates pick one to name their kind.
class Ground0 : public Ground {};
class Ground1 : public Ground {};
class Ground2 : public Ground {};
