#pragma once
// Obsticals: a hazard on the road. Touching it costs the roller half its full health
// (by kind: see obsticalID) and usually blows it up.
//
// obsticalID: below 3 or 4 - damage, explosion if set, removed at once; 3 without an
// explosion - damage, removed 5 s later (it can hit again meanwhile); 3 with an
// explosion, and 5 or above - only the damage flash.
#include "platform/engine.hpp"
#include "platform/physics.hpp"

#include <cstdint>

class MainRoller;
class UIManager;

class Obsticals : public dr::Component {
public:
    int32_t obsticalID = 0;  // template value
    dr::Ref<MainRoller> mainRollerScript;
    dr::Ref<dr::GameObject> mainRoller;
    dr::TemplateRef explostionTemplate;  // optional
    dr::Ref<UIManager> uiManager;

    void onCreate() override;
    void onFrame() override;
    void onCollisionEnter(const dr::Collision& collision) override;

    static constexpr float kDamageShare = 0.5f;  // of the run's start health
    static constexpr float kLeftBehind = 200;
    static constexpr double kExplosionLife = 3;  // seconds of game time
    static constexpr double kLingerTime = 5;     // an obstacle of kind 3 without explosion

private:
    void damageRoller();
};
