// Ready terrain fields: a field written a few rows a step, one written at once when none is
// ready, and one written again into a removed tile's memory are all the same field as the
// terrain written the ordinary way; the step after a take does no work; paint shared by the
// tiles of one template stays theirs when one of them repaints; the filler writes only in
// frames with room for it.
#include "platform/terrain_stock.hpp"

#include "platform/engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

// Everything a terrain's data holds that a tile can see.
struct Snapshot {
    int samples = 0, alphaWidth = 0, alphaHeight = 0, layers = 0;
    dr::Vec3 size{0};
    std::vector<float> heights, paint;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshotOf(const dr::TerrainData& d) {
    Snapshot s;
    s.samples = d.heightmapResolution();
    s.alphaWidth = d.alphamapWidth();
    s.alphaHeight = d.alphamapHeight();
    s.layers = d.alphamapLayers();
    s.size = d.size();
    s.heights = d.getHeights(0, 0, s.samples, s.samples);
    s.paint = d.getAlphamaps(0, 0, s.alphaWidth, s.alphaHeight);
    return s;
}

// A source with values outside 0..1 and NaNs among them, so that cleaning is compared too;
// with clean paint (no NaN) the copies share it.
dr::TerrainSource source(int samples, int alphaWidth, int alphaHeight, int layers, unsigned seed,
                         bool cleanPaint = false) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.5f, 1.5f);
    auto fill = [&](std::size_t n, bool clean = false) {
        auto v = std::make_shared<std::vector<float>>(n);
        for (std::size_t i = 0; i < n; ++i) (*v)[i] = i % 11 == 3 && !clean ? std::nanf("") : value(random);
        return v;
    };
    dr::TerrainSource s;
    s.samples = samples;
    s.size = dr::Vec3{float(samples) * 10, 40, float(samples) * 5};
    s.heights = fill(std::size_t(samples) * std::size_t(samples));
    s.alphaWidth = alphaWidth;
    s.alphaHeight = alphaHeight;
    s.layers.resize(std::size_t(layers));
    s.paint = fill(std::size_t(alphaWidth) * std::size_t(alphaHeight) * std::size_t(layers), cleanPaint);
    return s;
}

// The same terrain written the ordinary way, all at once.
Snapshot written(const dr::TerrainSource& s) {
    dr::TerrainData d;
    d.setHeightmapResolution(s.samples);
    d.setSize(s.size);
    d.setHeights(0, 0, s.samples, s.samples, *s.heights);
    d.setLayers(s.layers);
    d.setAlphamapResolution(s.alphaWidth, s.alphaHeight);
    d.setAlphamaps(0, 0, s.alphaWidth, s.alphaHeight, *s.paint);
    return snapshotOf(d);
}

// A large terrain whose paint is copied, and a small one with fewer layers whose paint is
// shared.
std::vector<dr::TerrainSource> twoSources() { return {source(9, 5, 7, 3, 1), source(4, 3, 2, 2, 2, true)}; }

int stepUntilReady(dr::TerrainStock& stock) {
    int steps = 0;
    while (stock.step()) EXPECT_LT(++steps, 10000);
    return steps;
}

TEST(TerrainStock, FieldsWrittenOverStepsEqualTheTerrainWrittenAtOnce) {
    const auto sources = twoSources();
    // Rows of 9 heights and of 15 paint weights (9 and 7 rows) for the first source, 4 rows
    // of 4 heights for the second (its paint is shared, not written).
    struct Case {
        std::size_t budget;
        int steps;
    } cases[] = {
        {1, 16 + 4},   // one row a step, however small the budget
        {10, 16 + 2},  // the second source's heights two rows a step
        {27, 10 + 1},  // three rows of the first source's heights, or one of its paint
        {1000000, 2},  // a whole field a step, one source after the other
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        dr::TerrainStock stock(sources, c.budget);
        EXPECT_FALSE(stock.ready(0));
        EXPECT_EQ(stepUntilReady(stock), c.steps);
        for (int k = 0; k < 2; ++k) {
            EXPECT_TRUE(stock.ready(k));
            EXPECT_EQ(snapshotOf(*stock.take(k)), written(sources[std::size_t(k)])) << "source " << k;
            EXPECT_FALSE(stock.ready(k));
        }
    }
}

