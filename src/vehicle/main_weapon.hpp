#pragma once
// MainWeapon: the gun on the drum's right. It aims at the zombie in its detection
// volume (a trigger on its own object) and fires homing bullets, automatically or by button.
#include "platform/engine.hpp"
#include "platform/media.hpp"
#include "platform/physics.hpp"
#include "platform/ui.hpp"

class PlayerData;

class MainWeapon : public dr::Component {
public:
    dr::Ref<dr::GameObject> mainRoller;
    int ammo = 10;
    dr::Ref<dr::GameObject> weaponTarget;
    dr::TemplateRef bulletTemplate;
    dr::Ref<dr::GameObject> weaponMouth;
    float fireRate = 0.1f;
    float canFire = 0.1f;
    bool autoFire = false;
    dr::Ref<dr::Animator> autoFiringAnimation;
    int mainWeaponLevel = 1;
    dr::Ref<dr::GameObject> EmptyPanel;
    dr::Ref<dr::Animator> EmptyPanelAnm;
    bool showEmptyAmmoDailog = true;
    dr::Ref<dr::Text> emptyDialogText;
    dr::Ref<PlayerData> playerData;

    void onStart() override;
    void onFrame() override;
    void onTriggerStay(dr::Collider& other) override;

    void AutoFiring();
    void ManualFiring();
    void MainWeaponUpgrades();
};
