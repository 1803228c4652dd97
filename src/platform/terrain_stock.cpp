#include "platform/terrain_stock.hpp"

#include "platform/engine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dr {

namespace {

// A field being written: which source, and how many rows of each array are done.
struct Job {
    int source = -1;
    std::unique_ptr<TerrainData> field;
    int heightRows = 0, paintRows = 0;
};

}  // namespace

struct TerrainStock::Shared {
    std::vector<TerrainSource> sources;
    std::vector<bool> sharedPaint;  // per source: its paint is clean and shared, not copied
    std::size_t budget = 0;
    std::vector<std::unique_ptr<TerrainData>> ready;  // one slot per source
    std::vector<std::unique_ptr<TerrainData>> spare;  // fields of removed tiles
    Job job;
    int rest = 1;
    int resting = 0;  // steps still to rest after the last take

    bool valid(int k) const { return k >= 0 && k < int(sources.size()); }

    Job start(int k) {
        Job j;
        j.source = k;
        if (!spare.empty()) {
            j.field = std::move(spare.back());
            spare.pop_back();
        } else {
            j.field = std::make_unique<TerrainData>(TerrainData::Unwritten{});
        }
        const TerrainSource& s = sources[std::size_t(k)];
        j.field->reshapeUnwritten(s.samples);
        if (sharedPaint[std::size_t(k)]) {
            j.field->sharePaint(s.alphaWidth, s.alphaHeight, s.layers, s.paint);
            j.paintRows = j.field->alphamapHeight();
        } else {
            j.field->reshapePaintUnwritten(s.alphaWidth, s.alphaHeight, s.layers);
        }
        j.field->setSize(s.size);
        return j;
    }

    // Writes whole rows, heights first, until `samples` are spent (at least one row).
    // True when the field is complete.
    bool write(Job& j, std::size_t samples) const {
        const TerrainSource& s = sources[std::size_t(j.source)];
        TerrainData& d = *j.field;
        const int heightRows = d.heightmapResolution();
        const std::size_t heightRow = std::size_t(heightRows);
        const int paintRows = d.alphamapHeight();
        const std::size_t paintRow = std::size_t(d.alphamapWidth()) * std::size_t(d.alphamapLayers());
        const bool hasHeights = s.heights && s.heights->size() >= heightRow * heightRow;
        const bool hasPaint = s.paint && s.paint->size() >= paintRow * std::size_t(paintRows);
        // Rows that fit in what is left of the budget; the first array written in a step
        // gets at least one.
        std::size_t left = samples;
        bool wrote = false;
        auto rowsFor = [&](std::size_t rowSize, int remaining) {
            std::size_t fit = rowSize == 0 ? std::size_t(remaining) : left / rowSize;
            if (!wrote) fit = std::max<std::size_t>(fit, 1);
            return int(std::min<std::size_t>(fit, std::size_t(remaining)));
        };
        if (j.heightRows < heightRows) {
            const int n = rowsFor(heightRow, heightRows - j.heightRows);
            if (hasHeights) {
                d.setHeightRows(j.heightRows, n, s.heights->data() + std::size_t(j.heightRows) * heightRow);
            } else {
                const std::vector<float> zeros(std::size_t(n) * heightRow, 0.0f);
                d.setHeightRows(j.heightRows, n, zeros.data());
            }
            j.heightRows += n;
            left -= std::min(left, std::size_t(n) * heightRow);
            wrote = true;
        }
        const int n = j.heightRows >= heightRows && j.paintRows < paintRows ? rowsFor(paintRow, paintRows - j.paintRows) : 0;
        if (n > 0) {
            if (hasPaint) {
                d.setAlphamapRows(j.paintRows, n, s.paint->data() + std::size_t(j.paintRows) * paintRow);
            } else {
                const std::vector<float> zeros(std::size_t(n) * paintRow, 0.0f);
                d.setAlphamapRows(j.paintRows, n, zeros.data());
            }
            j.paintRows += n;
        }
        return j.heightRows >= heightRows && j.paintRows >= paintRows;
    }
};

namespace {

// Hands a removed tile's field back to its stock, or frees it once the stock is gone.
struct Recycler {
    std::weak_ptr<void> owner;
    std::vector<std::unique_ptr<TerrainData>>* spare;
    std::size_t keep;
    void operator()(TerrainData* d) const {
        std::unique_ptr<TerrainData> field(d);
        if (auto alive = owner.lock())
            if (spare->size() < keep) spare->push_back(std::move(field));
    }
};

}  // namespace

TerrainStock::TerrainStock(std::vector<TerrainSource> sources, std::size_t budget, int rest)
    : shared(std::make_shared<Shared>()) {
    shared->rest = std::max(rest, 0);
    shared->sources = std::move(sources);
    for (const TerrainSource& s : shared->sources) {
        // Paint is shared by every copy when it is whole and needs no cleaning.
        const std::size_t n = std::size_t(std::max(s.alphaWidth, 0)) * std::size_t(std::max(s.alphaHeight, 0)) * s.layers.size();
        shared->sharedPaint.push_back(s.alphaWidth >= 1 && s.alphaHeight >= 1 && s.paint && s.paint->size() >= n &&
                                      std::none_of(s.paint->begin(), s.paint->end(), [](float v) { return std::isnan(v); }));
    }
    shared->budget = std::max<std::size_t>(budget, 1);
    shared->ready.resize(shared->sources.size());
}

TerrainStock::~TerrainStock() = default;

std::shared_ptr<TerrainData> TerrainStock::take(int k) {
    Shared& s = *shared;
    if (!s.valid(k)) return std::make_shared<TerrainData>();
    s.resting = s.rest;
    std::unique_ptr<TerrainData> field = std::move(s.ready[std::size_t(k)]);
    if (!field) {
        // Not ready: finish the copy under way if it is this one, else write one at once.
        Job j;
        if (s.job.source == k) {
            j = std::move(s.job);
            s.job = Job{};
        } else {
            j = s.start(k);
        }
        s.write(j, std::numeric_limits<std::size_t>::max());
        field = std::move(j.field);
    }
    return std::shared_ptr<TerrainData>(field.release(), Recycler{shared, &s.spare, s.sources.size()});
}

bool TerrainStock::step() {
    Shared& s = *shared;
    if (s.resting > 0) {
        // The frame that placed a tile (and those after it, as asked) does nothing more.
        --s.resting;
        return false;
    }
    if (s.job.source < 0) {
        int k = 0;
        while (k < int(s.sources.size()) && s.ready[std::size_t(k)]) ++k;
        if (k == int(s.sources.size())) return false;
        s.job = s.start(k);
    }
    if (s.write(s.job, s.budget)) {
        s.ready[std::size_t(s.job.source)] = std::move(s.job.field);
        s.job = Job{};
    }
    return true;
}

int TerrainStock::sources() const { return int(shared->sources.size()); }

bool TerrainStock::ready(int k) const { return shared->valid(k) && shared->ready[std::size_t(k)] != nullptr; }

std::size_t TerrainStock::spareFields() const { return shared->spare.size(); }

void TerrainStockFiller::onFrame() {
    if (stock && engine().time.roomForDeferredWork() && stock->step()) ++workFrames;
}

}  // namespace dr
