/*
 * Mounts the gun beside the drum, aims it and fires. The trigger callback supplies `weaponTarget`;
 * each frame then follows the drum, aims, and fires if a target, the ammo and the elapsed
 * `fireRate` allow it. AutoFiring and ManualFiring change only the mode, the rate and the animator
 * flags, and the firing test in onFrame picks up the new mode.
 */
#include "vehicle/main_weapon.hpp"

#include "core/player_data.hpp"
#include "platform/interpolation.hpp"
#include "vehicle/bullet.hpp"
#include "vehicle/level_tables.hpp"

namespace {

const dr::Vec3 kMountOffset{0, 0, -2.33f};  // on the drum's right-hand side
constexpr float kAlongRoad = 90;           // yaw that points the gun along +x
constexpr float kAutoFireRate = 1;         // seconds between automatic shots
constexpr float kManualFireRate = 0.1f;    // fastest manual fire

}  // namespace

void MainWeapon::onStart() {
    if (mainRoller) {
        transform().setPosition(mainRoller->transform.position() + kMountOffset);
        // Placed from the drum every frame: drawn with the drum between physics steps.
        engine().interpolation().drawWith(gameObject(), *mainRoller);
    }
    playerData = engine().findComponent<PlayerData>("PlayerData");
    if (playerData) mainWeaponLevel = playerData->mainWeaponLevel;
    MainWeaponUpgrades();
}

void MainWeapon::onFrame() {
    dr::Engine& e = engine();
    // 1. Follow the drum.
    if (mainRoller) transform().setPosition(mainRoller->transform.position() + kMountOffset);
    // 2. Aim.
    if (weaponTarget) {
        transform().lookAt(targetCentre(*weaponTarget));
    } else if (transform().eulerAngles().y != kAlongRoad) {
        transform().setEulerAngles(dr::Vec3{0, kAlongRoad, 0});
    }
    // 3. Fire; a press while the gun is not ready is lost.
    if (ammo >= 1) {
        const float clock = e.time.time();
        // Both modes need a target, so a button press without one does nothing. In automatic mode
        // a shot at 12 s puts the next one after 13 s.
        if (weaponTarget && clock > canFire &&
            (autoFire || e.input.getButtonDown("ManualFiring") || e.input.getKeyDown(dr::Key::Space))) {
            dr::Vec3 muzzle = weaponMouth ? weaponMouth->transform.position() : transform().position();
            if (bulletTemplate) {
                dr::GameObject& shot = e.instantiate(bulletTemplate, muzzle);
                if (auto* b = shot.getComponent<Bullet>()) b->bulletTarget = weaponTarget;
            }
            canFire = clock + fireRate;
            ammo -= 1;
        }
        // The frame that fires the last shot ends here too, so the empty notice comes a frame
        // later.
        return;
    }
    // 4. Empty: once per emptying.
    if (ammo <= 0 && showEmptyAmmoDailog) {
        if (EmptyPanel) EmptyPanel->setActive(true);
        if (emptyDialogText) emptyDialogText->text = "No Ammo";
        showEmptyAmmoDailog = false;
        if (EmptyPanelAnm) EmptyPanelAnm->setTrigger("Trigger");
    }
}

void MainWeapon::onTriggerStay(dr::Collider& other) {
    // With several zombies inside, the last one reported wins.
    if (other.tag() == "Enemy") weaponTarget = &other.gameObject();
}

// Toggles between the modes. A wait already set in `canFire` stays: after an automatic shot,
// manual fire still has to wait out that second.
void MainWeapon::AutoFiring() {
    if (autoFire) {
        fireRate = kManualFireRate;
        autoFire = false;
        if (autoFiringAnimation && !autoFiringAnimation->getBool("ManualFiring")) {
            autoFiringAnimation->setBool("ManualFiring", true);
            autoFiringAnimation->setBool("AutoFiring", false);
        }
    } else {
        fireRate = kAutoFireRate;
        autoFire = true;
        if (autoFiringAnimation && !autoFiringAnimation->getBool("AutoFiring")) {
            autoFiringAnimation->setBool("AutoFiring", true);
            autoFiringAnimation->setBool("ManualFiring", false);
        }
    }
}

// Switches one way only, so repeated calls do nothing more, unlike AutoFiring.
void MainWeapon::ManualFiring() {
    if (!autoFire) return;
    fireRate = kManualFireRate;
    autoFire = false;
    if (autoFiringAnimation && !autoFiringAnimation->getBool("ManualFiring")) {
        autoFiringAnimation->setBool("ManualFiring", true);
        autoFiringAnimation->setBool("AutoFiring", false);
    }
}

// Replaces the current ammo with the level's starting shots; the result is ignored, so a level
// without a row keeps the ammo it has.
void MainWeapon::MainWeaponUpgrades() { leveltables::weaponAmmo(mainWeaponLevel, ammo); }
