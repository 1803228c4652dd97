// The desktop game as it is started: the executable opens its window's module from beside
// itself and plays in the window; a copy of the executable without the module says so and
// stops, with nothing drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#ifdef DRUMROLL_EXE

namespace {

namespace fs = std::filesystem;

struct Finished {
    int status = -1;     // the exit status, -1 when it did not exit by itself
    std::string stderrText;
};

extern "C" char** environ;

// Runs `exe args...` with this environment and `display` as DISPLAY (empty: as it is), its
// standard error kept.
Finished runGame(const fs::path& exe, const std::vector<std::string>& args, const fs::path& scratch,
                 const std::string& display = {}) {
    const fs::path errFile = scratch / "stderr.txt";
    std::vector<std::string> all = {exe.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (display.empty() || std::string(*e).rfind("DISPLAY=", 0) != 0) env.push_back(*e);
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    Finished f;
    pid_t pid = ::fork();
    if (pid == 0) {
        FILE* err = std::freopen(errFile.c_str(), "w", stderr);
        if (!err || !std::freopen("/dev/null", "w", stdout)) ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int ws = 0;
    if (pid > 0 && ::waitpid(pid, &ws, 0) == pid && WIFEXITED(ws)) f.status = WEXITSTATUS(ws);
    std::ifstream in(errFile);
    f.stderrText.assign(std::istreambuf_iterator<char>(in), {});
    return f;
}

// Width and height of a PNG file (0, 0 when it is none).
std::pair<std::uint32_t, std::uint32_t> pngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char h[24] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
    auto be = [&](int at) { return std::uint32_t(h[at]) << 24 | std::uint32_t(h[at + 1]) << 16 | std::uint32_t(h[at + 2]) << 8 | h[at + 3]; };
    return {be(16), be(20)};
}

fs::path scratchFolder(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("drumroll_window_module_" + std::to_string(::getpid())) / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

TEST(WindowModule, TheGameOpensItsWindowThroughTheModuleBesideIt) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    const fs::path scratch = scratchFolder("beside");
    const fs::path shot = scratch / "shot.png";
    Finished f = runGame(DRUMROLL_EXE,
                         {"--window", "320x180", "--autopilot", "--seed", "3", "--frames", "30", "--screenshot",
                          shot.string(), "--data-dir", (scratch / "data").string()},
                         scratch);
    EXPECT_EQ(f.status, 0) << f.stderrText;
    EXPECT_EQ(f.stderrText.find("drumroll:"), std::string::npos) << f.stderrText;
    EXPECT_EQ(pngSize(shot), std::make_pair(std::uint32_t(320), std::uint32_t(180)));
    fs::remove_all(scratch);
}

TEST(WindowModule, AGameWithoutItsModuleSaysSoAndDrawsNothing) {
    const fs::path scratch = scratchFolder("alone");
    const fs::path lone = scratch / "drumroll";
    fs::copy_file(DRUMROLL_EXE, lone);
    const fs::path shot = scratch / "shot.png";
    // A display is named (whether or not one is there): the window is what the game tries.
    const char* display = std::getenv("DISPLAY");
    Finished f = runGame(lone, {"--frames", "5", "--screenshot", shot.string(), "--data-dir", (scratch / "data").string()},
                         scratch, display ? display : ":0");
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(f.stderrText.rfind("drumroll: the window's module is missing (looked for " +
                                     (scratch / "drumroll-window.so").string(), 0),
              0u)
        << f.stderrText;
    EXPECT_FALSE(fs::exists(shot));
    fs::remove_all(scratch);
}

}  // namespace

#endif
