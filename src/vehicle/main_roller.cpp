/*
 * Runs the drum from start-up to death. Start-up picks level, controls and looks, puts a marker
 * ahead and, outside the Promo scene, lays the first tile. After that each physics step follows a
 * fixed order: force, health drain, clamping, lanes, boost, ground, death. Lane moves outlast a
 * step: it sets `desiredZPosition` and `isMoving`, and a sequence moves the drum across and clears
 * the flag. `uiManager` supplies the kill count and the upper limits, and the parts that need it
 * are skipped without it.
 */
#include "vehicle/main_roller.hpp"

#include "core/player_data.hpp"
#include "hud/ui_manager.hpp"
#include "vehicle/level_tables.hpp"
#include "vehicle/player.hpp"
#include "vehicle/swipe_control.hpp"

namespace {

constexpr float kLaneOffset = 4.5f;      // lanes at z = -4.5, 0 and 4.5
// 200 health lasts 250 seconds if nothing else changes it.
constexpr float kHealthDrain = 0.8f;     // health per second of game time
// A frame time of 0.02 s gives 1 unit a step, so crossing one lane takes five steps.
constexpr float kLaneStepSpeed = 50;     // units per second of frame time while changing lanes
constexpr float kLaneStepLead = 0.05f;   // the lane target lies this far ahead along x
constexpr double kLaneStepWait = 0.01;   // game seconds between two lane steps

// Ground chain distances along x.
constexpr float kFirstMarkerAhead = 1950;
constexpr float kTileLength = 2000;
constexpr float kDestroyerBehind = 2250;
constexpr float kDestroyerHeight = 0.5f;

bool isPromo(const dr::Engine& e) { return e.activeSceneName() == "Promo"; }

void playIfStopped(dr::ParticleSystem* p) {
    if (p && !p->isPlaying()) p->play();
}
void stopIfPlaying(dr::ParticleSystem* p) {
    if (p && p->isPlaying()) p->stop();
}

}  // namespace

// ---- start-up ----

void MainRoller::onStart() {
    dr::Engine& e = engine();
    // 1. The capture scene has no player data: it drives a fixed top-level drum.
    if (isPromo(e)) {
        forwardForce = 4000;
        health = 200;
        fuelStorage = 300;
        leveltables::dressDrum(*this, leveltables::TyreShape::Mesh10, leveltables::AnchorShape::Mesh08,
                               leveltables::Surface::Marble02);
    }
    // 2.
    sceneTime = 0;
    mainRollerRb = gameObject().getComponent<dr::Rigidbody>();
    // 3. The generation marker, and the first tile at its template's own position.
    const dr::Vec3 p = transform().position();
    // With generationDistance at -1500 the drum travels 450 units (1950 - 1500) before
    // GeneratingGrounds adds its first tile.
    if (groundGeneratingReference)
        groundGeneratingMarker = &e.instantiate(groundGeneratingReference, p + dr::Vec3{kFirstMarkerAhead, 0, 0}, dr::kIdentity);
    if (!isPromo(e)) {
        // A negative index would turn into a huge std::size_t, so the one size test covers both
        // ends.
        const int i = e.random.range(0, 3);
        if (std::size_t(i) < groundTemplates.size() && groundTemplates[std::size_t(i)])
            e.instantiate(groundTemplates[std::size_t(i)], groundTemplates[std::size_t(i)]->position, dr::kIdentity);
    }
    // 4.
    if (!isPromo(e)) {
        // Must come before step 6, where ControlType and MainRollerUpgrades read the data and the
        // level.
        playerData = e.findComponent<PlayerData>("PlayerData");
        if (playerData) mainRollerLevel = playerData->mainoRollerLevel;
    }
    // 5.
    soundEffects = gameObject().getComponents<dr::AudioSource>();
    // 6.
    if (!isPromo(e)) {
        ControlType();
        MainRollerUpgrades();
    }
}

// 0 selects swipes and 1 the buttons; other values, or no player data, leave the current choice.
void MainRoller::ControlType() {
    if (!playerData) return;
    if (playerData->controlType == 0)
        isSwapControl = true;
    else if (playerData->controlType == 1)
        isSwapControl = false;
}

