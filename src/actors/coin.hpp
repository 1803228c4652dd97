#pragma once
// Coin: a blood coin. It spins, is pulled in by the roller within 4.5 units and, once
// touched, flies across the screen into the HUD's blood-drop icon, where it adds one coin
// to the balance and one to the run's count.
#include "platform/engine.hpp"
#include "platform/media.hpp"
#include "platform/physics.hpp"
#include "platform/ui.hpp"

#include <vector>

class UIManager;
class PlayerData;

class Coin : public dr::Component {
public:
    dr::Ref<UIManager> uiManager;
    dr::Ref<dr::GameObject> mainRoller;
    dr::Ref<dr::RectTransform> bloodDropImage;
    dr::Vec3 coinEndingPositon{0};  // the world point under the icon, at the coin's depth
    dr::Ref<dr::Animator> bloodDropImageAnimator;
    bool movesToBloodDropImage = false;
    dr::Ref<PlayerData> playerData;
    std::vector<dr::Ref<dr::AudioSource>> soundEffect;

    void onCreate() override;
    void onFrame() override;
    void onTriggerEnter(dr::Collider& other) override;

    static constexpr float kSpinSpeed = 150;     // degrees per second about the coin's own z
    static constexpr float kMagnetRange = 4.5f;  // the roller pulls coins closer than this
    static constexpr float kMagnetStep = 0.6f;   // units per frame, whatever the frame time
    static constexpr float kFlightStep = 3;      // units per frame towards the icon
    static constexpr float kLeftBehind = 100;

private:
    void flyToIcon();
    bool credited = false;
};
