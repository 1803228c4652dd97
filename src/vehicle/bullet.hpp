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