// Sets health and fuel to the row's full values, so a call in mid-run refills them, and it brings
// back a forward force that checkDeath has set to 0.
void MainRoller::MainRollerUpgrades() {
    const leveltables::RollerRow* row = leveltables::rollerLevel(mainRollerLevel);
    if (!row) return;
    forwardForce = row->forwardForce;
    health = row->health;
    fuelStorage = row->fuelStorage;
    leveltables::dressDrum(*this, row->tyre, row->anchors, row->surface);
}

// ---- physics step ----

void MainRoller::onPhysicsStep() {
    dr::Engine& e = engine();
    const float dt = e.time.deltaTime();
    sceneTime += dt;                        // 1
    applyBloodOverlay();                    // 2
    // The force is scaled by the step length: 4000 at 0.02 s pushes with 80. Fuel is a condition
    // here, and this step does not use it up.
    if (fuelStorage > 0) push(forwardForce * dt);  // 3
    // Drained before the clamp in 5, which brings an overshoot below zero back to 0 before the
    // death test.
    if (health > 0) health -= kHealthDrain * dt;   // 4
    keepWithinBounds();                     // 5
    showDamageSmoke();                      // 6
    takeLaneRequests();                     // 7, 8
    takeBoost(dt);                          // 9, 10, 11
    GeneratingGrounds();                    // 12
    checkDeath();                           // 13
}

void MainRoller::push(float force) {
    if (mainRollerRb) mainRollerRb->addForce(dr::Vec3{force, 0, 0}, dr::ForceMode::Force);
}

// The kill count stays the same over many steps, so the flag lets each texture go on once. With 2
// kills blood01 is set and the flag drops; the third kill raises it, ready for blood02 at 5.
void MainRoller::applyBloodOverlay() {
    if (!uiManager) return;
    const int k = uiManager->currentGameKills;
    // One chain: the count that applies a texture clears the flag, the next count re-arms it.
    if (k == 2 && changeBloodTexture) {
        putBlood(blood01);
    } else if (k == 3 && !changeBloodTexture) {
        changeBloodTexture = true;
    } else if (k == 5 && changeBloodTexture) {
        putBlood(blood02);
    } else if (k == 6 && !changeBloodTexture) {
        changeBloodTexture = true;
    } else if (k == 10 && changeBloodTexture) {
        putBlood(blood03);
    } else if (k == 11 && !changeBloodTexture) {
        changeBloodTexture = true;
    } else if (k == 20 && changeBloodTexture) {
        putBlood(blood04);
    } else if (k == 21 && !changeBloodTexture) {
        changeBloodTexture = true;
    }
}

void MainRoller::putBlood(const std::shared_ptr<dr::Texture>& blood) {
    if (outerTyreMaterial && outerTyreMaterial->material) {
        outerTyreMaterial->material->enableKeyword("_TEXTRUEALBEDO");
        outerTyreMaterial->material->setTexture("_BloodMap", blood);
    }
    // Cleared even without a material, so the chain in applyBloodOverlay advances just the same.
    changeBloodTexture = false;
}

void MainRoller::keepWithinBounds() {
    if (uiManager) {
        if (health > uiManager->startHealth) health = uiManager->startHealth;
        if (boostingStorage > uiManager->startBoosterStorage) boostingStorage = uiManager->startBoosterStorage;
    }
    if (health < 0) health = 0;
}

void MainRoller::showDamageSmoke() {
    if (!uiManager) return;
    // 40 of 200 gives a float a little above 0.2, so only the first smoke plays; 39 of 200 starts
    // both. With 0 of 0 the ratio is NaN, matches no branch and leaves the smoke as it is.
    const float ratio = uiManager->currentHealth / uiManager->startHealth;
    // The 0.2 limit is a double: one fifth in single precision lies just above it.
    const double r = ratio;
    if (r >= 0.5) {
        stopIfPlaying(smokeDamage.get());
        stopIfPlaying(smokeDamge2.get());
    } else if (r > 0.2 && r < 0.5) {
        playIfStopped(smokeDamage.get());
        stopIfPlaying(smokeDamge2.get());
    } else if (r <= 0.2) {
        playIfStopped(smokeDamage.get());
        playIfStopped(smokeDamge2.get());
    }
}

