#pragma once
// GarageParts: keeps the garage model dressed for the levels the player owns. The blades
// take their level's shape and surface as on the run's drum, the booster's pilot flame
// grows with the booster's level and the gun darkens to blued steel and then gold as its
// level rises; the drum itself follows the roller's level. A purchase shows at once.
#include "platform/engine.hpp"
#include "platform/media.hpp"
#include "platform/render.hpp"

class MainRollerGarage;
class PlayerData;
class RotatingEdges;

class GarageParts : public dr::Component {
public:
    dr::Ref<MainRollerGarage> drum;
    dr::Ref<RotatingEdges> edges;
    dr::Ref<dr::ParticleSystem> boosterFlame;
    dr::Ref<dr::MeshRenderer> gun;

    void onStart() override;
    void onFrame() override;

    // The gun's colour at a weapon level: steel, blued, then gold at the top levels.
    static dr::Color gunColour(int level);
    // The pilot flame's size at a booster level.
    static float flameSize(int level);

private:
    void dress(bool force);
    dr::Ref<PlayerData> playerData;
    int roller = -1, blades = -1, booster = -1, weapon = -1;
};
