/*
 * Drives the engine with seeded random input on a headless backend and measures live objects,
 * ground tiles, resident memory and whether the save file still loads. runMonkeyJob prepares the
 * data folder, its lock, the engine and the first scene, then passes the engine to runMonkey and
 * prints the report it gets back. In runMonkey an input hook makes the choices while a per-frame
 * callback takes the measurements; both write to the same local report. The report's ok() decides
 * the exit status.
 */
#include "app/monkey.hpp"

#include "app/game_setup.hpp"
#include "app/ui_driver.hpp"
#include "core/saving_data_system.hpp"
#include "platform/ads.hpp"
#include "platform/headless/headless_backend.hpp"
#include "platform/terrain.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace dr::app {

namespace {
constexpr double kSaveCheckEvery = 30;  // simulated seconds between save-file checks
// runMonkey draws from this list with a plain roll(4), so that 4 must change along with the number
// of names; kKeys is measured with std::size instead.
const char* kVirtualButtons[] = {"LeftMove", "RightMove", "BoostButton", "ManualFiring"};
const Key kKeys[] = {Key::A, Key::D, Key::Space, Key::Escape, Key::F, Key::G, Key::H, Key::J, Key::K, Key::L};
}  // namespace

long residentKiB() {
    std::ifstream f("/proc/self/statm");
    // The first two fields of statm are total and resident size, both in pages; the first is read
    // only to reach the second. If the file cannot be read the answer is 0.
    long pages = 0, resident = 0;
    if (!(f >> pages >> resident)) return 0;
    // With pages of 4096 bytes the factor is 4, so 500 resident pages give 2000 KiB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

MonkeyReport runMonkey(Engine& e, double simulatedSeconds, std::uint64_t seed) {
    // The monkey's own dice, apart from the game's, so its choices do not shift the game's draws.
    std::mt19937_64 dice(seed ^ 0x6d6f6e6b6579ull);
    // Gives 0 to n - 1, so n must be above zero.
    auto roll = [&](int n) { return int(dice() % std::uint64_t(n)); };
    MonkeyReport r;
    r.residentStartKiB = residentKiB();
    std::vector<Key> keysDown;
    std::vector<std::string> buttonsDown;
    int finger = 100;
    bool fingerDown = false;
    Vec2 fingerAt{0};
    // The hook holds references to this function's locals, so it must be gone from inputHooks
    // before the function returns.
    e.inputHooks.push_back([&](Engine& en) {
        // A tapped key is held from one call of the hook to the next.
        for (Key k : keysDown) en.input.setKey(k, false);
        keysDown.clear();
        if (roll(12) == 0)
            for (auto& b : buttonsDown) en.input.setButton(b, false);
        if (roll(12) == 0) buttonsDown.clear();
        if (fingerDown) {
            // A drag moves up to 30 sideways but only 10 up or down per frame, so it is mostly a
            // sideways swipe. One chance in four of lifting makes it last about four frames.
            fingerAt += Vec2{float(roll(61) - 30), float(roll(21) - 10)};
            if (roll(4) == 0) {
                en.input.touchUp(finger);
                fingerDown = false;
            } else {
                en.input.touchDown(finger, fingerAt);
            }
        }
        // While an ad shows, nothing below runs; the ad is closed after about 90 frames on
        // average.
        if (en.ads().isShowing()) {
            if (roll(90) == 0) en.ads().close();
            return;
        }
        // Five of the thirty outcomes act and the rest do nothing, so about one frame in six
        // starts something new.
        switch (roll(30)) {
            case 0:
            case 1: {
                auto buttons = pressableButtons(en);
                // Quitting would end the soak; everything else is fair game.
                buttons.erase(std::remove_if(buttons.begin(), buttons.end(),
                                             [](Button* b) {
                                                 return b->hasOperation("UIManager.QuitGame") ||
                                                        b->hasOperation("MainMenuManager.QuitGame");
                                             }),
                              buttons.end());
                if (!buttons.empty()) {
                    buttons[std::size_t(roll(int(buttons.size())))]->press();
                    ++r.presses;
                }
                break;
            }
            case 2: {
                Key k = kKeys[roll(int(std::size(kKeys)))];
                en.input.setKey(k, true);
                keysDown.push_back(k);
                break;
            }
            case 3: {
                std::string b = kVirtualButtons[roll(4)];
                en.input.setButton(b, true);
                buttonsDown.push_back(b);
                break;
            }
            case 4:
                if (!fingerDown) {
                    fingerAt = Vec2{float(roll(en.input.screenWidth())), float(roll(en.input.screenHeight()))};
                    // Each new touch gets a fresh finger number, the first being 101.
                    en.input.touchDown(++finger, fingerAt);
                    fingerDown = true;
                }
                break;
            default: break;
        }
    });
    HeadlessBackend backend;
    const long frames = long(simulatedSeconds / backend.frameTime);
    double nextSaveCheck = kSaveCheckEvery;
    int loadsBefore = e.sceneLoads();
    backend.run(e, frames, [&](Engine& en) {
        ++r.frames;
        r.maxObjects = std::max(r.maxObjects, en.objectCount());
        int tiles = 0;
        for (auto& o : en.objects())
            if (o->tag == "Ground" && o->getComponent<Terrain>()) ++tiles;
        r.maxTiles = std::max(r.maxTiles, tiles);
        if (en.time.realtimeSinceStartup() >= nextSaveCheck) {
            // Stepping from the planned time, not from now, keeps a late check from delaying the
            // ones after it.
            nextSaveCheck += kSaveCheckEvery;
            r.residentMaxKiB = std::max(r.residentMaxKiB, residentKiB());
            // A save file that does not exist yet is not a failure and is not counted as a check.
            if (std::filesystem::exists(en.persistentDataPath + "/playerData.data")) {
                ++r.saveChecks;
                if (!SavingDataSystem::LoadPlayerData(en)) ++r.saveFailures;
            }
        }
        return true;
    });
    // This removes the last hook, which is the monkey's own only if nothing added another during
    // the run.
    e.inputHooks.pop_back();
    r.sceneLoads = e.sceneLoads() - loadsBefore;
    r.residentEndKiB = residentKiB();
    r.residentMaxKiB = std::max(r.residentMaxKiB, r.residentEndKiB);
    return r;
}

int runMonkeyJob(const Options& options, std::ostream& out, std::ostream& err) {
    Options o = options;
    bool scratch = !o.dataDirGiven;
    std::string why;
    if (scratch && (o.dataDir = makeScratchFolder("drumroll-monkey", why)).empty()) {
        err << "drumroll: " << why << "\n";
        return 1;
    }
    // Declared before the engine, so the lock is destroyed after it.
    DataFolderLock lock;
    if (!claimDataFolder(lock, o.dataDir, why)) {
        err << "drumroll: " << printable(why) << "\n";
        return 1;
    }
    if (!o.seed) o.seed = 1;
    Engine e;
    configureEngine(e, o);
    e.log.setEchoLevel(LogLevel::Error);
    std::string error;
    std::string scene = firstScene(o, error);
    if (scene.empty()) {
        err << "drumroll: " << error << "\n";
        return 2;
    }
    e.loadSceneNow(scene);
    // Without a positive length the soak lasts 600 simulated seconds.
    MonkeyReport r = runMonkey(e, o.seconds > 0 ? o.seconds : 600, *o.seed);
    out << "frames " << r.frames << ", presses " << r.presses << ", scene loads " << r.sceneLoads << "\n"
        << "most objects alive " << r.maxObjects << ", most tiles alive " << r.maxTiles << "\n"
        << "resident memory KiB: start " << r.residentStartKiB << ", end " << r.residentEndKiB << ", most "
        << r.residentMaxKiB << "\n"
        << "save file checks " << r.saveChecks << ", failures " << r.saveFailures << "\n";
    if (scratch) {
        // With an error code the removal does not throw, and a failure to delete leaves the exit
        // status alone.
        std::error_code ec;
        std::filesystem::remove_all(o.dataDir, ec);
    }
    return r.ok() ? 0 : 1;
}

}  // namespace dr::app
