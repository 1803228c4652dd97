#pragma once
// GroundDestroyer: rides behind the roller (the roller moves it) on a trigger volume and
// removes every ground tile that volume reaches, 0.3 s of game time later.
#include "platform/physics.hpp"

class GroundDestroyer : public dr::Component {
public:
    void onTriggerEnter(dr::Collider& other) override;
};
