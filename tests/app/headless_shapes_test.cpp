// A headless game holds the meshes of everything it builds and never looks at them, so it
// makes none of their shapes: the check runs in a process of its own, where nothing else
// has read a shape yet.
#include "app/autopilot.hpp"
#include "app/game_setup.hpp"
#include "platform/headless/headless_backend.hpp"
#include "platform/render.hpp"

#include "support/test_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace dr;
using namespace dr::app;

constexpr const char* kFreshEnv = "DRUMROLL_TEST_FRESH_SHAPES";

}  // namespace

// The fresh process's part of the test below; does nothing when run on its own.
TEST(HeadlessShapes, DISABLED_InAFreshProcess) {
    const char* folder = std::getenv(kFreshEnv);
    if (!folder) GTEST_SKIP();
    Options o;
    o.dataDir = folder;
    o.seed = 3;
    Engine e;
    configureEngine(e, o);
    Autopilot autopilot("InfiniteRoll");
    autopilot.enabled = true;
    autopilot.install(e);
    e.loadSceneNow("InfiniteRoll");
    HeadlessBackend backend;
    backend.run(e, 600);  // past the tutorial and the countdown: zombies, crates and coins about

    std::vector<const Mesh*> held;
    for (MeshRenderer* r : e.allComponents<MeshRenderer>())
        if (r->mesh) held.push_back(r->mesh.get());
    std::size_t figures = 0;
    for (Figure* f : e.allComponents<Figure>()) {
        ++figures;
        for (const auto& part : f->parts) held.push_back(part.get());
    }
    EXPECT_GT(held.size(), 50u);
    EXPECT_GT(figures, 0u);
    std::size_t made = 0;
    for (const Mesh* m : held) made += m->shapeMade() ? 1 : 0;
    // The meshes the game builds itself (the ground's preview, quads) are built outright;
    // every mesh of the art library and every figure part waits.
    EXPECT_LT(made * 10, held.size()) << made << " of " << held.size() << " meshes were made";
    for (Figure* f : e.allComponents<Figure>())
        for (const auto& part : f->parts) EXPECT_FALSE(part->shapeMade()) << part->name;
}

TEST(HeadlessShapes, AHeadlessRunMakesNoShapeOfTheMeshesItHolds) {
    const auto folder = testsupport::freshTestDir("headless_shapes");
    std::string env = std::string(kFreshEnv) + "=" + folder.string();
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=HeadlessShapes.DISABLED_InAFreshProcess",
                                     "--gtest_also_run_disabled_tests"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp = {env.data(), nullptr};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the fresh process failed (its output is above)";
    std::filesystem::remove_all(folder);
}
