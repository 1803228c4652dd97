#pragma once
// Ready copies of a fixed set of terrains (the ground templates of a level), so that the
// frame that places a tile only hands over a field that is already written.
//
// Each source keeps one ready copy. Taking it leaves the source without one; `step`, called
// in frames with time to spare, writes the next missing copy a few rows at a time, within a
// budget of samples, and rests at the first call after a take (and at as many more as
// asked). The fields of removed tiles come back to the stock when the last holder lets go
// of them and are written again, so a run's tiles keep reusing the same memory instead of
// touching fresh pages.
#include "platform/terrain.hpp"

#include <cstddef>
#include <memory>
#include <vector>

namespace dr {

// A terrain to copy: heights [row * samples + column], paint [(row * alphaWidth + column) *
// layers + layer]. The arrays are kept, not copied, and must not change. Paint without NaN
// is shared by the copies until one of them repaints.
struct TerrainSource {
    int samples = 0;
    Vec3 size{0};
    std::shared_ptr<const std::vector<float>> heights;
    int alphaWidth = 0, alphaHeight = 0;
    std::vector<TerrainLayer> layers;
    std::shared_ptr<const std::vector<float>> paint;
};

class TerrainStock {
public:
    // `budget`: samples (heights and paint weights together) written per step, at least one
    // row. `rest`: calls to step after a take that do nothing.
    TerrainStock(std::vector<TerrainSource> sources, std::size_t budget, int rest = 1);
    ~TerrainStock();
    TerrainStock(const TerrainStock&) = delete;
    TerrainStock& operator=(const TerrainStock&) = delete;

    // A field equal to source k: its ready copy if it has one, else one written at once.
    // Out of range: a blank field.
    std::shared_ptr<TerrainData> take(int k);

    // Writes up to the budget into the next missing copy, sources in order. False when there
    // was nothing to do (every copy ready, or resting after a take).
    bool step();

    int sources() const;
    bool ready(int k) const;
    // Fields waiting to be written again.
    std::size_t spareFields() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared;
};

// Steps a stock in the frames that have room for work that can wait (Time::
// roomForDeferredWork): at 60 frames a second those that ran no physics step. Its rests
// after a take count those frames too.
class TerrainStockFiller : public Component {
public:
    std::shared_ptr<TerrainStock> stock;
    // Frames in which the stock wrote rows (for the benchmarks).
    unsigned long workFrames = 0;
    void onFrame() override;
};

}  // namespace dr