// Swipes count only under swipe control and the buttons only without it, while the A and D keys
// work in both. A move needs the last one finished and `moveRate` seconds gone since it began.
void MainRoller::takeLaneRequests() {
    dr::Engine& e = engine();
    const float clock = e.time.time();
    const bool ready = clock > CanMove && !isMoving;
    const bool swipes = swapControl && isSwapControl;

    float z = transform().position().z;
    // A left move adds to z: from -4.5 it goes to 0, from 0 to 4.5, and at 4.5 it is refused.
    if (z >= -kLaneOffset && z < kLaneOffset) {
        const bool wanted = (swipes && swapControl->swipeLeft && ready) ||
                            (e.input.getButtonDown("LeftMove") && !isSwapControl && ready) ||
                            (e.input.getKeyDown(dr::Key::A) && ready);
        if (wanted) {
            isMoving = true;
            desiredZPosition = z + kLaneOffset;
            CanMove = clock + moveRate;
            startSequence(MainRollerLeftMoves());
        }
    }

    // The left move may just have started: `isMoving` then refuses this one.
    const bool stillReady = clock > CanMove && !isMoving;
    z = transform().position().z;
    if (z > -kLaneOffset && z <= kLaneOffset) {
        const bool wanted = (swipes && swapControl->swipeRight && stillReady) ||
                            (e.input.getButtonDown("RightMove") && !isSwapControl && stillReady) ||
                            (e.input.getKeyDown(dr::Key::D) && stillReady);
        if (wanted) {
            isMoving = true;
            desiredZPosition = z - kLaneOffset;
            CanMove = clock + moveRate;
            startSequence(MainRollerRightMoves());
        }
    }
}

// Boosting adds to the forward push and does not ask for fuel. Holding the button spends storage,
// while the press and release edges switch flames and sound.
void MainRoller::takeBoost(float dt) {
    dr::Engine& e = engine();
    // 9. Boosting while held.
    if (e.input.getButton("BoostButton") && boostingStorage > 0) {
        push(boosterForce * dt);
        boostingStorage -= dt;
    }
    // 10. The button's edges. A step sees every edge since the last one, so a tap shorter
    // than a step brings a press and a release together: it ends released (below).
    const bool released = e.input.getButtonUp("BoostButton") && !e.input.getButton("BoostButton");
    if (e.input.getButtonDown("BoostButton")) {
        if (boostingStorage > 0) {
            if (boosterFlame) boosterFlame->play();
            if (boosterFlameSmall) boosterFlameSmall->stop();
            if (boosterFlameVerySmall) boosterFlameVerySmall->stop();
            if (soundEffects.size() > 1 && soundEffects[1] && !soundEffects[1]->isPlaying()) soundEffects[1]->play();
        } else {
            // The notice clears this flag when shown, so a new press on empty storage brings it up
            // again.
            showEmptyBoosterDialog = true;
        }
    }
    if (released && boosterFlame && boosterFlame->isPlaying()) flameOff();
    // 11. Empty storage.
    if (boostingStorage <= 0) {
        if (boosterFlame && boosterFlame->isPlaying()) flameOff();
        if (showEmptyBoosterDialog) {
            if (EmptyPanel) EmptyPanel->setActive(true);
            if (emptyDialogText) emptyDialogText->text = "Booster Empty";
            showEmptyBoosterDialog = false;
            if (EmptyPanelAnm) EmptyPanelAnm->setTrigger("Trigger");
        }
    }
}

void MainRoller::flameOff() {
    if (boosterFlame) boosterFlame->stop();
    if (boosterFlameSmall) boosterFlameSmall->stop();
    if (boosterFlameVerySmall) boosterFlameVerySmall->play();
    if (soundEffects.size() > 1 && soundEffects[1] && soundEffects[1]->isPlaying()) soundEffects[1]->stop();
}

void MainRoller::checkDeath() {
    dr::Engine& e = engine();
    // In the Promo scene health still drains to 0, but the run goes on. Elsewhere the flag keeps
    // later steps at 0 health from repeating the death.
    if (isPromo(e) || health > 0 || !callDeathOnlyOnce) return;
    forwardForce = 0;
    boosterForce = 0;
    callDeathOnlyOnce = false;
    if (Player* player = e.findComponent<Player>("Player")) player->PlayerDestroy();
    if (uiManager) uiManager->DeadScreen("Dead");
}

// ---- lane moves ----

