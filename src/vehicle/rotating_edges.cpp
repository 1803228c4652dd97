/*
 * Spins the blades and sets their recovery, mesh and surface from a level row. Start-up reads the
 * level and applies it; RotatingEdgesUpgrades reads it again, so it can also be called after the
 * player's level has changed.
 */
#include "vehicle/rotating_edges.hpp"

#include "core/player_data.hpp"
#include "vehicle/level_tables.hpp"

namespace {

bool isPromo(const dr::Engine& e) { return e.activeSceneName() == "Promo"; }

}  // namespace

void RotatingEdges::onStart() {
    // The Promo scene keeps the level set on the component.
    if (!isPromo(engine())) {
        playerData = engine().findComponent<PlayerData>("PlayerData");
        if (playerData) rotatingEdgesLevel = playerData->rotatingEdgesLevel;
    }
    RotatingEdgesUpgrades();
}

void RotatingEdges::onFrame() {
    // Frame time is scaled: the blades stop while paused and run slow after death.
    transform().rotateLocal(dr::Vec3{0, 1, 0}, rotatingSpeed * engine().time.deltaTime());
}

void RotatingEdges::RotatingEdgesUpgrades() {
    if (!isPromo(engine()) && playerData) rotatingEdgesLevel = playerData->rotatingEdgesLevel;
    const leveltables::EdgesRow* row = leveltables::edgesLevel(rotatingEdgesLevel);
    // Returns before anything is changed, so recovery and looks stay in step with each other.
    if (!row) return;
    mainRollerHealthRecovery = row->mainRollerHealthRecovery;
    std::shared_ptr<dr::Mesh> shape;
    switch (row->shape) {
        case leveltables::EdgeShape::Mesh01: shape = rotatingEdgesMesh01; break;
        case leveltables::EdgeShape::Mesh02: shape = rotatingEdgesMesh02; break;
        case leveltables::EdgeShape::Mesh05: shape = rotatingEdgesMesh05; break;
        case leveltables::EdgeShape::Mesh08: shape = rotatingEdgesMesh08; break;
        case leveltables::EdgeShape::Mesh10: shape = rotatingEdgesMesh10; break;
    }
    if (rotatingEdgesMesh) {
        rotatingEdgesMesh->mesh = shape;
        // The mesh renderer may sit on another object, so it is placed at this object's position.
        rotatingEdgesMesh->transform().setPosition(transform().position());
    }
    leveltables::applySurface(rotatingEdgesMaterial.get(), leveltables::surfaceOf(*this, row->surface, marebel01));
}
