#include "app/autopilot.hpp"

#include "actors/coin.hpp"
#include "actors/crates.hpp"
#include "actors/enemy.hpp"
#include "actors/obsticals.hpp"
#include "actors/power_up.hpp"
#include "actors/rolling_bomb.hpp"
#include "app/ui_driver.hpp"
#include "core/player_data.hpp"
#include "hud/ui_manager.hpp"
#include "platform/ads.hpp"
#include "vehicle/main_roller.hpp"
#include "vehicle/main_weapon.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace dr::app {

namespace {
constexpr float kLaneZ[3] = {-4.5f, 0.0f, 4.5f};
constexpr float kLookAhead = 140;       // units of road the autopilot reads ahead
constexpr float kDangerAhead = 90;      // obstacles closer than this decide the lane
constexpr float kHazardReach = 3.4f;    // half the drum's width plus half an obstacle's, and a margin
constexpr float kBeside = 6;            // obstacles this far behind the drum's centre still block a lane
constexpr double kMenuPressGap = 0.4;   // seconds between two menu presses, like a person
constexpr double kFireGap = 0.12;       // manual fire taps
constexpr double kLaneGap = 0.12;       // a lane request has been acted on by then
constexpr int kSwipeFinger = 7;

int laneOf(float z) {
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(z - kLaneZ[i]) < std::fabs(z - kLaneZ[best])) best = i;
    return best;
}

// Merges the objects of every component of type T (in instantiation order, as the engine
// gives them) into `out`, marked with `kind`; an object already there gains the kind.
template <class T>
void addOwners(Engine& e, std::vector<RoadObject>& out, std::vector<RoadObject>& scratch, unsigned kind) {
    scratch.clear();
    std::size_t i = 0;
    for (const Engine::ComponentSlot* slot : e.slotsOf<T>()) {
        GameObject& o = *slot->object;
        const std::uint64_t serial = slot->serial;
        while (i < out.size() && out[i].serial < serial) scratch.push_back(out[i++]);
        if (i < out.size() && out[i].serial == serial) {
            scratch.push_back(out[i++]);
            scratch.back().kinds |= kind;
        } else if (!scratch.empty() && scratch.back().serial == serial) {
            scratch.back().kinds |= kind;  // a second component of the kind on one object
        } else {
            scratch.push_back({serial, &o, kind});
        }
    }
    while (i < out.size()) scratch.push_back(out[i++]);
    out.swap(scratch);
}

// When the lists of each kind roadObjects reads last changed.
RoadKindsAt roadKindsAt(const Engine& e) {
    return {e.slotsChangedAt<Crates>(), e.slotsChangedAt<Obsticals>(), e.slotsChangedAt<RollingBomb>(),
            e.slotsChangedAt<Enemy>(),  e.slotsChangedAt<Coin>(),      e.slotsChangedAt<PowerUp>()};
}

// The objects the road ahead is read from, in instantiation order (the lane scores add up
// in that order), each once with all its kinds: hazards, zombies (the objects tagged
// "Enemy") and pickups. Everything else on the road weighs nothing, so it is not looked at.
void roadObjects(Engine& e, std::vector<RoadObject>& out, std::vector<RoadObject>& scratch) {
    out.clear();
    addOwners<Crates>(e, out, scratch, RoadObject::kCrate);
    addOwners<Obsticals>(e, out, scratch, RoadObject::kHazard);
    addOwners<RollingBomb>(e, out, scratch, RoadObject::kHazard);
    addOwners<Enemy>(e, out, scratch, 0);
    addOwners<Coin>(e, out, scratch, RoadObject::kCoin);
    addOwners<PowerUp>(e, out, scratch, RoadObject::kPowerUp);
}
}  // namespace

void Autopilot::install(Engine& e) {
    e.inputHooks.push_back([this](Engine& en) { think(en); });
}

