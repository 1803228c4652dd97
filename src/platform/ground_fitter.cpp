// GroundFitter is declared with the physics: it is the engine's ground-alignment service.
#include "platform/physics.hpp"

#include "platform/engine.hpp"
#include "platform/terrain.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace dr {

namespace {

// The tile under x: the first live terrain whose x range holds it, preferring one whose
// z range holds it too.
Terrain* terrainUnder(Engine& engine, Vec3 p) {
    Terrain* byX = nullptr;
    for (Terrain* t : engine.physics().terrains()) {
        if (!t->enabled || !t->terrainData || !t->gameObject().activeInHierarchy()) continue;
        const Vec3 base = t->getPosition();
        const Vec3 size = t->terrainData->size();
        if (p.x < base.x || p.x > base.x + size.x) continue;
        if (p.z >= base.z && p.z <= base.z + size.z) return t;
        if (!byX) byX = t;
    }
    return byX;
}

}  // namespace

void GroundFitter::setYaw(float degrees) {
    yawDegrees = degrees;
    transform().setRotation(eulerDegrees(0, degrees, 0));
}

void GroundFitter::onStart() { fit(); }

void GroundFitter::onPhysicsStep() { fit(); }

void GroundFitter::fit() {
    Vec3 p = transform().position();
    if (Terrain* t = terrainUnder(engine(), p)) {
        const Vec3 base = t->getPosition();
        const Vec3 size = t->terrainData->size();
        const float localZ = std::clamp(p.z - base.z, 0.0f, size.z);
        p.y = base.y + t->terrainData->interpolatedHeight(p.x - base.x, localZ) + heightOffset;
        transform().setPosition(p);
    }
    // The turn is worked out again only when the yaw changed (compared bit for bit).
    if (std::bit_cast<std::uint32_t>(yawDegrees) != rotationYawBits || !rotationKnown) {
        yawRotation = eulerDegrees(0, yawDegrees, 0);
        rotationYawBits = std::bit_cast<std::uint32_t>(yawDegrees);
        rotationKnown = true;
    }
    transform().setRotation(yawRotation);
    // A falling body would pile up speed between fits and tunnel through the ground.
    if (auto* rb = gameObject().getComponent<Rigidbody>(); rb && !rb->isKinematic) {
        Vec3 v = rb->velocity();
        if (v.y != 0) {
            v.y = 0;
            rb->setVelocity(v);
        }
    }
}

}  // namespace dr
