#pragma once
// A headless engine with its persistent data folder in a fresh temporary folder, and
// helpers to start and restart the game around it.
#include "core/player_data.hpp"
#include "core/saving_data_system.hpp"
#include "platform/engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/test_dir.hpp"

#include <csignal>
#include <sys/resource.h>

namespace coretest {

namespace fs = std::filesystem;

// A full disk for as long as it lives: this process may write no byte to any file (the
// file-size limit, which holds for root too; the signal it would raise is ignored, so
// writes fail with EFBIG instead).
class DiskFull {
public:
    DiskFull() {
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit none = old;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~DiskFull() {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    rlimit old{};
    void (*oldHandler)(int) = nullptr;
};

class CoreTest : public testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::freshTestDir("drumroll_core");
        restartEngine();
    }
    void TearDown() override {
        engine.reset();
        fs::remove_all(dir);
    }

    // A new game start: a fresh engine on the same data folder.
    void restartEngine() {
        engine.reset();
        engine = std::make_unique<dr::Engine>();
        engine->persistentDataPath = dir.string();
        engine->log.setCapture(true);
        engine->log.setEcho([](const dr::LogEntry&) {});
    }

    // The "PlayerData" object as a game start makes it, started by one frame.
    PlayerData& startPlayerData() {
        dr::GameObject& o = engine->spawn("PlayerData", [](dr::GameObject& g) { g.addComponent<PlayerData>(); });
        engine->frames(1);
        return *o.getComponent<PlayerData>();
    }

    std::string savePath() const { return (dir / "playerData.data").string(); }

    // Names in the data folder that start with "playerData.data" (the save, its
    // temporaries, the copies kept aside), sorted.
    std::vector<std::string> saveFiles() const {
        std::vector<std::string> names;
        for (auto& entry : fs::directory_iterator(dir)) {
            std::string name = entry.path().filename().string();
            if (name.rfind("playerData.data", 0) == 0) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    bool logged(dr::LogLevel level, const std::string& text) const {
        for (const auto& entry : engine->log.entries())
            if (entry.level == level && entry.text == text) return true;
        return false;
    }
    bool loggedAtLevel(dr::LogLevel level) const {
        for (const auto& entry : engine->log.entries())
            if (entry.level == level) return true;
        return false;
    }

    static std::vector<uint8_t> readBytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void writeBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path dir;
    std::unique_ptr<dr::Engine> engine;
};

}  // namespace coretest