bool Autopilot::pressIfShown(Engine& e, const std::string& op, const std::string& arg) {
    double now = e.time.realtimeSinceStartup();
    if (now - lastPress < kMenuPressGap) return false;
    if (Button* b = findOnScreenButton(e, screen, op, arg)) {
        lastPress = now;
        screen.forget();
        b->press();
        return true;
    }
    return false;
}

void Autopilot::releaseHeldInputs(Engine& e) {
    if (boostHeld) e.input.setButton("BoostButton", false);
    boostHeld = false;
    if (swipeStage != 0) e.input.touchUp(kSwipeFinger);
    swipeStage = 0;
    if (!pulsedButton.empty()) e.input.setButton(pulsedButton, false);
    pulsedButton.clear();
    pulseButtonFrames = 0;
    if (!laneButton.empty()) e.input.setButton(laneButton, false);
    laneButton.clear();
    laneButtonFrames = 0;
}

void Autopilot::think(Engine& e) {
    // A new scene (a restart loads the same one again): nothing held, no death seen.
    if (e.sceneLoads() != lastLoad) {
        releaseHeldInputs(e);
        lastLoad = e.sceneLoads();
        deathSeenAt = -1;
    }
    if (!enabled) return;
    // An advertisement on screen is watched to its end.
    if (e.ads().isShowing()) return;

    // Finish a swipe or a one-frame button tap in progress.
    if (swipeStage == 1) {
        Vec2 p{e.input.screenWidth() * 0.5f + float(swipeDirection) * 90.0f, e.input.screenHeight() * 0.4f};
        e.input.touchDown(kSwipeFinger, p);
        swipeStage = 2;
    } else if (swipeStage == 2) {
        e.input.touchUp(kSwipeFinger);
        swipeStage = 0;
    }
    if (pulseButtonFrames > 0 && --pulseButtonFrames == 0) {
        e.input.setButton(pulsedButton, false);
        pulsedButton.clear();
    }
    if (laneButtonFrames > 0 && --laneButtonFrames == 0) {
        e.input.setButton(laneButton, false);
        laneButton.clear();
    }

    const std::string& scene = e.activeSceneName();
    if (scene == "MainMenu" || scene == "Garage") {
        menu(e);
    } else if (scene == "InfiniteRoll" || scene == "InfiniteRoll01") {
        // The tutorial's panels, then the run.
        // The latest step on screen first: earlier panels may still be sliding away. The
        // tutorial only shows while the game is frozen.
        if (e.time.timeScale() == 0 &&
            (pressIfShown(e, "TutorialManager.CloseInstructionsAndSettings") ||
            pressIfShown(e, "TutorialManager.FromInstruction3IntoSettings") ||
            pressIfShown(e, "TutorialManager.FromInstruction2IntoInstruction3") ||
             pressIfShown(e, "TutorialManager.FromInstruction1IntoInstruction2")))
            return;
        auto* roller = e.findComponent<MainRoller>("MainRoller");
        if (!roller) return;
        if (!roller->callDeathOnlyOnce)
            afterDeath(e);
        else if (e.time.timeScale() > 0)
            drive(e, *roller);
    }
}

void Autopilot::menu(Engine& e) {
    if (e.activeSceneName() == "Garage") {
        shop(e);
        return;
    }
    // The loading screen covers the menu once a level is chosen: nothing more to press.
    if (levelChosenAt == e.sceneLoads()) return;
    if (pressIfShown(e, "MainMenuManager.RateLater")) return;
    if (pressIfShown(e, "MainMenuManager.StartInfiniteGame", levelScene)) {
        levelChosenAt = e.sceneLoads();
        return;
    }
    pressIfShown(e, "MainMenuManager.ActivateLevelCanvas");
}

void Autopilot::afterDeath(Engine& e) {
    if (boostHeld) {
        e.input.setButton("BoostButton", false);
        boostHeld = false;
    }
    double now = e.time.realtimeSinceStartup();
    if (deathSeenAt < 0) deathSeenAt = now;
    // Let the death screen credit the run's coins before moving on.
    if (now - deathSeenAt < 6) return;
    if (upgradeTo > 0) {
        pressIfShown(e, "UIManager.GoToGarage");
    } else if (restartAfterDeath) {
        pressIfShown(e, "UIManager.RestartCurrentGame");
    }
}