void MainRoller::stepRoller() {
    const dr::Vec3 p = transform().position();
    // x is taken afresh at each step, so the target stays just ahead of a rolling drum instead of
    // pulling it back.
    const dr::Vec3 target{p.x + kLaneStepLead, p.y, desiredZPosition};
    transform().setPosition(dr::moveTowards(p, target, kLaneStepSpeed * engine().time.deltaTime()));
}

// `isMoving`, set by takeLaneRequests, falls one wait after the drum lands, when the loop tests z
// again. The comparison is exact, so the last step has to land on `desiredZPosition` itself;
// stopping short would keep the loop going.
dr::Sequence MainRoller::MainRollerLeftMoves() {
    while (true) {
        if (transform().position().z == desiredZPosition) {
            isMoving = false;
            co_return;
        }
        stepRoller();
        co_await dr::waitGameSeconds(kLaneStepWait);
        co_await dr::endOfFrame();
    }
}

dr::Sequence MainRoller::MainRollerRightMoves() {
    while (true) {
        if (transform().position().z == desiredZPosition) {
            isMoving = false;
            co_return;
        }
        stepRoller();
        co_await dr::waitGameSeconds(kLaneStepWait);
    }
}

// ---- ground contact ----

void MainRoller::onCollisionStay(const dr::Collision& c) {
    if (c.gameObject && c.tag() == "Ground") playIfStopped(underRollerEffect.get());
}

void MainRoller::onCollisionExit(const dr::Collision& c) {
    if (c.gameObject && c.tag() == "Ground") stopIfPlaying(underRollerEffect.get());
}

// ---- ground chain ----

int MainRoller::groundIndexFor(float t, dr::Random& random) {
    if (t < 60) return random.range(0, 3);
    if (t < 150) return random.range(3, 5);
    return random.range(2, 7);
}

void MainRoller::GeneratingGrounds() {
    dr::Engine& e = engine();
    const dr::Vec3 roller = transform().position();
    // 1.
    if (groundDestroyer) groundDestroyer->transform.setPosition(dr::Vec3{roller.x - kDestroyerBehind, kDestroyerHeight, 0});
    // 2.
    if (!groundGeneratingMarker) return;
    // The difference is negative while the marker lies ahead: at -1600 the step ends here, from
    // -1500 on it goes on to add a tile.
    if (roller.x - groundGeneratingMarker->transform.position().x < generationDistance) return;
    // 3.
    dr::GameObject* ground = e.findWithTag("Ground");
    prevousGround = ground ? ground->getComponent<dr::Terrain>() : nullptr;
    if (!prevousGround) {
        e.log.info("Prevous ground is null");
        // The marker has not moved, so the next physics step tries again.
        return;
    }
    // 4.
    const dr::Vec3 p = prevousGround->transform().position();
    // For a tile at x = 0 the new one goes to 2000 and the marker to 4000, so with -1500 the next
    // tile follows at x = 2500.
    generationPosition = dr::Vec3{p.x + kTileLength, p.y, p.z};
    // 5, 6.
    const int i = groundIndexFor(sceneTime, e.random);
    if (std::size_t(i) >= groundTemplates.size() || !groundTemplates[std::size_t(i)]) return;
    newGround = &e.instantiate(groundTemplates[std::size_t(i)], generationPosition, dr::kIdentity);
    newGroundTerrain = newGround->getComponent<dr::Terrain>();
    // 7.
    prevousGround->allowAutoConnect = true;
    if (newGroundTerrain) {
        newGroundTerrain->allowAutoConnect = true;
        // Linked both ways: the new tile in the old one's third slot, the old tile in the new
        // one's first.
        prevousGround->setNeighbors(nullptr, nullptr, newGroundTerrain.get(), nullptr);
        newGroundTerrain->setNeighbors(prevousGround.get(), nullptr, nullptr, nullptr);
    }
    // 8. The marker moves by a copy at the far end of the new tile.
    dr::GameObject* old = groundGeneratingMarker.get();
    if (groundGeneratingReference)
        groundGeneratingMarker = &e.instantiate(groundGeneratingReference, dr::Vec3{p.x + 2 * kTileLength, p.y, p.z}, dr::kIdentity);
    // Without a template no copy was made and the marker is still the old one, which must not be
    // destroyed.
    if (old && old != groundGeneratingMarker.get()) e.destroy(*old);
}
