/*
 * Drives a zombie from the physics step: measure the distance to the roller, keep to the road, act
 * by distance band, then settle death, removal and facing. Contacts don't kill directly; they
 * lower health, and the next onPhysicsStep sees it at zero and calls die. Drum and bullet hits
 * share canDamage, which DamageCallDown sets again after the cooldown. The scene named by
 * kPromoScene swaps in a simpler chase and drops no coins.
 */
#include "actors/enemy.hpp"

#include "hud/distance_calculator.hpp"
#include "hud/ui_manager.hpp"
#include "vehicle/bullet.hpp"
#include "vehicle/main_roller.hpp"
#include "vehicle/rotating_edges.hpp"

#include <glm/geometric.hpp>

#include <string>

namespace {

constexpr const char* kPromoScene = "Promo";
constexpr float kPromoAttackDistance = 5;
constexpr float kKillScore = 20;
constexpr double kRemainsLife = 3;  // seconds of game time the broken remains stay
constexpr float kFaceAhead = -90;   // yaw of a zombie ahead of the roller: back along the road
constexpr float kFaceBehind = 90;

// The animator's parameters of the distance bands, as strings made once: the band is shown
// every physics step, and its lookup then builds no text.
const std::string kBandParameters[] = {"noAnimation", "isIdle", "isWalking", "isAttacking"};
const std::string& kNoAnimation = kBandParameters[0];
const std::string& kIsIdle = kBandParameters[1];
const std::string& kIsWalking = kBandParameters[2];
const std::string& kIsAttacking = kBandParameters[3];

// Keeps the order getComponents gives, since callers pick a sound by its index.
std::vector<dr::Ref<dr::AudioSource>> soundsOf(dr::Engine& e) {
    std::vector<dr::Ref<dr::AudioSource>> out;
    if (dr::GameObject* o = e.find("SoundsEffects"))
        for (dr::AudioSource* s : o->getComponents<dr::AudioSource>()) out.emplace_back(s);
    return out;
}

}  // namespace

void Enemy::onCreate() {
    dr::Engine& e = engine();
    if (dr::GameObject* edge = e.find("RotatingEdge1")) {
        rotatingEdge = edge->getComponent<RotatingEdges>();
        // The heal amount is copied once here, so later changes on the edge don't reach this
        // zombie. Without the edge it stays 0 and hits heal nothing.
        if (rotatingEdge) mainRollerHealthRecovery = rotatingEdge->mainRollerHealthRecovery;
    }
    rb = gameObject().getComponent<dr::Rigidbody>();
    if (dr::GameObject* roller = e.find("MainRoller")) {
        mainRoller = roller;
        mainrollerScript = roller->getComponent<MainRoller>();
    }
    fgroundFitter = gameObject().getComponent<dr::GroundFitter>();
    enemyAnimator = gameObject().getComponent<dr::Animator>();
    soundsEffects = soundsOf(e);
}

void Enemy::onPhysicsStep() {
    // A zombie that died earlier in this frame waits for its removal without a second death.
    if (gameObject().isMarkedForDestroy()) return;
    if (mainRoller) {
        // Measured before the lane clamp and the walk below, so the band reflects where the zombie
        // stood when the step began.
        distanceFromMainRoller = glm::distance(mainRoller->transform.position(), transform().position());
        if (rb) {
            // Pushes can shove the body sideways; z is brought back into [-4.5, 4.5], so 5.2
            // becomes 4.5 while x and y stay.
            dr::Vec3 p = transform().position();
            if (p.z < -kLaneLimit)
                transform().setPosition(dr::Vec3{p.x, p.y, -kLaneLimit});
            else if (p.z > kLaneLimit)
                transform().setPosition(dr::Vec3{p.x, p.y, kLaneLimit});
            if (engine().activeSceneName() != kPromoScene)
                stepBehaviour(distanceFromMainRoller);
            else
                stepPromo(distanceFromMainRoller);
        }
    }
    if (!rb) engine().log.info("Enemy " + std::to_string(enemyID) + " physics body is missing");

    // Outside the roller check, so a zombie with no hits left dies even when there is no roller.
    if (health <= 0) die();
    if (!mainRoller) return;
    if (mainRoller->transform.position().x - transform().position().x >= kLeftBehind) engine().destroy(gameObject());
    faceRoller();
}

// Picks one band from the distance: 300 stands still, 120 idles, 50 walks, and exactly 8 already
// attacks. Needs mainRoller, which onPhysicsStep has checked.
void Enemy::stepBehaviour(float d) {
    if (d >= kStillDistance) {
        showOnly(kNoAnimation);
    } else if (d >= kIdleDistance) {
        showOnly(kIsIdle);
    } else if (d > kAttackDistance) {
        groan();
        const dr::Vec3 p = transform().position();
        // Only x comes from the roller, so the zombie keeps its lane and height. At speed 2 and a
        // step of 0.02 s it advances 0.04 units.
        const dr::Vec3 target{mainRoller->transform.position().x, p.y, p.z};
        transform().setPosition(dr::moveTowards(p, target, speed * engine().time.deltaTime()));
        showOnly(kIsWalking);
    } else {
        showOnly(kIsAttacking);
    }
}

