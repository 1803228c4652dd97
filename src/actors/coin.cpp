/*
 * Takes a coin from spinning pickup to paid-out coin. onCreate looks up the scene objects,
 * onTriggerEnter sets movesToBloodDropImage, and from then on onFrame calls flyToIcon until the
 * coin reaches its target. Arrival sets credited, pays through PlayerData and UIManager, and
 * destroys the coin. Those two flags are the state that links contact, flight and payout.
 */
#include "actors/coin.hpp"

#include "core/player_data.hpp"
#include "hud/ui_manager.hpp"
#include "platform/render.hpp"

#include <glm/geometric.hpp>

#include <cmath>

namespace {

// The camera that draws the scene: the one tagged "MainCamera", else the first active one.
dr::Camera* mainCamera(dr::Engine& e) {
    if (dr::GameObject* o = e.findWithTag("MainCamera"))
        if (auto* c = o->getComponent<dr::Camera>()) return c;
    // Reached also when the tagged object exists but carries no Camera.
    for (dr::Camera* c : e.allComponents<dr::Camera>())
        if (c->enabled && c->gameObject().activeInHierarchy()) return c;
    return nullptr;
}

}  // namespace

void Coin::onCreate() {
    dr::Engine& e = engine();
    dr::Log& log = e.log;
    if (dr::GameObject* ui = e.find("UIManager")) uiManager = ui->getComponent<UIManager>();
    if (!uiManager) log.warning("uiManagr is null");
    mainRoller = e.find("MainRoller");
    if (!mainRoller) log.warning("mainRoller is null");
    if (dr::GameObject* pd = e.find("PlayerData")) playerData = pd->getComponent<PlayerData>();
    if (!playerData) log.warning("playerData is null");
    if (dr::GameObject* icon = e.find("BloodDropImage")) {
        bloodDropImage = icon->getComponent<dr::RectTransform>();
        bloodDropImageAnimator = icon->getComponent<dr::Animator>();
    }
    if (!bloodDropImage) log.warning("bloodDropImage is null");
}

void Coin::onFrame() {
    dr::Engine& e = engine();
    transform().rotateLocal(dr::Vec3{0, 0, 1}, kSpinSpeed * e.time.deltaTime());

    if (mainRoller) {
        const dr::Vec3 roller = mainRoller->transform.position();
        if (glm::distance(transform().position(), roller) < kMagnetRange)
            transform().setPosition(dr::moveTowards(transform().position(), roller, kMagnetStep));
    }

    if (movesToBloodDropImage && !credited) flyToIcon();

    // The roller travels towards +x, so with the roller at x = 350 a coin at x = 250 or less is
    // dropped.
    if (mainRoller && mainRoller->transform.position().x - transform().position().x >= kLeftBehind) e.destroy(gameObject());
}

// Recomputes the target on each call, because both the camera and the coin may have moved since
// the last frame.
void Coin::flyToIcon() {
    dr::Engine& e = engine();
    const dr::Vec3 here = transform().position();
    coinEndingPositon = here;
    if (dr::GameObject* icon = e.find("BloodDropImage")) bloodDropImage = icon->getComponent<dr::RectTransform>();
    dr::Camera* camera = mainCamera(e);
    // Without an icon or a camera there is nowhere to fly: the coin counts where it is.
    if (bloodDropImage && camera) {
        const dr::Vec3 screen = bloodDropImage->worldCenter();
        const dr::Camera::Ray ray = camera->screenPointToRay(dr::Vec2{screen.x, screen.y});
        // The plane through the coin that faces the camera.
        const dr::Vec3 normal = -camera->transform().forward();
        const float denom = glm::dot(normal, ray.direction);
        // A ray almost parallel to the plane has no usable crossing; the target then stays at the
        // coin's own position and it is credited on the spot.
        if (std::fabs(denom) > 1e-6f) {
            // Solves dot(normal, origin + direction * t - here) = 0 for t. With the camera at the
            // origin looking along +z, normal is (0,0,-1); for a coin at z = 20 and direction
            // (0,0,1), denom is -1, the numerator is -20 and t is 20.
            const float t = glm::dot(normal, here - ray.origin) / denom;
            coinEndingPositon = ray.origin + ray.direction * t;
        }
    }
    if (transform().position() != coinEndingPositon) {
        transform().setPosition(dr::moveTowards(transform().position(), coinEndingPositon, kFlightStep));
        if (bloodDropImageAnimator) bloodDropImageAnimator->setTrigger("Trigger");
    }
    // The comparison is exact, so the flight ends only when moveTowards yields the target itself.
    if (transform().position() == coinEndingPositon) {
        // Stops onFrame from starting another flight step and paying twice.
        credited = true;
        if (playerData) playerData->UpdateTotalCoins();
        if (uiManager) uiManager->CurrentGameCoinsAdd();
        e.destroy(gameObject());
    }
}

void Coin::onTriggerEnter(dr::Collider& other) {
    if (other.tag() != "Player" || movesToBloodDropImage) return;
    soundEffect.clear();
    if (dr::GameObject* o = engine().find("SoundsEffects"))
        for (dr::AudioSource* s : o->getComponents<dr::AudioSource>()) soundEffect.emplace_back(s);
    if (soundEffect.size() > 1 && soundEffect[1]) soundEffect[1]->play();
    // Once touched the coin can touch nothing more.
    if (auto* own = gameObject().getComponent<dr::Collider>()) own->enabled = false;
    movesToBloodDropImage = true;
}
