/*
 * Turns a roller contact into damage and, depending on obsticalID, an explosion and removal.
 * onCreate finds the roller once, while onCollisionEnter looks up UIManager at each contact,
 * because damageRoller needs its startHealth.
 */
#include "actors/obsticals.hpp"

#include "hud/ui_manager.hpp"
#include "vehicle/main_roller.hpp"

void Obsticals::onCreate() {
    if (dr::GameObject* r = engine().find("MainRoller")) {
        mainRoller = r;
        mainRollerScript = r->getComponent<MainRoller>();
    }
}

void Obsticals::onFrame() {
    if (mainRoller && mainRoller->transform.position().x - transform().position().x >= kLeftBehind)
        engine().destroy(gameObject());
}

void Obsticals::damageRoller() {
    // The loss is a share of the starting health, not of what is left: from a start of 100 each
    // hit costs 50, even at 60.
    if (mainRollerScript && uiManager) mainRollerScript->health -= kDamageShare * uiManager->startHealth;
}

void Obsticals::onCollisionEnter(const dr::Collision& collision) {
    // An obstacle already blown up this frame hits nothing more.
    if (!collision.gameObject || collision.tag() != "Player" || gameObject().isMarkedForDestroy()) return;
    dr::Engine& e = engine();
    // Reset first, so a failed lookup leaves null and damageRoller then does nothing.
    uiManager = nullptr;
    if (dr::GameObject* ui = e.find("UIManager")) uiManager = ui->getComponent<UIManager>();
    if (uiManager) uiManager->HealthBoosterAmmoAddingAnimation("damage");

    if (obsticalID < 3 || obsticalID == 4) {
        damageRoller();
        if (explostionTemplate) {
            dr::GameObject& boom = e.instantiate(explostionTemplate, transform().position() + dr::Vec3{2, 0, 0}, dr::kIdentity);
            e.destroy(boom, kExplosionLife);
        }
        e.destroy(gameObject());
    } else if (obsticalID == 3 && !explostionTemplate) {
        damageRoller();
        e.destroy(gameObject(), kLingerTime);
    }
}
