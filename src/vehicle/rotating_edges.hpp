#pragma once
// RotatingEdges: the spinning blades on the drum; their level sets the health won back
// for every zombie hit.
#include "platform/engine.hpp"
#include "platform/render.hpp"

#include <memory>

class PlayerData;

class RotatingEdges : public dr::Component {
public:
    float rotatingSpeed = 0;  // degrees per second about the object's own up axis (scene value)
    int rotatingEdgesLevel = 1;
    float mainRollerHealthRecovery = 0;
    dr::Ref<PlayerData> playerData;
    dr::Ref<dr::MeshRenderer> rotatingEdgesMesh;
    std::shared_ptr<dr::Mesh> rotatingEdgesMesh01, rotatingEdgesMesh02, rotatingEdgesMesh05, rotatingEdgesMesh08,
        rotatingEdgesMesh10;
    dr::Ref<dr::MeshRenderer> rotatingEdgesMaterial;
    std::shared_ptr<dr::Texture> wood01, wood02, rock01, rock02, marebel01, marbel02, metal01, metal02;

    void onStart() override;
    void onFrame() override;
    void RotatingEdgesUpgrades();
};