// Unlike stepBehaviour, this walks at any distance and heads for the roller on all three axes.
void Enemy::stepPromo(float d) {
    groan();
    transform().setPosition(
        dr::moveTowards(transform().position(), mainRoller->transform.position(), speed * engine().time.deltaTime()));
    if (enemyAnimator) {
        enemyAnimator->setBool("promoWalk", true);
        // Clears the band parameters so that promoWalk plays alone; within 5 units the block below
        // turns isAttacking back on in the same step.
        for (const std::string& p : kBandParameters) enemyAnimator->setBool(p, false);
    }
    if (d <= kPromoAttackDistance && enemyAnimator) {
        enemyAnimator->setBool("noAnimation", false);
        enemyAnimator->setBool("isIdle", false);
        enemyAnimator->setBool("isWalking", false);
        enemyAnimator->setBool("isAttacking", true);
    }
}

// Called on every walking step, so the isPlaying check lets a groan finish instead of restarting
// it.
void Enemy::groan() {
    zombieGroun = gameObject().getComponent<dr::AudioSource>();
    if (zombieGroun && !zombieGroun->isPlaying()) zombieGroun->play();
}

// A parameter that is already true is taken to mean the others are false, so code that sets a band
// parameter elsewhere must clear the rest, as stepPromo does.
void Enemy::showOnly(const std::string& parameter) {
    // Parameters change only when the band changes.
    if (!enemyAnimator || enemyAnimator->getBool(parameter)) return;
    for (const std::string& p : kBandParameters)
        if (p != parameter) enemyAnimator->setBool(p, false);
    enemyAnimator->setBool(parameter, true);
}

// The score, the kill count and the remains are each skipped when their object or template is
// absent; the zombie is removed regardless.
void Enemy::die() {
    dr::Engine& e = engine();
    if (e.activeSceneName() != kPromoScene) dropCoins();
    if (brokenTemplate) {
        dr::GameObject& remains = e.instantiate(brokenTemplate, transform().position());
        e.destroy(remains, kRemainsLife);
    }
    if (dr::GameObject* ui = e.find("UIManager")) {
        uiManager = ui->getComponent<UIManager>();
        if (uiManager) uiManager->CurrentGameKills();
    }
    if (dr::GameObject* score = e.find("DistanceCalculator")) {
        scoreAddition = score->getComponent<DistanceCalculator>();
        if (scoreAddition) scoreAddition->ScoreAddingFromOthers(kKillScore);
    }
    e.destroy(gameObject());
}

void Enemy::dropCoins() {
    if (!coinTemplate) return;
    // N is drawn afresh before every coin, so the first coin always comes.
    struct Table {
        int nMin, nMax;  // N in [nMin, nMax)
        float dxMax;
    };
    // With the redraw, kinds up to 3 drop 1 or 2 coins, kinds 4 and 5 drop 2 to 4, and higher
    // kinds drop 3 to 6. The smallest N sets the guaranteed count and the largest N sets the
    // ceiling.
    const Table table = enemyID <= 3 ? Table{1, 3, 2} : enemyID <= 5 ? Table{2, 5, 2} : Table{3, 7, 3};
    dr::Random& random = engine().random;
    const dr::Vec3 p = transform().position();
    for (int made = 0; made < random.range(table.nMin, table.nMax); ++made) {
        const float dx = random.range(0.0f, table.dxMax);
        const float dy = random.range(2.0f, 4.0f);
        engine().instantiate(coinTemplate, p + dr::Vec3{dx, dy, 0});
    }
}

// Sets the yaw only when it differs; level with the roller (ahead is 0) the zombie keeps its last
// facing.
void Enemy::faceRoller() {
    if (!fgroundFitter) return;
    const float ahead = transform().position().x - mainRoller->transform.position().x;
    if (ahead > 0 && fgroundFitter->yaw() != kFaceAhead)
        fgroundFitter->setYaw(kFaceAhead);
    else if (ahead < 0 && fgroundFitter->yaw() != kFaceBehind)
        fgroundFitter->setYaw(kFaceBehind);
}

// Shared by both kinds of hit. The gain is added without an upper limit here.
void Enemy::healRoller() {
    if (mainrollerScript) mainrollerScript->health += mainRollerHealthRecovery;
    if (dr::GameObject* ui = engine().find("UIManager")) {
        uiManager = ui->getComponent<UIManager>();
        if (uiManager) uiManager->HealthBoosterAmmoAddingAnimation("health");
    }
}

void Enemy::onCollisionEnter(const dr::Collision& collision) {
    // During the cooldown the whole contact is ignored: no healing, no damage and no sound.
    if (!canDamage || !collision.gameObject || collision.tag() != "Player") return;
    healRoller();
    health -= 1;
    if (!soundsEffects.empty() && soundsEffects[0]) soundsEffects[0]->play();
    // Cleared before the sequence starts, so a second contact in the same step finds the shield
    // already up.
    canDamage = false;
    startSequence(DamageCallDown());
}

void Enemy::onTriggerEnter(dr::Collider& other) {
    // A bullet arriving during the cooldown returns here, before DestoryBullet, so this method
    // leaves it flying.
    if (!canDamage || other.tag() != "Bullet") return;
    healRoller();
    canDamage = false;
    health -= 1;
    if (Bullet* bullet = other.gameObject().getComponent<Bullet>()) bullet->DestoryBullet();
    startSequence(DamageCallDown());
}

// With the default 0.1 s, a zombie takes at most about ten hits per second of game time, whatever
// the source.
dr::Sequence Enemy::DamageCallDown() {
    co_await dr::waitGameSeconds(damageCooldownTime);
    canDamage = true;
}
