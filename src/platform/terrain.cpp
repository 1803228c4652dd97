/*
 * Keeps a tile's heights and layer weights in flat row-major arrays, reads and writes them by
 * sample, row or rectangle, and registers terrains with the physics world. Height writers bring
 * values into 0..1 and turn NaN into 0, then take a fresh version, by which kept cells notice that
 * they are stale. Paint sits either in the tile's own storage or in weights shared between tiles:
 * readers go through paint(), and a partial write first makes a private copy. The unwritten
 * reshapes only size the storage, so the row writers must fill it before anything reads.
 */
#include "platform/terrain.hpp"

#include "platform/engine.hpp"
#include "platform/physics.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace dr {

namespace {

// One cell needs two samples a side: sample spacing divides by resolution - 1, and cellIn clamps
// its cell index to 0..resolution - 2.
constexpr int kMinResolution = 2;
constexpr int kMaxResolution = 4097;
constexpr int kMaxAlphaResolution = 4096;
// A rectangle larger than this on a side is a caller's mistake, not a request for memory.
constexpr int kMaxRectSide = 1 << 16;

// Zero and negative sides are refused too, since callers cast them to size_t, where -1 would
// become a huge count.
bool rectOk(int w, int h) { return w > 0 && h > 0 && w <= kMaxRectSide && h <= kMaxRectSide; }

// NaN is tested first because std::clamp would hand it back: both of its comparisons are false for
// NaN.
float cleanHeight(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// ---- TerrainData ----

unsigned TerrainData::freshHeightVersion() {
    // One count for every field of the process (engines may run on several threads).
    static std::atomic<unsigned> states{0};
    // fetch_add returns the count before the addition, so versions start at 1. Relaxed order is
    // enough, as only the number's uniqueness matters and no other data is published through it.
    return states.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Relies on `resolution` being declared before `heights`, so that its default of 257 is already
// set here: 257 * 257 = 66049 samples.
TerrainData::TerrainData() : heights(std::size_t(resolution) * std::size_t(resolution), 0.0f) {}

// Resolution 0 is below what the reshaping calls allow, so no height may be read until
// reshapeUnwritten has run.
TerrainData::TerrainData(Unwritten) : resolution(0) {}

void TerrainData::reshapeUnwritten(int samples) {
    resolution = std::clamp(samples, kMinResolution, kMaxResolution);
    // UnwrittenAllocator leaves added elements uninitialised instead of zeroing them; samples
    // already in storage keep their old values.
    heights.resize(std::size_t(resolution) * std::size_t(resolution));
    heightsVersion = freshHeightVersion();
}

void TerrainData::reshapePaintUnwritten(int alphaWidth, int alphaHeight, std::vector<TerrainLayer> l) {
    // The layers go in first because the storage size below counts them: 512 x 512 cells with 4
    // layers take 1048576 weights.
    layers = std::move(l);
    alphaW = std::clamp(alphaWidth, 1, kMaxAlphaResolution);
    alphaH = std::clamp(alphaHeight, 1, kMaxAlphaResolution);
    sharedAlphas.reset();
    alphas.resize(std::size_t(alphaW) * std::size_t(alphaH) * layers.size());
    ++alphasVersion;
}

void TerrainData::sharePaint(int alphaWidth, int alphaHeight, std::vector<TerrainLayer> l,
                             std::shared_ptr<const std::vector<float>> weights) {
    reshapePaintUnwritten(alphaWidth, alphaHeight, std::move(l));
    // After the reshape, alphas.size() is the exact count needed, with the width and height
    // already clamped.
    if (weights && weights->size() >= alphas.size()) {
        // Swapping with an empty temporary gives the memory back, where clear() would keep the
        // capacity.
        Samples().swap(alphas);
        sharedAlphas = std::move(weights);
    } else {
        // The reshaped storage may hold anything, and setAlphamaps stops where the values run out,
        // so the remainder must be zeroed first.
        std::fill(alphas.begin(), alphas.end(), 0.0f);
        if (weights) setAlphamaps(0, 0, alphaW, alphaH, *weights);
    }
}

void TerrainData::ownPaint() {
    if (!sharedAlphas) return;
    // The shared vector may be longer than this map needs, so only the map's own count is copied.
    // The size and layer count must still be those the weights were shared with.
    alphas.assign(sharedAlphas->begin(),
                  sharedAlphas->begin() + long(std::size_t(alphaW) * std::size_t(alphaH) * layers.size()));
    sharedAlphas.reset();
}

void TerrainData::setHeightRows(int firstRow, int rows, const float* values) {
    // Clips to the field: firstRow -2 with 5 rows writes rows 0 to 2, and reading starts two rows
    // into `values`.
    const int first = std::max(firstRow, 0), last = std::min(firstRow + rows, resolution);
    if (first >= last || !values) return;
    const std::size_t res = std::size_t(resolution);
    const float* in = values + std::size_t(first - firstRow) * res;
    float* out = heights.data() + std::size_t(first) * res;
    // cleanHeight in a form that compiles to straight vector code: NaN and below 0 go to 0
    // (a -0 stays), above 1 to 1.
    for (std::size_t i = 0, n = std::size_t(last - first) * res; i < n; ++i) {
        const float v = in[i] >= 0.0f ? in[i] : 0.0f;
        out[i] = v <= 1.0f ? v : 1.0f;
    }
    heightsVersion = freshHeightVersion();
}

void TerrainData::setAlphamapRows(int firstRow, int rows, const float* values) {
    const int first = std::max(firstRow, 0), last = std::min(firstRow + rows, alphaH);
    if (first >= last || !values) return;
    // Comes after the early return, so a call that writes nothing leaves the paint shared.
    ownPaint();
    const std::size_t row = std::size_t(alphaW) * layers.size();
    const float* in = values + std::size_t(first - firstRow) * row;
    float* out = alphas.data() + std::size_t(first) * row;
    // Only NaN is replaced: weights are neither limited to 0..1 nor made to add up to 1.
    for (std::size_t i = 0, n = std::size_t(last - first) * row; i < n; ++i) out[i] = in[i] == in[i] ? in[i] : 0.0f;
    ++alphasVersion;
}

void TerrainData::setHeightmapResolution(int samples) {
    resolution = std::clamp(samples, kMinResolution, kMaxResolution);
    // assign, not resize: old samples were laid out for another row length and would land in the
    // wrong places.
    heights.assign(std::size_t(resolution) * std::size_t(resolution), 0.0f);
    heightsVersion = freshHeightVersion();
}

void TerrainData::setSize(Vec3 s) {
    // Length and width must stay positive: sample spacing divides by them.
    terrainSize = Vec3{std::max(std::fabs(s.x), 1e-3f), std::fabs(s.y), std::max(std::fabs(s.z), 1e-3f)};
    // No sample changed, but world heights and normals depend on the size, and a KeptCell with the
    // old version would go on giving old normals.
    heightsVersion = freshHeightVersion();
}

std::vector<float> TerrainData::getHeights(int xBase, int yBase, int w, int h) const {
    if (!rectOk(w, h)) return {};
    // Samples outside the field stay 0, so an accepted rectangle gives exactly w * h values; a
    // refused one gives an empty vector.
    std::vector<float> out(std::size_t(w) * std::size_t(h), 0.0f);
    for (int r = 0; r < h; ++r) {
        const int row = yBase + r;
        if (row < 0 || row >= resolution) continue;
        for (int c = 0; c < w; ++c) {
            const int col = xBase + c;
            if (col < 0 || col >= resolution) continue;
            out[std::size_t(r) * std::size_t(w) + std::size_t(c)] =
                heights[std::size_t(row) * std::size_t(resolution) + std::size_t(col)];
        }
    }
    return out;
}

void TerrainData::setHeights(int xBase, int yBase, int w, int h, const std::vector<float>& values) {
    if (!rectOk(w, h)) return;
    const std::size_t n = heights.size();
    if (xBase == 0 && yBase == 0 && w == resolution && h == resolution && values.size() >= n) {
        // The whole field, as a new tile's shape gives it: one straight pass.
        // cleanHeight in a form that compiles to straight vector code: NaN and below 0 go
        // to 0 (a -0 stays), above 1 to 1.
        const float* in = values.data();
        float* out = heights.data();
        for (std::size_t i = 0; i < n; ++i) {
            const float v = in[i] >= 0.0f ? in[i] : 0.0f;
            out[i] = v <= 1.0f ? v : 1.0f;
        }
        heightsVersion = freshHeightVersion();
        return;
    }
    // Samples outside the field, and values missing at the end, are skipped.
    for (int r = 0; r < h; ++r) {
        const int row = yBase + r;
        if (row < 0 || row >= resolution) continue;
        for (int c = 0; c < w; ++c) {
            const int col = xBase + c;
            const std::size_t i = std::size_t(r) * std::size_t(w) + std::size_t(c);
            // Ends the row, and later rows stop at once too. With w = 3, h = 2 and 4 values, row 0
            // is written whole and row 1 gets one sample.
            if (i >= values.size()) break;
            if (col < 0 || col >= resolution) continue;
            heights[std::size_t(row) * std::size_t(resolution) + std::size_t(col)] = cleanHeight(values[i]);
        }
    }
    heightsVersion = freshHeightVersion();
}

// Both rows are included, so (10, 12) cleans three rows. Rows written but left out of the range
// keep their raw values.
void TerrainData::heightsEdited(int firstRow, int lastRow) {
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, resolution - 1);
    for (int r = firstRow; r <= lastRow; ++r) {
        float* row = heights.data() + std::size_t(r) * std::size_t(resolution);
        for (int c = 0; c < resolution; ++c) row[c] = cleanHeight(row[c]);
    }
    heightsVersion = freshHeightVersion();
}

float TerrainData::normalizedHeight(int column, int row) const {
    // Outside positions read the nearest edge sample (column -3 reads column 0), unlike
    // getHeights, which gives 0 there.
    column = std::clamp(column, 0, resolution - 1);
    row = std::clamp(row, 0, resolution - 1);
    return heights[std::size_t(row) * std::size_t(resolution) + std::size_t(column)];
}

float TerrainData::getHeight(int x, int y) const { return normalizedHeight(x, y) * terrainSize.y; }

float TerrainData::interpolatedHeight(float localX, float localZ) const {
    // With size 2000 and 257 samples, localX 10 gives 10 / 2000 * 256 = 1.28: column 1, 0.28 of
    // the way to column 2. Points beyond the edge are clamped onto it.
    const Cell k = cellAt(localX, localZ);
    return k.height();
}

Vec3 TerrainData::interpolatedNormal(float localX, float localZ) const {
    // 257 samples bound 256 cells, hence the - 1: 2000 / 256 = 7.8125 units between samples.
    return cellAt(localX, localZ).normal(terrainSize.x / float(resolution - 1), terrainSize.z / float(resolution - 1));
}

float TerrainData::interpolatedHeight(float localX, float localZ, Vec3& normal) const {
    const Cell k = cellAt(localX, localZ);
    normal = k.normal(terrainSize.x / float(resolution - 1), terrainSize.z / float(resolution - 1));
    return k.height();
}

void TerrainData::setAlphamapResolution(int width, int height) {
    alphaW = std::clamp(width, 1, kMaxAlphaResolution);
    alphaH = std::clamp(height, 1, kMaxAlphaResolution);
    const std::size_t L = layers.size();
    sharedAlphas.reset();
    // Old weights are dropped, not resampled. A cell's weights lie side by side, so stepping by L
    // touches just layer 0: with 3 layers, indices 0, 3, 6.
    alphas.assign(std::size_t(alphaW) * std::size_t(alphaH) * L, 0.0f);
    // A fresh map is painted entirely with the first layer.
    if (L > 0)
        for (std::size_t i = 0; i < alphas.size(); i += L) alphas[i] = 1;
    ++alphasVersion;
}

void TerrainData::setLayers(std::vector<TerrainLayer> l) {
    // Taken before the move, since the old count is the stride of the existing weights.
    const std::size_t oldL = layers.size();
    layers = std::move(l);
    const std::size_t L = layers.size();
    if (L == oldL) {
        // The same number of layers: every weight stays where it is.
        ++alphasVersion;
        return;
    }
    const std::size_t cells = std::size_t(alphaW) * std::size_t(alphaH);
    Samples fresh(cells * L, 0.0f);
    // Read through paint(), so shared weights are restrided without copying them first; they are
    // released only after the loop.
    const float* old = paint();
    for (std::size_t cell = 0; cell < cells; ++cell) {
        // Going from 2 to 3 layers, cell 5 moves from indices 10 and 11 to 15 and 16, and 17 stays
        // 0. When layers are removed their weights are lost and the others are not rescaled.
        for (std::size_t k = 0; k < std::min(oldL, L); ++k) fresh[cell * L + k] = old[cell * oldL + k];
        if (oldL == 0 && L > 0) fresh[cell * L] = 1;
    }
    sharedAlphas.reset();
    alphas.swap(fresh);
    ++alphasVersion;
}

std::vector<float> TerrainData::getAlphamaps(int x, int y, int w, int h) const {
    if (!rectOk(w, h)) return {};
    const std::size_t L = layers.size();
    std::vector<float> out(std::size_t(w) * std::size_t(h) * L, 0.0f);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            for (std::size_t k = 0; k < L; ++k)
                out[(std::size_t(r) * std::size_t(w) + std::size_t(c)) * L + k] = alpha(y + r, x + c, int(k));
    return out;
}

void TerrainData::setAlphamaps(int x, int y, int w, int h, const std::vector<float>& values) {
    if (!rectOk(w, h)) return;
    const std::size_t L = layers.size();
    const std::size_t n = std::size_t(alphaW) * std::size_t(alphaH) * L;
    if (x == 0 && y == 0 && w == alphaW && h == alphaH && values.size() >= n) {
        // The whole map, as a new tile's paint gives it: one straight pass.
        if (sharedAlphas) {
            // Every weight is about to be overwritten, so the shared ones are dropped without
            // ownPaint's copy. Own storage was freed when sharing began and needs its size back.
            sharedAlphas.reset();
            alphas.resize(n);
        }
        const float* in = values.data();
        float* out = alphas.data();
        for (std::size_t i = 0; i < n; ++i) out[i] = in[i] == in[i] ? in[i] : 0.0f;  // NaN is not itself
        ++alphasVersion;
        return;
    }
    // Cells outside the rectangle must keep their weights, so shared paint is copied before the
    // write.
    ownPaint();
    for (int r = 0; r < h; ++r) {
        const int row = y + r;
        for (int c = 0; c < w; ++c) {
            const int col = x + c;
            const std::size_t src = (std::size_t(r) * std::size_t(w) + std::size_t(c)) * L;
            // Only whole cells are taken: with 4 layers, 10 values fill two cells and the last two
            // are ignored.
            if (src + L > values.size()) break;
            if (row < 0 || row >= alphaH || col < 0 || col >= alphaW) continue;
            const std::size_t dst = (std::size_t(row) * std::size_t(alphaW) + std::size_t(col)) * L;
            for (std::size_t k = 0; k < L; ++k) alphas[dst + k] = std::isnan(values[src + k]) ? 0.0f : values[src + k];
        }
    }
    ++alphasVersion;
}

float TerrainData::alpha(int row, int column, int layer) const {
    const int L = int(layers.size());
    if (row < 0 || row >= alphaH || column < 0 || column >= alphaW || layer < 0 || layer >= L) return 0;
    return paint()[(std::size_t(row) * std::size_t(alphaW) + std::size_t(column)) * std::size_t(L) + std::size_t(layer)];
}

// ---- Terrain ----

float Terrain::sampleHeight(Vec3 worldPosition) const {
    if (!terrainData) return 0;
    const Vec3 local = worldPosition - getPosition();
    const Vec3 size = terrainData->size();
    // Needed because interpolatedHeight clamps and would return the edge's height for points
    // outside. The edges themselves count as inside.
    if (local.x < 0 || local.z < 0 || local.x > size.x || local.z > size.z) return 0;
    return terrainData->interpolatedHeight(local.x, local.z);
}

// Sets this terrain's links only; each neighbour needs its own call to point back.
void Terrain::setNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom) {
    leftNeighbor = left;
    topNeighbor = top;
    rightNeighbor = right;
    bottomNeighbor = bottom;
}

// TerrainData has no link to its terrains, so changing heights there does not reach physics by
// itself; call this once after a batch of edits.
void Terrain::heightsChanged() { engine().physics().terrainChanged(*this); }

void Terrain::onCreate() { engine().physics().addTerrain(*this); }

// The physics list holds plain addresses, so the terrain must leave it before it is destroyed.
void Terrain::onDestroy() { engine().physics().removeTerrain(*this); }

void PhysicsWorld::addTerrain(Terrain& t) {
    // A second registration is ignored, so a terrain is listed once and keeps its place.
    if (std::find(terrainList.begin(), terrainList.end(), &t) == terrainList.end()) terrainList.push_back(&t);
}

void PhysicsWorld::removeTerrain(Terrain& t) {
    terrainList.erase(std::remove(terrainList.begin(), terrainList.end(), &t), terrainList.end());
}

Terrain* activeTerrain(Engine& e) {
    // Listing starts at creation and does not depend on being enabled, so both conditions are
    // tested at each call.
    for (Terrain* t : e.physics().terrains())
        if (t->enabled && t->gameObject().activeInHierarchy()) return t;
    return nullptr;
}

}  // namespace dr
