/*
 * Holds the garage model's level, its values and the meshes and textures it can wear; onStart
 * reads the level, and MainRollerUpgrades turns it into values and looks.
 */
#pragma once
// MainRollerGarage: the vehicle model shown in the garage, dressed by the roller's level.
#include "platform/engine.hpp"
#include "platform/render.hpp"

#include <memory>

class PlayerData;

class MainRollerGarage : public dr::Component {
public:
    float forwardForce = 500;
    float boosterForce = 1000;
    float boostingStorage = 0;
    int mainRollerLevel = 1;
    float health = 0;
    float fuelStorage = 0;
    dr::Ref<PlayerData> playerData;
    // dressDrum is a template that reaches the meshes and textures by name, so they must be
    // spelled as in MainRoller, marbel01 included.
    dr::Ref<dr::MeshRenderer> outerTyreMesh;
    std::shared_ptr<dr::Mesh> outerTyreMesh01, outerTyreMesh02, outerTyreMesh04, outerTyreMesh06, outerTyreMesh10;
    dr::Ref<dr::MeshRenderer> anchorsMesh;
    std::shared_ptr<dr::Mesh> anchorsMesh01, anchorsMesh07, anchorsMesh08;
    dr::Ref<dr::MeshRenderer> outerTyreMaterial;
    std::shared_ptr<dr::Texture> wood01, wood02, rock01, rock02, marbel01, marbel02, metal01, metal02;

    void onStart() override;
    void MainRollerUpgrades();
};