TEST(TerrainStock, AFieldTakenBeforeItIsReadyIsWrittenAtOnceAndTheNextStepRests) {
    const auto sources = twoSources();
    dr::TerrainStock stock(sources, 9);  // one row of the first source's heights a step
    // Nothing written yet; then the first source half written.
    EXPECT_EQ(snapshotOf(*stock.take(1)), written(sources[1]));
    EXPECT_FALSE(stock.step()) << "the step after a take does no work";
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(stock.step());
    EXPECT_FALSE(stock.ready(0));
    EXPECT_EQ(snapshotOf(*stock.take(0)), written(sources[0]));
    EXPECT_FALSE(stock.step());
    // The copy under way was the one taken: both are written again from the start.
    EXPECT_EQ(stepUntilReady(stock), 16 + 2);
    EXPECT_EQ(snapshotOf(*stock.take(0)), written(sources[0]));
    // Out of range: a blank field, and the stock is unchanged.
    EXPECT_EQ(stock.take(2)->heightmapResolution(), 257);
    EXPECT_TRUE(stock.ready(1));

    // Asked to rest longer, it rests that many steps after every take.
    dr::TerrainStock patient(sources, 1000000, 3);
    patient.take(0);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(patient.step()) << i;
    EXPECT_TRUE(patient.step());
}

TEST(TerrainStock, RemovedTilesFieldsAreWrittenAgainWithNothingLeftOfTheirOldTile) {
    const auto sources = twoSources();
    dr::TerrainStock stock(sources, 1000000);
    stepUntilReady(stock);
    std::shared_ptr<dr::TerrainData> big = stock.take(0), small = stock.take(1);
    // Both tiles reshape and repaint their fields as a game would.
    for (auto* d : {big.get(), small.get()}) {
        float* h = d->heightsForEditing();
        for (int i = 0; i < d->heightmapResolution() * d->heightmapResolution(); ++i) h[i] = 0.77f;
        d->heightsEdited(0, d->heightmapResolution() - 1);
        d->setAlphamaps(0, 0, d->alphamapWidth(), d->alphamapHeight(),
                        std::vector<float>(std::size_t(d->alphamapWidth() * d->alphamapHeight() * d->alphamapLayers()), 9));
    }
    const dr::TerrainData* smallField = small.get();
    const dr::TerrainData* bigField = big.get();

    // A field someone still holds stays theirs.
    std::shared_ptr<dr::TerrainData> holder = small;
    small.reset();
    EXPECT_EQ(stock.spareFields(), 0u);
    holder.reset();
    EXPECT_EQ(stock.spareFields(), 1u);
    // The small tile's memory becomes the large terrain (grown), the large one's the small
    // terrain (shrunk): each must hold its new terrain only.
    EXPECT_FALSE(stock.step()) << "resting after the takes";
    EXPECT_TRUE(stock.step());
    EXPECT_EQ(stock.spareFields(), 0u);
    big.reset();
    EXPECT_EQ(stock.spareFields(), 1u);
    EXPECT_TRUE(stock.step());
    EXPECT_FALSE(stock.step());
    auto again0 = stock.take(0), again1 = stock.take(1);
    EXPECT_EQ(again0.get(), smallField);
    EXPECT_EQ(again1.get(), bigField);
    EXPECT_EQ(snapshotOf(*again0), written(sources[0]));
    EXPECT_EQ(snapshotOf(*again1), written(sources[1]));
}

