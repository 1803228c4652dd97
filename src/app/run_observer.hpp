#pragma once
// Watches runs from outside the game's components and tallies what a summary reports.
#include "platform/engine.hpp"

#include <map>
#include <ostream>
#include <string>

namespace dr::app {

struct RunSummary {
    std::string level;
    double duration = 0;  // game seconds from the countdown's release to death (or the end)
    double distance = 0;
    double score = 0;
    double bestScore = 0;
    int kills = 0;
    double coinsCollected = 0;
    long coinsCredited = 0;  // balance gained over the run, death-screen credit included
    int savesFailed = 0;     // save points of the run whose file could not be written
    std::map<std::string, long> tiles;    // by difficulty class: bare, easy, medium, hard
    std::map<std::string, long> spawned;  // by kind: zombies, crates, coins, ...
    std::string ended;                    // dead, time limit, quit, no run
    long frames = 0;
    int loadsSeen = -1;
    double loadAt = 0;
    bool waitingForLoad = false;
};

// The JSON form is one object on one line, without a line break.
void printSummary(const RunSummary& s, std::ostream& out, bool json);

class RunObserver {
public:
    void install(Engine& e);
    // Called once a frame (after the frame) by the driver.
    void update(Engine& e);

    bool runStarted() const { return started; }
    // A scene load that the observer has not taken up yet: the observed run is over
    // (a restart from the death screen, or the game left the run).
    bool sceneChangedSince(const Engine& e) const { return loadsSeen >= 0 && e.sceneLoads() != loadsSeen; }
    double lastLoadAt() const { return loadAt; }  // real time of the last scene load seen
    bool dead() const { return deathAt >= 0; }
    // The death screen's credit is done (or long enough has passed for it).
    bool creditFinished(Engine& e) const;
    double runSeconds(Engine& e) const;
    RunSummary summary(Engine& e, const std::string& ended) const;
    // Forgets the run; the next run is the one of the next scene load.
    void reset();

private:
    // What was made in one scene load: the tallies of a run are those of its load alone.
    struct Tally {
        int load = -1;
        std::map<std::string, long> tiles, spawned;
    };
    void count(GameObject& o);
    void forgetRun();
    bool started = false;
    double startGame = 0;  // the run's clock (roller sceneTime) at the release
    double lastSceneTime = 0;
    double deathGame = -1;
    double deathAt = -1;  // real time
    long balanceAtStart = 0;
    long balanceNow = 0;
    int failedSavesAtLoad = 0;
    int failedSavesNow = 0;
    std::string scene;
    Tally run;   // the observed run's load
    Tally next;  // made by a newer load, during its build, before the observer saw it
    double lastDistance = 0, lastScore = 0, lastBest = 0, lastCoins = 0;
    int lastKills = 0;
    long frames = 0;
    int loadsSeen = -1;
    double loadAt = 0;
    bool waitingForLoad = false;
};

}  // namespace dr::app
