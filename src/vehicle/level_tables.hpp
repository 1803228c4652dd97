#pragma once
// What an upgrade level means for each of the four vehicle lines. A level outside 1 to 15
// has no row: the component then keeps the values it already has.
#include "platform/render.hpp"

#include <memory>

namespace leveltables {

constexpr int kFirstLevel = 1;
constexpr int kLastLevel = 15;

// The surface families shared by the drum and the blades (each names its own textures).
enum class Surface { Wood01, Wood02, Rock01, Rock02, Marble01, Marble02, Metal01, Metal02 };
enum class TyreShape { Mesh01, Mesh02, Mesh04, Mesh06, Mesh10 };
enum class AnchorShape { Mesh01, Mesh07, Mesh08 };
enum class EdgeShape { Mesh01, Mesh02, Mesh05, Mesh08, Mesh10 };

struct RollerRow {
    float forwardForce;
    float health;
    float fuelStorage;
    TyreShape tyre;
    AnchorShape anchors;
    Surface surface;
};

struct EdgesRow {
    float mainRollerHealthRecovery;
    EdgeShape shape;
    Surface surface;
};

struct BoosterRow {
    float boosterForce;
    float boostingStorage;  // seconds of boosting, also the HUD's full boost value
};

// Null outside 1 to 15.
const RollerRow* rollerLevel(int level);
const EdgesRow* edgesLevel(int level);
const BoosterRow* boosterLevel(int level);
// Starting shots; false outside 1 to 15.
bool weaponAmmo(int level, int& ammo);

// The texture steps of a level: the albedo keyword on, then the texture into "_BaseMap".
void applySurface(dr::MeshRenderer* renderer, const std::shared_ptr<dr::Texture>& texture);

// Picks a part's texture field by surface family. `Part` has the eight texture fields of the
// drum (marbel01) or of the blades (marebel01); `marble01` says which of the two it is.
template <class Part>
std::shared_ptr<dr::Texture> surfaceOf(const Part& p, Surface s, const std::shared_ptr<dr::Texture>& marble01) {
    switch (s) {
        case Surface::Wood01: return p.wood01;
        case Surface::Wood02: return p.wood02;
        case Surface::Rock01: return p.rock01;
        case Surface::Rock02: return p.rock02;
        case Surface::Marble01: return marble01;
        case Surface::Marble02: return p.marbel02;
        case Surface::Metal01: return p.metal01;
        case Surface::Metal02: return p.metal02;
    }
    return nullptr;
}

// Dresses a drum (the run roller or the garage model): shapes into the two mesh slots,
// then the surface into the tyre material.
template <class Drum>
void dressDrum(Drum& d, TyreShape tyre, AnchorShape anchors, Surface surface) {
    std::shared_ptr<dr::Mesh> tyreMesh;
    switch (tyre) {
        case TyreShape::Mesh01: tyreMesh = d.outerTyreMesh01; break;
        case TyreShape::Mesh02: tyreMesh = d.outerTyreMesh02; break;
        case TyreShape::Mesh04: tyreMesh = d.outerTyreMesh04; break;
        case TyreShape::Mesh06: tyreMesh = d.outerTyreMesh06; break;
        case TyreShape::Mesh10: tyreMesh = d.outerTyreMesh10; break;
    }
    std::shared_ptr<dr::Mesh> anchorMesh;
    switch (anchors) {
        case AnchorShape::Mesh01: anchorMesh = d.anchorsMesh01; break;
        case AnchorShape::Mesh07: anchorMesh = d.anchorsMesh07; break;
        case AnchorShape::Mesh08: anchorMesh = d.anchorsMesh08; break;
    }
    if (d.outerTyreMesh) d.outerTyreMesh->mesh = tyreMesh;
    if (d.anchorsMesh) d.anchorsMesh->mesh = anchorMesh;
    applySurface(d.outerTyreMaterial.get(), surfaceOf(d, surface, d.marbel01));
}

}  // namespace leveltables
