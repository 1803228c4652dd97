// Collider components turned into Bullet shapes.
#include "platform/physics/bullet_world.hpp"

#include <algorithm>
#include <cmath>

namespace dr::physics {

namespace {

// Bullet keeps a collision margin inside boxes and cylinders; a thin shape needs a thinner one.
constexpr float kDefaultMargin = 0.04f;

// A quarter of the thinnest half extent, within limits: 0.1 gives 0.025, while 0.16 and above give
// the full 0.04.
float marginFor(float smallestHalf) { return std::max(1e-4f, std::min(kDefaultMargin, smallestHalf * 0.25f)); }

// Radial and axial scale of a shape that runs along `axis`.
Vec2 axisScale(Vec3 s, int axis) {
    // The larger of the two cross scales is used, since the shape must stay round: scale (2, 3, 1)
    // along y gives radial 2 and axial 3.
    float radial = 0;
    for (int i = 0; i < 3; ++i)
        if (i != axis) radial = std::max(radial, std::fabs(s[i]));
    return {radial, std::fabs(s[axis])};
}

}  // namespace

Vec3 lossyScale(const Transform& t) {
    // A plain product up the parent chain. Rotations between the levels are not considered, so a
    // non-uniform scale above a rotated child is only approximated.
    Vec3 s = t.localScale;
    for (const Transform* p = t.parent(); p; p = p->parent()) s *= p->localScale;
    return s;
}

ShapeKind shapeKindOf(const Collider& c) {
    if (dynamic_cast<const BoxCollider*>(&c)) return ShapeKind::Box;
    if (dynamic_cast<const SphereCollider*>(&c)) return ShapeKind::Sphere;
    if (dynamic_cast<const CapsuleCollider*>(&c)) return ShapeKind::Capsule;
    if (dynamic_cast<const CylinderCollider*>(&c)) return ShapeKind::Cylinder;
    if (dynamic_cast<const TerrainCollider*>(&c)) return ShapeKind::Terrain;
    // A collider of another type gets no shape from makeShape, and rebuild then gives it no
    // object.
    return ShapeKind::None;
}

// Sizes and scales are taken as absolute values, so mirrored objects work, and lower limits keep
// degenerate shapes from reaching Bullet. Returns null for terrain, whose field buildTerrainShape
// makes from the height data.
std::unique_ptr<btCollisionShape> makeShape(const ShapeKey& k) {
    const Vec3 s = glm::abs(k.scale);
    switch (k.kind) {
    case ShapeKind::Box: {
        Vec3 half = glm::max(glm::abs(k.size) * s * 0.5f, Vec3{1e-3f});
        auto box = std::make_unique<btBoxShape>(toBt(half));
        box->setMargin(marginFor(std::min({half.x, half.y, half.z})));
        return box;
    }
    case ShapeKind::Sphere: {
        float r = std::max(1e-3f, std::fabs(k.size.x) * std::max({s.x, s.y, s.z}));
        return std::make_unique<btSphereShape>(r);
    }
    case ShapeKind::Capsule: {
        Vec2 as = axisScale(s, k.direction);
        // Radius 0.5 and height 2 at scale 1 leave 1 between the cap centres. A height below twice
        // the radius gives 0, a plain sphere, which is then taller than the height asked for.
        float r = std::max(1e-3f, std::fabs(k.size.x) * as.x);
        // Bullet's capsule height is the distance between the two cap centres.
        float mid = std::max(0.0f, std::fabs(k.size.y) * as.y - 2 * r);
        if (k.direction == 0) return std::make_unique<btCapsuleShapeX>(r, mid);
        if (k.direction == 2) return std::make_unique<btCapsuleShapeZ>(r, mid);
        return std::make_unique<btCapsuleShape>(r, mid);
    }
    case ShapeKind::Cylinder: {
        Vec2 as = axisScale(s, k.direction);
        float r = std::max(1e-3f, std::fabs(k.size.x) * as.x);
        // Bullet takes half the length along the axis, whereas the component's height is the full
        // length.
        float half = std::max(1e-3f, std::fabs(k.size.y) * as.y * 0.5f);
        std::unique_ptr<btCylinderShape> cyl;
        if (k.direction == 0)
            cyl = std::make_unique<btCylinderShapeX>(btVector3(half, r, r));
        else if (k.direction == 2)
            cyl = std::make_unique<btCylinderShapeZ>(btVector3(r, r, half));
        else
            cyl = std::make_unique<btCylinderShape>(btVector3(r, half, r));
        cyl->setMargin(marginFor(std::min(r, half)));
        return cyl;
    }
    case ShapeKind::Terrain:
    case ShapeKind::None:
        break;
    }
    return nullptr;
}

btTransform centerOffset(const ShapeKey& k) {
    btTransform t = btTransform::getIdentity();
    // The scale keeps its sign here, unlike in makeShape, so a mirrored object's collider moves to
    // the mirrored side.
    t.setOrigin(toBt(k.center * k.scale));
    return t;
}

// Sets the sweep sizes in applySettings. It works on the raw sizes, without makeShape's lower
// limits, so a flat shape can return 0.
float smallestHalfExtent(const ShapeKey& k) {
    const Vec3 s = glm::abs(k.scale);
    switch (k.kind) {
    case ShapeKind::Box: {
        Vec3 half = glm::abs(k.size) * s * 0.5f;
        return std::min({half.x, half.y, half.z});
    }
    case ShapeKind::Sphere:
        return std::fabs(k.size.x) * std::max({s.x, s.y, s.z});
    case ShapeKind::Capsule:
    case ShapeKind::Cylinder: {
        Vec2 as = axisScale(s, k.direction);
        // A capsule of radius 0.5 and height 2 gives min(0.5, 1) = 0.5.
        return std::min(std::fabs(k.size.x) * as.x, std::fabs(k.size.y) * as.y * 0.5f);
    }
    default:
        // Above the 1e8 limit in applySettings, so a shape without a thickness of its own never
        // sets the sweep size.
        return 1e9f;
    }
}

}  // namespace dr::physics
