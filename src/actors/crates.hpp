#pragma once
// Crates: a wooden crate on the road. The roller breaks it: it leaves a cracked crate for
// 10 s and, when it carries a coin, drops one. A crate that falls off the world goes.
#include "platform/engine.hpp"
#include "platform/physics.hpp"

class Crates : public dr::Component {
public:
    dr::TemplateRef crackedCrateTemplate;
    dr::TemplateRef coinTemplate;  // optional

    void onFrame() override;
    void onCollisionEnter(const dr::Collision& collision) override;

    static constexpr float kFallLimit = -10;
    static constexpr double kCrackedLife = 10;  // seconds of game time
};
