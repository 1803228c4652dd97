// Icon masks: one per name for the whole process, also when engines on several threads
// (simulate's jobs) ask for them at the same time.
#include "art/ui_icons.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(IconMasks, ThreadsAskingAtOnceGetOneMaskPerName) {
    constexpr int kThreads = 8, kNames = 24;
    std::vector<std::vector<const dr::IconMask*>> got(kThreads, std::vector<const dr::IconMask*>(kNames));
    std::vector<std::shared_ptr<const dr::IconMask>> keep(std::size_t(kThreads * kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Names nothing else asks for, each thread in its own order.
            for (int i = 0; i < kNames; ++i) {
                const int n = (i * 7 + t * 5) % kNames;
                auto mask = dr::art::iconMask("threadTest" + std::to_string(n));
                got[std::size_t(t)][std::size_t(n)] = mask.get();
                keep[std::size_t(t * kNames + n)] = mask;
            }
        });
    for (auto& th : threads) th.join();
    for (int n = 0; n < kNames; ++n) {
        SCOPED_TRACE(n);
        ASSERT_NE(got[0][std::size_t(n)], nullptr);
        EXPECT_EQ(got[0][std::size_t(n)]->name, "threadTest" + std::to_string(n));
        EXPECT_EQ(got[0][std::size_t(n)]->coverage().size(), std::size_t(192 * 192));
        for (int t = 1; t < kThreads; ++t) EXPECT_EQ(got[std::size_t(t)][std::size_t(n)], got[0][std::size_t(n)]);
    }
}

// A mask is drawn from the symbol rasterized on its first read: nothing before, and then the
// very bytes a rasterization of that name gives (also for an unknown name's ring).
TEST(IconMasks, AMaskIsRasterizedOnItsFirstReadIntoTheSymbolsOwnCoverage) {
    for (const char* name : {"heart", "gear", "skull", "arrowLeft", "fuel", "noSuchIcon"}) {
        SCOPED_TRACE(name);
        auto mask = dr::art::iconMask(name);
        ASSERT_TRUE(mask);
        EXPECT_EQ(mask->size, 192);
        const auto want = dr::art::rasterIcon(name, 192);
        EXPECT_EQ(mask->coverage(), want);
        EXPECT_TRUE(mask->rasterized());
        EXPECT_EQ(dr::art::iconMask(name), mask);
    }
    // Asked for and never read: never rasterized.
    EXPECT_FALSE(dr::art::iconMask("neverDrawnTest")->rasterized());
}

}  // namespace