void Autopilot::shop(Engine& e) {
    auto* pd = e.findComponent<PlayerData>("PlayerData");
    if (!pd || e.time.realtimeSinceStartup() - lastPress < kMenuPressGap) return;
    struct Line {
        int level;
        float price;
        const char* op;
    };
    const Line lines[] = {{pd->mainoRollerLevel, pd->MRPrice, "GarageManager.UpgradeMainRoller"},
                          {pd->rotatingEdgesLevel, pd->REPrice, "GarageManager.UpgradeRotatingEdges"},
                          {pd->boosterLevel, pd->boosterPrice, "GarageManager.UpgradeBooster"},
                          {pd->mainWeaponLevel, pd->mainWeaponPrice, "GarageManager.UpgradeMainWeapon"}};
    const Line* cheapest = nullptr;
    for (const Line& l : lines)
        if (l.level < upgradeTo && l.level < 15 && l.price <= float(pd->totalCoinsValue) &&
            (!cheapest || l.price < cheapest->price))
            cheapest = &l;
    if (cheapest && pressIfShown(e, cheapest->op)) return;
    pressIfShown(e, "GarageManager.BackMainMenu");
}

int Autopilot::chooseLane(Engine& e, const MainRoller& roller, float rollerX, int currentLane) {
    std::array<float, 3> score{0, 0, 0};
    std::array<float, 3> danger{1e9f, 1e9f, 1e9f};  // distance to the nearest hazard per lane
    auto* ui = e.findComponent<UIManager>("UIManager");
    float healthShare = (ui && ui->startHealth > 0) ? roller.health / ui->startHealth : 1;
    // The list stays as it is until an object of one of its kinds comes or goes (bullets
    // and scenery do not count); where each one is on the road is read below, every time.
    if (roadEngine != &e || roadIndexVersion != e.componentIndexVersion()) {
        const RoadKindsAt kindsAt = roadKindsAt(e);
        if (roadEngine != &e || kindsAt != roadBuiltAt) {
            roadObjects(e, road, roadScratch);
            roadEngine = &e;
            roadBuiltAt = kindsAt;
        }
        roadIndexVersion = e.componentIndexVersion();
    }
    static const std::string kEnemyTag = "Enemy";
    for (const RoadObject& r : road) {
        GameObject& o = *r.object;
        // Where it is first: most of the list is behind the drum or beyond the look-ahead,
        // and is then left without reading anything more of it.
        Vec3 p = o.transform.position();
        float ahead = p.x - rollerX;
        // Hazards beside the drum still matter: a lane change sweeps into them.
        if (ahead < -kBeside || ahead > kLookAhead) continue;
        if (!o.activeInHierarchy()) continue;
        if (r.kinds & RoadObject::kHazard) {
            // A hazard blocks every lane its width reaches into (shoved ones sit between lanes).
            for (int l = 0; l < 3; ++l)
                if (std::fabs(p.z - kLaneZ[l]) < kHazardReach)
                    danger[std::size_t(l)] = std::min(danger[std::size_t(l)], std::max(ahead, 0.0f));
            continue;
        }
        if (ahead < 2) continue;
        int lane = laneOf(p.z);
        if (std::fabs(p.z - kLaneZ[lane]) > 2.5f) continue;
        float near = 1.0f - ahead / kLookAhead;  // closer things weigh more
        if (o.tag == kEnemyTag) {
            score[std::size_t(lane)] += 3.0f * near + 2.0f * (1.0f - healthShare);
        } else if (r.kinds & RoadObject::kCoin) {
            score[std::size_t(lane)] += 1.0f * near;
        } else if (r.kinds & RoadObject::kPowerUp) {
            const PowerUp* pu = o.getComponent<PowerUp>();
            float want = pu->powerUpType == "Health" ? 4.0f * (1.0f - healthShare) + 1.0f : 2.0f;
            score[std::size_t(lane)] += want * near;
        } else if (r.kinds & RoadObject::kCrate) {
            score[std::size_t(lane)] += 0.3f * near;
        }
    }
    int best = currentLane;
    float bestValue = -1e9f;
    for (int lane = 0; lane < 3; ++lane) {
        float v = score[std::size_t(lane)];
        // Reaching a far lane passes through the middle one: its hazards count too.
        float path = danger[std::size_t(lane)];
        for (int l = std::min(lane, currentLane); l <= std::max(lane, currentLane); ++l)
            if (l != currentLane) path = std::min(path, danger[std::size_t(l)]);
        if (path < kDangerAhead) v -= 100.0f * (1.0f - path / kDangerAhead) + 50;
        v -= 0.4f * float(std::abs(lane - currentLane));  // a lane change is not free
        if (lane == currentLane) v += 0.2f;
        if (v > bestValue) {
            bestValue = v;
            best = lane;
        }
    }
    return best;
}

