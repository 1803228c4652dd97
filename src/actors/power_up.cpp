/*
 * Applies a pickup when the roller touches it. onCreate finds the gun and the roller;
 * onTriggerEnter fetches sounds and UIManager afresh, then the type string decides which value
 * grows, which sound plays and which HUD animation runs.
 */
#include "actors/power_up.hpp"

#include "hud/ui_manager.hpp"
#include "vehicle/main_roller.hpp"
#include "vehicle/main_weapon.hpp"

void PowerUp::onCreate() {
    dr::Engine& e = engine();
    if (dr::GameObject* w = e.find("MainWeapon01")) mainWeapon = w->getComponent<MainWeapon>();
    if (dr::GameObject* r = e.find("MainRoller")) mainRoller = r->getComponent<MainRoller>();
}

void PowerUp::onTriggerEnter(dr::Collider& other) {
    if (other.tag() != "Player" || gameObject().isMarkedForDestroy()) return;
    dr::Engine& e = engine();
    soundEffects.clear();
    if (dr::GameObject* o = e.find("SoundsEffects"))
        for (dr::AudioSource* s : o->getComponents<dr::AudioSource>()) soundEffects.emplace_back(s);
    uiManager = nullptr;
    if (dr::GameObject* ui = e.find("UIManager")) uiManager = ui->getComponent<UIManager>();

    std::size_t sound = 0;
    const char* animation = nullptr;
    if (powerUpType == "Ammo") {
        if (mainWeapon) {
            mainWeapon->ammo += kAmmoGain;
            mainWeapon->showEmptyAmmoDailog = true;  // the empty-ammo notice may show again
        }
        sound = 2;
        animation = "ammo";
    } else if (powerUpType == "Health") {
        // With a start health of 100 this adds 20; the sum isn't capped here.
        if (mainRoller && uiManager) mainRoller->health += kHealthShare * uiManager->startHealth;
        sound = 3;
        animation = "health";
    } else if (powerUpType == "Boost") {
        // The share needs UIManager's start value, so without it nothing is added, yet the pickup
        // is still used up.
        if (mainRoller && uiManager) {
            mainRoller->boostingStorage += kBoosterShare * uiManager->startBoosterStorage;
            mainRoller->showEmptyBoosterDialog = true;
        }
        sound = 4;
        animation = "booster";
    } else {
        // Leaves before the sound and the destroy, so an unknown type stays on the road and a null
        // animation never reaches the HUD.
        return;
    }
    if (sound < soundEffects.size() && soundEffects[sound]) soundEffects[sound]->play();
    if (uiManager) uiManager->HealthBoosterAmmoAddingAnimation(animation);
    e.destroy(gameObject());
}
