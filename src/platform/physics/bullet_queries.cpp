// Queries: rays into the world and the poses drawing blends between steps.
#include "platform/physics/bullet_world.hpp"

#include <algorithm>

namespace dr::physics {

namespace {

struct RayCollector : btCollisionWorld::ClosestRayResultCallback {
    RayCollector(const btVector3& from, const btVector3& to, bool triggers)
        : ClosestRayResultCallback(from, to), hitTriggers(triggers) {}
    bool hitTriggers;
    int child = -1;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // Skipped in the broad phase, so a trigger in front does not hide the solid collider
        // behind it.
        if (!hitTriggers && (proxy->m_collisionFilterGroup & kTriggerGroup)) return false;
        return ClosestRayResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Bullet reports only hits nearer than the best so far, so the last value kept belongs to
        // the nearest. For a compound the index is the child's number, which resolve needs to tell
        // the colliders of one body apart.
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

}  // namespace

bool BulletWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, bool hitTriggers) {
    const float len = glm::length(direction);
    // The negated tests also turn away NaN, and a zero direction could not be normalised below.
    if (!(len > 0) || !(maxDistance > 0)) return false;
    // Pending rebuilds and terrain changes are applied first, so a ray cast between steps meets
    // the colliders as they are now.
    flushDirty();
    for (std::size_t i = 0; i < terrainSlots.size(); ++i) checkTerrain(*terrainSlots[i]);
    const btVector3 from = toBt(origin);
    const btVector3 to = toBt(origin + direction / len * maxDistance);
    RayCollector cb(from, to, hitTriggers);
    world->rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    ColliderSlot* s = resolve(cb.m_collisionObject, cb.child);
    if (!s) return false;
    hit.collider = s->collider;
    hit.point = fromBt(cb.m_hitPointWorld);
    hit.normal = glm::normalize(fromBt(cb.m_hitNormalWorld));
    // The fraction runs along a ray exactly maxDistance long: 0.25 of 40 is 10 units.
    hit.distance = float(cb.m_closestHitFraction) * maxDistance;
    return true;
}

}  // namespace dr::physics
