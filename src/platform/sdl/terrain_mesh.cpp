#include "platform/sdl/terrain_mesh.hpp"

#include <algorithm>
#include <cmath>

namespace dr::sdl {

namespace {

constexpr int kCells = kTerrainChunkCells;
constexpr int kLevelSteps[kTerrainLevels] = {1, 2, 4, 8, 16};
constexpr int kEdgeSteps[] = {2, 4, 8, 16};  // the coarser edge lines an edge vertex can be lowered onto
// The road runs along x through z = 0: chunks this close to it are road chunks.
constexpr float kRoadHalfWidth = 9;
constexpr int kRoadChunkRowStep = 8;  // the other rows of a road chunk
constexpr int kMaxPaint = 8;          // painted layers read
constexpr int kLookSize = 16;

std::uint8_t toByte(float v) { return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// What a vertex at one sample carries whatever its level: worked out once per sample.
struct SamplePaint {
    Vec3 normal{0, 1, 0};
    float road = 0;
    std::uint8_t color[4] = {};
};

}  // namespace

int terrainLodStep(float distance) {
    if (distance < 40) return 1;
    if (distance < 100) return 2;
    if (distance < 250) return 4;
    if (distance < 600) return 8;
    return 16;
}

int terrainRowStep(int stepX, bool seam) {
    // Rows are three times closer than columns: hills keep their shape with half of them.
    const int s = std::min(16, stepX * 2);
    return seam ? std::min(s, kTerrainSeamStep) : s;
}

int terrainLevelOf(int step) {
    int l = 0;
    while (l + 1 < kTerrainLevels && kLevelSteps[l] < step) ++l;
    return l;
}

LayerLook LayerLook::of(const Texture* texture) {
    LayerLook l;
    if (!texture || texture->width <= 0 || texture->height <= 0) return l;
    const auto& px = texture->pixels();
    const int w = texture->width, h = texture->height;
    if (px.size() < std::size_t(w) * std::size_t(h) * 4) return l;
    // No finer than the texture itself, or some cells would stay empty.
    const int n = std::max(1, std::min({kLookSize, w, h}));
    l.size = n;
    l.small.assign(std::size_t(n * n), Vec3{0});
    std::vector<int> counts(l.small.size(), 0);
    Vec3 sum{0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            const Vec3 c = Vec3{float(p[0]), float(p[1]), float(p[2])} / 255.0f;
            const std::size_t cell = std::size_t((y * n / h) * n + x * n / w);
            l.small[cell] += c;
            ++counts[cell];
            sum += c;
        }
    for (std::size_t i = 0; i < l.small.size(); ++i) l.small[i] /= float(std::max(1, counts[i]));
    l.mean = sum / float(w * h);
    return l;
}

Vec3 LayerLook::at(Vec2 uv) const {
    if (size == 0) return mean;
    const float fx = (uv.x - std::floor(uv.x)) * float(size) - 0.5f, fy = (uv.y - std::floor(uv.y)) * float(size) - 0.5f;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float ax = fx - float(x0), ay = fy - float(y0);
    auto px = [&](int x, int y) { return small[std::size_t(((y + size) % size) * size + (x + size) % size)]; };
    return glm::mix(glm::mix(px(x0, y0), px(x0 + 1, y0), ax), glm::mix(px(x0, y0 + 1), px(x0 + 1, y0 + 1), ax), ay);
}

TerrainMesh buildTerrainMesh(const TerrainData& d, float originZ, const std::vector<const LayerLook*>& looks) {
    TerrainMesh mesh;
    const int res = std::max(2, d.heightmapResolution());
    const Vec3 size = d.size();
    std::vector<float> h = d.getHeights(0, 0, res, res);
    h.resize(std::size_t(res) * std::size_t(res), 0.0f);
    const float dx = size.x / float(res - 1), dz = size.z / float(res - 1);
    auto height = [&](int col, int row) {
        col = std::clamp(col, 0, res - 1);
        row = std::clamp(row, 0, res - 1);
        return h[std::size_t(row) * std::size_t(res) + std::size_t(col)] * size.y;
    };
    auto normal = [&](int col, int row) {
        const float hx = (height(col + 1, row) - height(col - 1, row)) / (2 * dx);
        const float hz = (height(col, row + 1) - height(col, row - 1)) / (2 * dz);
        return glm::normalize(Vec3{-hx, 1, -hz});
    };

    // Paint, read at each vertex with bilinear weights.
    const int layers = std::min<int>({int(d.layers.size()), kMaxPaint, int(looks.size())});
    static const LayerLook kPlain;
    auto lookOf = [&](int k) -> const LayerLook& { return looks[std::size_t(k)] ? *looks[std::size_t(k)] : kPlain; };
    const int aw = d.alphamapWidth(), ah = d.alphamapHeight(), al = d.alphamapLayers();
    std::vector<float> alpha;
    if (aw > 0 && ah > 0 && al > 0) {
        alpha = d.getAlphamaps(0, 0, aw, ah);
        if (alpha.size() < std::size_t(aw) * std::size_t(ah) * std::size_t(al)) alpha.clear();
    }
    auto weightsAt = [&](float lx, float lz, float out[kMaxPaint]) {
        for (int k = 0; k < kMaxPaint; ++k) out[k] = 0;
        out[0] = 1;
        if (alpha.empty()) return;
        const float u = std::clamp(lx / std::max(size.x, 1e-3f), 0.0f, 1.0f) * float(aw - 1);
        const float v = std::clamp(lz / std::max(size.z, 1e-3f), 0.0f, 1.0f) * float(ah - 1);
        const int c0 = std::min(int(u), std::max(0, aw - 2)), r0 = std::min(int(v), std::max(0, ah - 2));
        const float fu = aw > 1 ? u - float(c0) : 0, fv = ah > 1 ? v - float(r0) : 0;
        const int c1 = std::min(c0 + 1, aw - 1), r1 = std::min(r0 + 1, ah - 1);
        auto a = [&](int r, int c, int k) {
            return alpha[(std::size_t(r) * std::size_t(aw) + std::size_t(c)) * std::size_t(al) + std::size_t(k)];
        };
        float sum = 0, w[kMaxPaint] = {};
        for (int k = 0; k < std::min(layers, al); ++k) {
            const float top = a(r0, c0, k) + (a(r0, c1, k) - a(r0, c0, k)) * fu;
            const float bottom = a(r1, c0, k) + (a(r1, c1, k) - a(r1, c0, k)) * fu;
            w[k] = std::max(0.0f, top + (bottom - top) * fv);
            sum += w[k];
        }
        // Unpainted ground shows the first layer; doubly painted band edges are averaged.
        if (sum < 1e-4f) return;
        for (int k = 0; k < kMaxPaint; ++k) out[k] = w[k] / sum;
    };

    // The road's layer: the one leading along the middle of the road (z = 0).
    if (-originZ >= 0 && -originZ <= size.z && layers > 0) {
        std::vector<float> votes(std::size_t(layers), 0);
        for (int c = 0; c < res; c += 8) {
            float w[kMaxPaint];
            weightsAt(float(c) * dx, -originZ, w);
            for (int k = 0; k < layers; ++k) votes[std::size_t(k)] += w[k];
        }
        mesh.roadLayer = int(std::max_element(votes.begin(), votes.end()) - votes.begin());
    }
    const int roadLayer = mesh.roadLayer;

    // The rows a road chunk keeps: where the paint changes (the road's edges, both sides of
    // each) and where the ground bends across the road. Thin slivers cost a software
    // rasterizer much more than their pixels, so the flat road between is left out.
    std::vector<char> keepRow(std::size_t(res), 0);
    {
        auto paintAt = [&](int row, int col) {
            float w[kMaxPaint];
            weightsAt(float(col) * dx, float(row) * dz, w);
            return roadLayer >= 0 ? w[roadLayer] : 0.0f;
        };
        const int centre = std::clamp(int(std::lround(-originZ / std::max(dz, 1e-3f))), 0, res - 1);
        keepRow[std::size_t(centre)] = 1;
        for (int r = 1; r + 1 < res; ++r) {
            const float z = originZ + float(r) * dz;
            if (std::fabs(z) > kRoadHalfWidth + 2 * dz) continue;
            for (int col = 0; col < res && !keepRow[std::size_t(r)]; col += 16) {
                const float here = paintAt(r, col);
                const bool paintChanges =
                    std::fabs(here - paintAt(r - 1, col)) > 0.02f || std::fabs(here - paintAt(r + 1, col)) > 0.02f;
                const float bend = height(col, r - 1) - 2 * height(col, r) + height(col, r + 1);
                if (paintChanges || std::fabs(bend) > 0.05f) keepRow[std::size_t(r)] = 1;
            }
        }
    }

    // A sample's normal and paint, the same at every level that uses it: worked out once.
    std::vector<std::int32_t> paintSlot(std::size_t(res) * std::size_t(res), -1);
    std::vector<SamplePaint> paints;
    auto paintOf = [&](int col, int row) -> const SamplePaint& {
        std::int32_t& slot = paintSlot[std::size_t(row) * std::size_t(res) + std::size_t(col)];
        if (slot >= 0) return paints[std::size_t(slot)];
        slot = std::int32_t(paints.size());
        SamplePaint& p = paints.emplace_back();
        p.normal = normal(col, row);
        const float x = float(col) * dx, z = float(row) * dz;
        float w[kMaxPaint];
        weightsAt(x, z, w);
        // The colour of the layers other than the road's, and the road's weight: the road
        // is drawn from its texture in the pixel.
        const float road = roadLayer >= 0 ? w[roadLayer] : 0;
        Vec3 color = layers == 0 ? Vec3{0.45f, 0.42f, 0.35f} : Vec3{0};
        for (int k = 0; k < layers; ++k) {
            if (w[k] <= 0 || k == roadLayer) continue;
            const Vec2 tile = glm::max(d.layers[std::size_t(k)].tileSize, Vec2{0.01f});
            color += w[k] / std::max(1e-3f, 1 - road) * lookOf(k).at(Vec2{x, z + originZ} / tile);
        }
        if (road > 0.999f) color = lookOf(roadLayer).mean;
        p.road = road;
        p.color[0] = toByte(color.x), p.color[1] = toByte(color.y), p.color[2] = toByte(color.z);
        p.color[3] = toByte(road);
        return p;
    };

    mesh.chunksX = (res - 2) / kCells + 1;
    mesh.chunksZ = mesh.chunksX;
    mesh.chunks.assign(std::size_t(mesh.chunksX * mesh.chunksZ), TerrainChunk{});
    std::vector<TerrainVertex>& verts = mesh.vertices;
    std::vector<std::uint32_t>& idx = mesh.indices;
    // About what a chunk off the road takes over its five levels: the arrays of a tile run
    // to megabytes, and growing them step by step copies and faults them in several times.
    verts.reserve(mesh.chunks.size() * 800);
    idx.reserve(mesh.chunks.size() * 4000);
    paints.reserve(std::size_t(res) * std::size_t(res) / 2);
    std::vector<int> roadRows, rows;
    std::vector<float> roadWeight;
    std::vector<std::uint32_t> roadIdx, plainIdx;
    for (int cz = 0; cz < mesh.chunksZ; ++cz)
        for (int cx = 0; cx < mesh.chunksX; ++cx) {
            TerrainChunk& c = mesh.chunks[std::size_t(cz * mesh.chunksX + cx)];
            // Chunks past the last sample repeat it (degenerate, invisible cells).
            auto colOf = [&](int i) { return std::min(cx * kCells + i, res - 1); };
            auto rowOf = [&](int j) { return std::min(cz * kCells + j, res - 1); };
            const float z0 = originZ + float(rowOf(0)) * dz, z1 = originZ + float(rowOf(kCells)) * dz;
            c.road = z0 < kRoadHalfWidth && z1 > -kRoadHalfWidth;
            c.seam = cx == 0 || cx == mesh.chunksX - 1;
            roadRows.clear();
            if (c.road)
                for (int j = 0; j <= kCells; ++j)
                    if (j % kRoadChunkRowStep == 0 || keepRow[std::size_t(rowOf(j))]) roadRows.push_back(j);
            float lo = 1e30f, hi = -1e30f;
            for (int level = 0; level < kTerrainLevels; ++level) {
                const int sx = kLevelSteps[level];
                rows = roadRows;
                if (!c.road)
                    for (int j = 0, sz = terrainRowStep(sx, c.seam); j <= kCells; j += sz) rows.push_back(j);
                TerrainChunk::Level& out = c.levels[level];
                out.firstVertex = int(verts.size());
                const int nx = kCells / sx + 1, nz = int(rows.size());
                roadWeight.clear();
                for (int j : rows)
                    for (int i = 0; i <= kCells; i += sx) {
                        const int col = colOf(i), row = rowOf(j);
                        const float y = height(col, row);
                        const SamplePaint& paint = paintOf(col, row);
                        TerrainVertex tv{};
                        tv.x = float(col) * dx, tv.y = y, tv.z = float(row) * dz;
                        tv.nx = paint.normal.x, tv.ny = paint.normal.y, tv.nz = paint.normal.z;
                        // Edge vertices also carry their height on each coarser edge line.
                        const bool alongX = (j == 0 || j == kCells) && i != 0 && i != kCells;
                        const bool alongZ = (i == 0 || i == kCells) && j != 0 && j != kCells;
                        tv.edge[0] = alongX   ? (j == 0 ? kBottomEdge : kTopEdge)
                                     : alongZ ? (i == 0 ? kLeftEdge : kRightEdge)
                                              : kNoEdge;
                        for (int k = 0; k < 4; ++k) {
                            const int s = kEdgeSteps[k];
                            const int along = alongX ? i : j;
                            const int a0 = along / s * s, a1 = std::min(a0 + s, kCells);
                            const float f = a1 > a0 ? float(along - a0) / float(a1 - a0) : 0;
                            float h0 = y, h1 = y;
                            if (alongX) h0 = height(colOf(a0), row), h1 = height(colOf(a1), row);
                            if (alongZ) h0 = height(col, rowOf(a0)), h1 = height(col, rowOf(a1));
                            tv.lod[k] = (alongX || alongZ) ? h0 + (h1 - h0) * f : y;
                        }
                        std::copy(paint.color, paint.color + 4, tv.color);
                        roadWeight.push_back(paint.road);
                        if (level == 0) {
                            lo = std::min(lo, y);
                            hi = std::max(hi, y);
                        }
                        verts.push_back(tv);
                    }
                // Triangles touching the road's layer first, then the rest.
                roadIdx.clear();
                plainIdx.clear();
                auto at = [&](int i, int j) { return std::uint32_t(j * nx + i); };
                for (int j = 0; j + 1 < nz; ++j)
                    for (int i = 0; i + 1 < nx; ++i) {
                        const std::uint32_t a = at(i, j), b = at(i + 1, j), cc = at(i + 1, j + 1), dd = at(i, j + 1);
                        // Counter-clockwise seen from above (+y), like every mesh of the game.
                        const std::uint32_t tris[2][3] = {{a, dd, cc}, {a, cc, b}};
                        for (const auto& tri : tris) {
                            const bool onRoad = roadWeight[tri[0]] > 0.01f || roadWeight[tri[1]] > 0.01f ||
                                                roadWeight[tri[2]] > 0.01f;
                            std::vector<std::uint32_t>& to = onRoad ? roadIdx : plainIdx;
                            to.insert(to.end(), tri, tri + 3);
                        }
                    }
                out.roadFirst = int(idx.size());
                out.roadCount = int(roadIdx.size());
                idx.insert(idx.end(), roadIdx.begin(), roadIdx.end());
                out.plainFirst = int(idx.size());
                out.plainCount = int(plainIdx.size());
                idx.insert(idx.end(), plainIdx.begin(), plainIdx.end());
            }
            c.boundsMin = Vec3{float(colOf(0)) * dx, lo, float(rowOf(0)) * dz};
            c.boundsMax = Vec3{float(colOf(kCells)) * dx, hi, float(rowOf(kCells)) * dz};
        }
    return mesh;
}

}  // namespace dr::sdl
