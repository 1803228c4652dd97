#pragma once
// CameraFollow: keeps the run camera on the roller, behind (0), at the side (1) or
// just above the drum (2).
#include "platform/engine.hpp"

class PlayerData;

class CameraFollow : public dr::Component {
public:
    dr::Ref<dr::GameObject> mainRoller;
    float smoothSpeed = 10;
    int CameraLocationID = 0;
    dr::Ref<PlayerData> playerData;

    void onStart() override;
    void onPhysicsStep() override;
    void CameraLocation();
};
