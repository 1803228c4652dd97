// One game per data folder, scratch folders for the jobs that need them, and a save path
// that is no file: each answered with one line and a status, never a hang or a crash.
#include "app/cli.hpp"
#include "app/game_setup.hpp"
#include "app/headless_run.hpp"
#include "core/saving_data_system.hpp"
#include "platform/data_folder.hpp"

#include "support/test_dir.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dr;
using namespace dr::app;
namespace fs = std::filesystem;

namespace {

constexpr const char* kHoldEnv = "DRUMROLL_TEST_HOLD_FOLDER";

struct Folder {
    fs::path path = testsupport::freshTestDir("drumroll_folder");
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Runs the command line as main() would; `err` gets what it wrote to stderr.
int runCommandLine(std::vector<std::string> args, std::string& err) {
    args.insert(args.begin(), "drumroll");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStderr();
    int rc = runMain(int(argv.size()), argv.data(), nullptr);
    err = testing::internal::GetCapturedStderr();
    return rc;
}

// The lines of `text` that are not the engine's own log echo.
std::vector<std::string> messageLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("drumroll: ", 0) == 0) out.push_back(line);
    return out;
}

// Another process of this test program that claims `folder` and holds it until killed.
struct OtherGame {
    pid_t pid = -1;
    explicit OtherGame(const fs::path& folder) {
        int out[2];
        if (::pipe(out) != 0) return;
        std::string env = std::string(kHoldEnv) + "=" + folder.string();
        std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=TwoGames.DISABLED_HoldTheFolder",
                                         "--gtest_also_run_disabled_tests"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp = {env.data(), nullptr};
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // Waits for the word that it holds the folder.
        std::string seen;
        char c;
        while (seen.find("holding\n") == std::string::npos && ::read(out[0], &c, 1) == 1) seen += c;
        ::close(out[0]);
        if (seen.find("holding\n") == std::string::npos) stop();
    }
    void stop() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~OtherGame() { stop(); }
};

}  // namespace

// The other process's part of the test below; does nothing when run on its own.
TEST(TwoGames, DISABLED_HoldTheFolder) {
    const char* folder = std::getenv(kHoldEnv);
    if (!folder) GTEST_SKIP();
    DataFolderLock lock;
    std::string why;
    ASSERT_TRUE(claimDataFolder(lock, folder, why)) << why;
    std::printf("holding\n");
    std::fflush(stdout);
    ::sleep(120);
}

TEST(TwoGames, ASecondGameOnTheSameFolderSaysSoAndEndsWithStatusOne) {
    Folder folder;
    OtherGame other(folder.path);
    ASSERT_GT(other.pid, 0) << "the other game did not start";

    DataFolderLock lock;
    std::string why;
    EXPECT_FALSE(claimDataFolder(lock, folder.path.string(), why));
    EXPECT_NE(why.find("another game (process " + std::to_string(other.pid) + ")"), std::string::npos) << why;
    EXPECT_NE(why.find(folder.path.string()), std::string::npos) << why;

    std::string err;
    EXPECT_EQ(runCommandLine({"--headless", "--data-dir", folder.path.string(), "--seconds", "5"}, err), 1);
    auto lines = messageLines(err);
    ASSERT_EQ(lines.size(), 1u) << err;
    EXPECT_NE(lines[0].find("is using the data folder"), std::string::npos) << lines[0];
    EXPECT_FALSE(fs::exists(folder.path / "playerData.data"));

    // A simulation keeps to its own scratch folder and is not stopped by the game.
    EXPECT_EQ(runCommandLine({"simulate", "--runs", "1", "--seconds", "1"}, err), 0) << err;

    // The lock goes with its process, however it ends.
    other.stop();
    EXPECT_TRUE(claimDataFolder(lock, folder.path.string(), why)) << why;
}

TEST(TwoGames, OneProcessCannotClaimAFolderTwice) {
    Folder folder;
    DataFolderLock first, second;
    std::string why;
    ASSERT_TRUE(claimDataFolder(first, folder.path.string(), why)) << why;
    EXPECT_FALSE(claimDataFolder(second, folder.path.string(), why));
    first.release();
    EXPECT_TRUE(claimDataFolder(second, folder.path.string(), why)) << why;
}

TEST(DataFolder, ASavePathThatIsNoFileStopsTheGameAtOnceWithOneLine) {
    alarm(60);  // reading the FIFO would hang: fail instead
    struct Case {
        const char* what;
        void (*make)(const fs::path& save);
        const char* kind;
    };
    const Case cases[] = {
        {"FIFO", [](const fs::path& save) { ASSERT_EQ(::mkfifo(save.c_str(), 0644), 0); }, "a FIFO"},
        {"folder", [](const fs::path& save) { fs::create_directories(save / "inside"); }, "a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        const fs::path save = folder.path / "playerData.data";
        c.make(save);
        for (const char* job : {"--headless", "--print-save"}) {
            std::string err;
            EXPECT_EQ(runCommandLine({job, "--data-dir", folder.path.string()}, err), 1) << job;
            EXPECT_NE(err.find(std::string("is ") + c.kind + ", not a save file"), std::string::npos) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_EQ(SavingDataSystem::nonRegularKind(save.string()), c.kind);
        }
    }
    alarm(0);
}

TEST(DataFolder, JobsWithoutAScratchFolderSayWhyInOneLine) {
    Folder folder;
    const fs::path plainFile = folder.path / "plain";
    std::ofstream(plainFile) << "x";
    const char* old = std::getenv("TMPDIR");
    const std::string kept = old ? old : "";
    struct Case {
        const char* what;
        std::string tmpdir;
    };
    std::vector<Case> cases = {
        {"missing", (folder.path / "gone" / "deeper").string()},
        {"a file", plainFile.string()},
        // Root writes anywhere a permission would stop others; /proc takes no folders at all.
        {"unwritable", "/proc/self"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
        for (std::vector<std::string> args : {std::vector<std::string>{"simulate", "--runs", "1", "--seconds", "1"},
                                              std::vector<std::string>{"monkey", "--seconds", "1"}}) {
            std::string err;
            EXPECT_EQ(runCommandLine(args, err), 1) << args[0];
            auto lines = messageLines(err);
            ASSERT_EQ(lines.size(), 1u) << err;
            EXPECT_NE(lines[0].find("scratch"), std::string::npos) << lines[0];
        }
    }
    if (old)
        ::setenv("TMPDIR", kept.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST(HeadlessRun, ASaveThatFailsIsReportedInsteadOfTheCoinsCredited) {
    Folder folder;
    std::ofstream(folder.path / "plain") << "x";
    Options o;
    o.dataDir = (folder.path / "plain" / "data").string();  // a folder no save can make
    o.seed = 7;
    o.seconds = 25;
    for (bool json : {false, true}) {
        o.json = json;
        std::ostringstream out, err;
        EXPECT_EQ(runHeadless(o, out, err), 0);
        if (json) {
            EXPECT_NE(out.str().find("\"savesFailed\": "), std::string::npos) << out.str();
            EXPECT_EQ(out.str().find("\"savesFailed\": 0"), std::string::npos) << out.str();
        } else {
            EXPECT_NE(out.str().find("coins credited  not saved: the save failed at "), std::string::npos) << out.str();
        }
    }
}
