#pragma once
// PowerUp: refills the gun's ammunition, the roller's health or its boost storage when
// the roller touches it. Any type other than "Ammo", "Health" and "Boost" is inert.
#include "platform/engine.hpp"
#include "platform/media.hpp"
#include "platform/physics.hpp"

#include <string>
#include <vector>

class MainWeapon;
class MainRoller;
class UIManager;

class PowerUp : public dr::Component {
public:
    std::string powerUpType;  // template value: "Ammo", "Health" or "Boost"
    dr::Ref<MainWeapon> mainWeapon;
    dr::Ref<MainRoller> mainRoller;
    std::vector<dr::Ref<dr::AudioSource>> soundEffects;
    dr::Ref<UIManager> uiManager;

    void onCreate() override;
    void onTriggerEnter(dr::Collider& other) override;

    static constexpr int kAmmoGain = 10;
    static constexpr float kHealthShare = 0.2f;   // of the run's start health
    static constexpr float kBoosterShare = 0.5f;  // of the run's start boost storage
};
