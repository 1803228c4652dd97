#pragma once
// Bullet: flies straight at its target's centre; removes itself when the target is gone.
#include "platform/engine.hpp"

class Bullet : public dr::Component {
public:
    dr::Ref<dr::GameObject> bulletTarget;
    float bulletSpeed = 320;

    void onFrame() override;
    void DestoryBullet();
};

// Where the gun and its bullets aim: the target's position raised to the centre height of
// its box collider (in its own frame).
dr::Vec3 targetCentre(const dr::GameObject& target);
