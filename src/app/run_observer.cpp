/*
 * Follows a run by counting objects as they are instantiated and by copying figures out of the
 * game's components once a frame. The hook set by install feeds count, while update notices scene
 * loads, the start of play and death. The two meet in the load number: a tally belongs to one
 * value of sceneLoads(), and loadsSeen is the last value that update took up. summary works from
 * the copied figures, and printSummary writes them as text or as JSON.
 */
#include "app/run_observer.hpp"

#include "actors/coin.hpp"
#include "actors/crates.hpp"
#include "actors/obsticals.hpp"
#include "actors/power_up.hpp"
#include "actors/rolling_bomb.hpp"
#include "core/player_data.hpp"
#include "hud/distance_calculator.hpp"
#include "hud/ui_manager.hpp"
#include "vehicle/bullet.hpp"
#include "vehicle/main_roller.hpp"
#include "world/ground.hpp"

#include <iomanip>

namespace dr::app {

namespace {
bool isRunScene(const std::string& s) { return s == "InfiniteRoll" || s == "InfiniteRoll01"; }

std::string difficultyClass(int groundID) {
    if (groundID < 0) return "bare";
    if (groundID <= 2) return "easy";
    if (groundID <= 4) return "medium";
    return "hard";
}
}  // namespace

void RunObserver::install(Engine& e) {
    // The hook keeps a pointer to this observer, so the observer must stay in place for as long as
    // the engine may call it.
    e.instantiateHooks.push_back([this](GameObject& o, const Template&) { count(o); });
}

// A negative deathAt or deathGame means that no death was seen. startGame keeps its old value,
// which runSeconds does not read until started is set again.
void RunObserver::forgetRun() {
    started = false;
    deathGame = deathAt = -1;
    lastDistance = lastScore = lastBest = lastCoins = 0;
    lastKills = 0;
    frames = 0;
}

// loadsSeen is left alone, so update ignores the present scene until the load count changes.
void RunObserver::reset() {
    waitingForLoad = true;
    forgetRun();
}

void RunObserver::count(GameObject& o) {
    const Engine& e = o.engine();
    if (!isRunScene(e.activeSceneName())) return;
    // Objects made while a new scene is built belong to that scene's run, which the
    // observer takes up after the frame.
    Tally& t = e.sceneLoads() == loadsSeen ? run : next;
    // With loadsSeen at 3 and the engine at 4, the object goes to next, which is emptied and
    // labelled 4 on its first object. Should another load follow before update runs, next starts
    // over for 5.
    if (t.load != e.sceneLoads()) t = Tally{e.sceneLoads(), {}, {}};
    auto& tiles = t.tiles;
    auto& spawned = t.spawned;
    // The first match wins, so an object is counted once at most: a Ground piece is a tile
    // whatever its tag, and the "Enemy" tag goes before the components below it.
    if (auto* g = o.getComponent<Ground>()) {
        ++tiles[difficultyClass(g->groundID)];
    } else if (o.tag == "Enemy") {
        ++spawned["zombies"];
    } else if (o.getComponent<Coin>()) {
        ++spawned["coins"];
    } else if (o.getComponent<Crates>()) {
        ++spawned["crates"];
    } else if (o.getComponent<RollingBomb>()) {
        ++spawned["bombs"];
    } else if (o.getComponent<Obsticals>()) {
        ++spawned["obstacles"];
    } else if (o.getComponent<PowerUp>()) {
        ++spawned["powerUps"];
    } else if (o.getComponent<Bullet>()) {
        ++spawned["bullets"];
    }
}

void RunObserver::update(Engine& e) {
    if (e.sceneLoads() != loadsSeen) {
        // A scene load (a restart reloads the same scene): a fresh tally.
        loadsSeen = e.sceneLoads();
        loadAt = e.time.realtimeSinceStartup();
        scene = e.activeSceneName();
        waitingForLoad = false;
        forgetRun();
        // Both figures start equal, so failures from before this load are not charged to the new
        // run.
        if (auto* pd = e.findComponent<PlayerData>("PlayerData")) failedSavesAtLoad = failedSavesNow = pd->failedSaves;
        // What the new scene made while it was being built is already counted.
        run = next.load == loadsSeen ? std::move(next) : Tally{loadsSeen, {}, {}};
        next = Tally{};
    }
    if (waitingForLoad || !isRunScene(scene)) return;
    ++frames;
    auto* pd = e.findComponent<PlayerData>("PlayerData");
    // Here and below, a figure keeps its last reading when its component is not found, so a
    // summary can still be made then.
    if (pd) balanceNow = pd->totalCoinsValue;
    if (pd) failedSavesNow = pd->failedSaves;
    auto* roller = e.findComponent<MainRoller>("MainRoller");
    if (roller) {
        lastSceneTime = roller->sceneTime;
        // The countdown has released the game once the run's clock passes the freeze at 0.1 s.
        if (!started && e.time.timeScale() > 0 && roller->sceneTime > 0.15f) {
            started = true;
            startGame = roller->sceneTime;
            // Taken at the release, so that only coins gained from here on count as credited.
            balanceAtStart = pd ? pd->totalCoinsValue : 0;
        }
        // A false callDeathOnlyOnce is taken as death. Only the first such frame is recorded, on
        // two clocks: real time for creditFinished and the roller's own time for runSeconds.
        if (!roller->callDeathOnlyOnce && deathAt < 0) {
            deathAt = e.time.realtimeSinceStartup();
            deathGame = roller->sceneTime;
        }
    }
    if (auto* dc = e.findComponent<DistanceCalculator>("DistanceCalculator")) lastDistance = dc->currentGameDistance;
    if (auto* ui = e.findComponent<UIManager>("UIManager")) {
        lastScore = ui->currentGameScoreValue;
        lastKills = ui->currentGameKills;
        lastCoins = ui->currentGameCoinsValue;
    }
    if (pd) lastBest = scene == "InfiniteRoll" ? pd->bestScoreValueLV1 : pd->bestScoreValueLV2;
}

bool RunObserver::creditFinished(Engine& e) const {
    if (deathAt < 0) return false;
    // The death screen counts the run's coins up at 0.03 s each after a 1 s pause.
    return e.time.realtimeSinceStartup() - deathAt > 1.5 + 0.03 * lastCoins + 0.5;
}

double RunObserver::runSeconds(Engine& e) const {
    if (!started) return 0;
    (void)e;
    // A release at 0.2 and a death at 42.2 give 42 s; without a death the last clock reading
    // stands in for it.
    return (deathGame >= 0 ? deathGame : lastSceneTime) - startGame;
}

RunSummary RunObserver::summary(Engine& e, const std::string& ended) const {
    RunSummary s;
    // Any scene other than InfiniteRoll01 is reported as forest, also when no run was seen.
    s.level = scene == "InfiniteRoll01" ? "desert" : "forest";
    s.duration = runSeconds(e);
    s.distance = lastDistance;
    s.score = lastScore;
    s.bestScore = lastBest;
    s.kills = lastKills;
    s.coinsCollected = lastCoins;
    // A difference of balances: 500 at the release and 530 now give 30.
    s.coinsCredited = balanceNow - balanceAtStart;
    s.savesFailed = failedSavesNow - failedSavesAtLoad;
    if (run.load == loadsSeen) {
        s.tiles = run.tiles;
        s.spawned = run.spawned;
    }
    s.ended = ended;
    s.frames = frames;
    return s;
}

void printSummary(const RunSummary& s, std::ostream& out, bool json) {
    // Gives "easy": 4, "hard": 1 in braces for JSON and easy=4 hard=1 for text, in alphabetical
    // order because the map is sorted. Names are not escaped, so they must hold no quotes or
    // backslashes.
    auto map = [&](const std::map<std::string, long>& m) {
        std::string t;
        for (auto& [k, v] : m) {
            if (!t.empty()) t += json ? ", " : " ";
            t += json ? "\"" + k + "\": " + std::to_string(v) : k + "=" + std::to_string(v);
        }
        return json ? "{" + t + "}" : t;
    };
    // These settings stay on the stream after the return, so later numbers written to it have two
    // decimals too.
    out << std::fixed << std::setprecision(2);
    if (json) {
        out << "{\"level\": \"" << s.level << "\", \"duration\": " << s.duration << ", \"distance\": " << s.distance
            << ", \"score\": " << s.score << ", \"bestScore\": " << s.bestScore << ", \"kills\": " << s.kills
            << ", \"coinsCollected\": " << s.coinsCollected << ", \"coinsCredited\": " << s.coinsCredited
            << ", \"savesFailed\": " << s.savesFailed
            << ", \"tiles\": " << map(s.tiles) << ", \"spawned\": " << map(s.spawned) << ", \"ended\": \"" << s.ended
            << "\"}";
        return;
    }
    // Coins that no save point could write are the player's only until the game ends.
    std::string credited = std::to_string(s.coinsCredited);
    // With two failures and 30 coins the text reads "not saved: the save failed at 2 save points
    // (30 in this game only)"; the JSON form gives the two numbers separately.
    if (s.savesFailed > 0)
        credited = "not saved: the save failed at " + std::to_string(s.savesFailed) + " save point" +
                   (s.savesFailed == 1 ? "" : "s") + " (" + credited + " in this game only)";
    out << "level           " << s.level << "\n"
        << "duration        " << s.duration << " s\n"
        << "distance        " << s.distance << "\n"
        << "score           " << s.score << "\n"
        << "best score      " << s.bestScore << "\n"
        << "kills           " << s.kills << "\n"
        << "coins collected " << s.coinsCollected << "\n"
        << "coins credited  " << credited << "\n"
        << "tiles           " << map(s.tiles) << "\n"
        << "spawned         " << map(s.spawned) << "\n"
        << "ended           " << s.ended << "\n";
}

}  // namespace dr::app