void Autopilot::requestLane(Engine& e, int direction, bool swipes) {
    ++laneMoves;
    // direction +1 moves towards +z, the game's "left".
    if (swipes) {
        if (swipeStage != 0) return;
        swipeDirection = direction > 0 ? -1 : 1;  // a left swipe moves to +z
        e.input.touchDown(kSwipeFinger, Vec2{e.input.screenWidth() * 0.5f, e.input.screenHeight() * 0.4f});
        swipeStage = 1;
    } else {
        laneButton = direction > 0 ? "LeftMove" : "RightMove";
        e.input.setButton(laneButton, true);
        laneButtonFrames = 2;
    }
}

void Autopilot::drive(Engine& e, MainRoller& rollerRef) {
    MainRoller* roller = &rollerRef;
    Vec3 p = roller->transform().position();
    int lane = laneOf(p.z);
    // One lane at a time: the next request waits until the last one has been acted on.
    const double nowReal = e.time.realtimeSinceStartup();
    if (!roller->isMoving && swipeStage == 0 && laneButton.empty() && nowReal - laneRequestAt > kLaneGap) {
        int want = chooseLane(e, *roller, p.x, lane);
        if (want != lane) {
            laneRequestAt = nowReal;
            requestLane(e, want > lane ? +1 : -1, roller->isSwapControl);
        }
    }

    // Boost while there is storage and the road ahead in this lane is clear.
    auto blocks = [&](const Engine::ComponentSlot* hazard) {
        const GameObject& o = *hazard->object;
        if (!o.activeInHierarchy()) return false;
        Vec3 q = o.transform.position();
        return q.x - p.x > 0 && q.x - p.x < 90 && std::fabs(q.z - p.z) < 3;
    };
    const auto& obstacles = e.slotsOf<Obsticals>();
    const auto& bombs = e.slotsOf<RollingBomb>();
    const bool clear = std::none_of(obstacles.begin(), obstacles.end(), blocks) &&
                       std::none_of(bombs.begin(), bombs.end(), blocks);
    bool wantBoost = roller->boostingStorage > 0.5f && clear;
    if (wantBoost != boostHeld) {
        e.input.setButton("BoostButton", wantBoost);
        boostHeld = wantBoost;
    }

    // Fire at the gun's target, a tap at a time in manual mode.
    auto* weapon = e.findComponent<MainWeapon>("MainWeapon01");
    double now = e.time.realtimeSinceStartup();
    if (weapon && weapon->weaponTarget && !weapon->autoFire && weapon->ammo > 0 && pulsedButton.empty() &&
        now - lastFire > kFireGap) {
        lastFire = now;
        pulsedButton = "ManualFiring";
        e.input.setButton(pulsedButton, true);
        pulseButtonFrames = 1;
    }
}

}  // namespace dr::app
