// Contacts between the collider primitives and terrain, taken from the height function
// itself rather than from its triangles.
//
// Bullet's general path meets a height field triangle by triangle with GJK. A drum lying
// on its side then gets one point at a time and rocks and hops, and where two triangles
// (or two tiles) meet it may get an edge's sideways normal and catch. A height field is a
// surface over x and z, so every shape here offers its lowest points (sphere: one, capsule
// and drum: one per end, box: its corners) and each point meets the surface right under
// it, along the surface normal there. Tile seams and inner edges do not exist for it.
#include "platform/physics/bullet_world.hpp"
#include "platform/physics/lowest_first.hpp"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

namespace dr::physics {

namespace {

struct Candidates {
    static constexpr int kMax = 8;
    btVector3 p[kMax];
    int n = 0;
    void add(const btVector3& v) {
        if (n < kMax) p[n++] = v;
    }
};

// The points of a shape lowest along -n: those that touch a plane of normal n first.
void lowestPoints(const btCollisionShape& shape, const btTransform& t, const btVector3& n, Candidates& out) {
    const btVector3& o = t.getOrigin();
    switch (shape.getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
        out.add(o - n * static_cast<const btSphereShape&>(shape).getRadius());
        break;
    case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& c = static_cast<const btCapsuleShape&>(shape);
        const btVector3 axis = t.getBasis().getColumn(c.getUpAxis()) * c.getHalfHeight();
        out.add(o + axis - n * c.getRadius());
        out.add(o - axis - n * c.getRadius());
        break;
    }
    case CYLINDER_SHAPE_PROXYTYPE: {
        const auto& c = static_cast<const btCylinderShape&>(shape);
        const btVector3 axis = t.getBasis().getColumn(c.getUpAxis());
        const btScalar half = c.getHalfExtentsWithMargin()[c.getUpAxis()];
        const btScalar r = c.getRadius();
        btVector3 down = -n + axis * n.dot(axis);  // -n without its part along the axis
        if (down.length2() > btScalar(1e-4)) {
            // On its side (the drum): the lowest point of each end's rim.
            down.normalize();
            out.add(o + axis * half + down * r);
            out.add(o - axis * half + down * r);
        } else {
            // Standing on an end: that end's rim.
            const btVector3 end = o - axis * (axis.dot(n) > 0 ? half : -half);
            btVector3 u, v;
            btPlaneSpace1(axis, u, v);
            out.add(end + u * r);
            out.add(end - u * r);
            out.add(end + v * r);
            out.add(end - v * r);
        }
        break;
    }
    case BOX_SHAPE_PROXYTYPE: {
        // The four corners lowest along -n: a face, an edge or a corner down.
        const btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
        btVector3 corners[8];
        btScalar height[8];
        int order[8];
        for (int i = 0; i < 8; ++i) {
            corners[i] = t(btVector3(i & 1 ? h.x() : -h.x(), i & 2 ? h.y() : -h.y(), i & 4 ? h.z() : -h.z()));
            height[i] = corners[i].dot(n);
            order[i] = i;
        }
        lowestFirst<4>(height, order);
        for (int i = 0; i < 4; ++i) out.add(corners[order[i]]);
        break;
    }
    default:
        break;
    }
}

class ConvexTerrainAlgorithm : public btActivatingCollisionAlgorithm {
public:
    ConvexTerrainAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                           const btCollisionObjectWrapper* w1, bool terrainFirst)
        : btActivatingCollisionAlgorithm(ci, w0, w1), manifold(ci.m_manifold), terrainFirst(terrainFirst) {}

    ~ConvexTerrainAlgorithm() override {
        if (ownManifold && manifold) m_dispatcher->releaseManifold(manifold);
    }

    void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1,
                          const btDispatcherInfo&, btManifoldResult* out) override {
        const btCollisionObjectWrapper* terrainWrap = terrainFirst ? w0 : w1;
        const btCollisionObjectWrapper* bodyWrap = terrainFirst ? w1 : w0;
        const ColliderSlot* slot = BulletWorld::slotOf(terrainWrap->getCollisionObject());
        if (!slot || !slot->terrainData) return;
        const TerrainData& data = *slot->terrainData;
        const Vec3 base = slot->terrainBase;
        const Vec3 size = slot->terrainSize;

        if (ownManifold) manifold->clearManifold();
        const btTransform& t = bodyWrap->getWorldTransform();
        const Vec3 centre = fromBt(t.getOrigin()) - base;
        Candidates points;
        // The points of one body mostly lie over one cell, step after step: the reader keeps
        // its normals, here from one step to the next.
        TerrainData::SurfaceReader surface(data, keptCell);
        lowestPoints(*bodyWrap->getCollisionShape(), t, toBt(surface.normal(centre.x, centre.z)), points);
        for (int i = 0; i < points.n; ++i) {
            const Vec3 p = fromBt(points.p[i]);
            const Vec3 local = p - base;
            if (local.x < 0 || local.z < 0 || local.x > size.x || local.z > size.z) continue;  // off this tile
            Vec3 n;
            const float gap = (local.y - surface.height(local.x, local.z, n)) * n.y;
            if (!manifold) {
                if (gap > gContactBreakingThreshold) continue;
                manifold = m_dispatcher->getNewManifold(w0->getCollisionObject(), w1->getCollisionObject());
                ownManifold = true;
            }
            if (gap > manifold->getContactBreakingThreshold()) continue;
            out->setPersistentManifold(manifold);
            const btVector3 normal = toBt(n);
            // Bullet wants the point on body 1 and the normal pointing from body 1 to body 0.
            if (terrainFirst)
                out->addContactPoint(-normal, points.p[i], gap);
            else
                out->addContactPoint(normal, points.p[i] - normal * gap, gap);
        }
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold && ownManifold) manifolds.push_back(manifold);
    }

    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        explicit CreateFunc(bool terrainFirst) { m_swapped = terrainFirst; }
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* w0,
                                                       const btCollisionObjectWrapper* w1) override {
            void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(ConvexTerrainAlgorithm));
            return new (mem) ConvexTerrainAlgorithm(ci, w0, w1, m_swapped);
        }
    };

private:
    btPersistentManifold* manifold;
    TerrainData::KeptCell keptCell;
    bool ownManifold = false;
    bool terrainFirst;
};

}  // namespace

void registerTerrainContacts(btCollisionDispatcher& dispatcher) {
    // Stateless, so every world shares them.
    static ConvexTerrainAlgorithm::CreateFunc bodyFirst(false);
    static ConvexTerrainAlgorithm::CreateFunc terrainFirst(true);
    for (int type : {BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE}) {
        dispatcher.registerCollisionCreateFunc(type, TERRAIN_SHAPE_PROXYTYPE, &bodyFirst);
        dispatcher.registerCollisionCreateFunc(TERRAIN_SHAPE_PROXYTYPE, type, &terrainFirst);
    }
}

}  // namespace dr::physics