TEST(TerrainStock, SharedPaintStaysTheTemplatesWhenOneTileRepaints) {
    const dr::TerrainSource shared = source(5, 4, 3, 2, 7, true);
    const std::vector<float> weights = *shared.paint;
    const Snapshot original = written(shared);
    struct Case {
        const char* what;
        std::function<void(dr::TerrainData&)> repaint;
    } cases[] = {
        {"a rectangle", [](dr::TerrainData& d) { d.setAlphamaps(1, 1, 2, 1, {9, 9, 9, 9}); }},
        {"the whole map", [](dr::TerrainData& d) { d.setAlphamaps(0, 0, 4, 3, std::vector<float>(24, 9)); }},
        {"whole rows", [](dr::TerrainData& d) {
             const std::vector<float> row(8, 9);
             d.setAlphamapRows(2, 1, row.data());
         }},
        {"another layer count", [](dr::TerrainData& d) { d.setLayers({{}, {}, {}}); }},
        {"a new resolution", [](dr::TerrainData& d) { d.setAlphamapResolution(4, 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dr::TerrainStock stock({shared}, 1000000);
        stepUntilReady(stock);
        auto a = stock.take(0);
        EXPECT_FALSE(stock.step());
        stepUntilReady(stock);
        auto b = stock.take(0);
        ASSERT_TRUE(a->sharesPaint());
        ASSERT_TRUE(b->sharesPaint());
        EXPECT_EQ(snapshotOf(*a), original);
        const unsigned version = a->alphaVersion();
        c.repaint(*a);
        EXPECT_FALSE(a->sharesPaint());
        EXPECT_GT(a->alphaVersion(), version);
        EXPECT_NE(snapshotOf(*a), original);
        EXPECT_EQ(snapshotOf(*b), original) << "the other tile of the template";
        EXPECT_EQ(*shared.paint, weights) << "the template itself";
    }
}

TEST(TerrainStock, FieldsOutliveTheirStock) {
    std::shared_ptr<dr::TerrainData> field;
    const auto sources = twoSources();
    {
        dr::TerrainStock stock(sources, 1000000);
        stepUntilReady(stock);
        field = stock.take(0);
    }
    EXPECT_EQ(snapshotOf(*field), written(sources[0]));
    field.reset();  // freed, not handed to a stock that is gone
}

// The filler writes in the frames that ran no physics step, or in every frame once eight in a
// row have stepped; the rest after a take counts those frames only.
TEST(TerrainStockFiller, WritesOnlyInFramesWithRoomAndRestsThroughTheFirstAfterATake) {
    struct Case {
        const char* what;
        double frameTime;
        float timeScale;
        long readyAfter;  // frames until both fields are ready: the 20th frame with room
    } cases[] = {
        {"60 frames a second: one frame in six", 1.0 / 60, 1, 1 + 6 * 19},
        {"30 frames a second: every frame after the first seven", 1.0 / 30, 1, 7 + 20},
        {"frozen: every frame", 1.0 / 60, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dr::Engine e;
        auto stock = std::make_shared<dr::TerrainStock>(twoSources(), 1);  // 20 steps of one row
        auto* filler = e.spawn("fields", [](dr::GameObject& o) { o.addComponent<dr::TerrainStockFiller>(); })
                           .getComponent<dr::TerrainStockFiller>();
        filler->stock = stock;
        e.time.setTimeScale(c.timeScale);
        long frames = 0, roomFrames = 0;
        auto frame = [&] {
            const unsigned long before = filler->workFrames;
            e.frame(c.frameTime);
            ++frames;
            const bool room = e.time.roomForDeferredWork();
            roomFrames += room;
            if (filler->workFrames != before) {
                EXPECT_TRUE(room) << "wrote in frame " << frames;
            }
        };
        while (!(stock->ready(0) && stock->ready(1)) && frames < 1000) frame();
        EXPECT_EQ(frames, c.readyAfter);
        EXPECT_EQ(filler->workFrames, 20u);
        // A take: the next frame with room rests, the one after writes.
        stock->take(1);
        const long roomBefore = roomFrames;
        for (int i = 0; i < 100 && roomFrames == roomBefore; ++i) frame();
        EXPECT_EQ(filler->workFrames, 20u) << "the first frame with room after a take rests";
        for (int i = 0; i < 100 && roomFrames == roomBefore + 1; ++i) frame();
        EXPECT_EQ(roomFrames, roomBefore + 2);
        EXPECT_EQ(filler->workFrames, 21u);
    }
}

}  // namespace
