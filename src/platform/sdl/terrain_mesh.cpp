/*
 * Turns a height field and its painted layers into vertices and indices, one chunk and level of
 * detail at a time. `begin` copies heights and paint, finds the road's layer and the rows worth
 * keeping, and gives each level its range in the tile's arrays. `buildLevel` then fills one such
 * range, so it depends on the layout and the State that the last `begin` left. Normals and paint
 * are kept per sample in that State, which lets the levels share them. `buildTerrainMesh` runs
 * both steps for a whole tile.
 */
#include "platform/sdl/terrain_mesh.hpp"

#include <algorithm>
#include <cmath>

namespace dr::sdl {

namespace {

constexpr int kCells = kTerrainChunkCells;
// Each step divides kCells, so every level has a column on both borders of its chunk.
constexpr int kLevelSteps[kTerrainLevels] = {1, 2, 4, 8, 16};
// Entry k fills `lod[k]` of a vertex. Step 1 is absent because there the vertex's own height
// serves.
constexpr int kEdgeSteps[] = {2, 4, 8, 16};  // the coarser edge lines an edge vertex can be lowered onto
// The road runs along x through z = 0: chunks this close to it are road chunks.
constexpr float kRoadHalfWidth = 9;
// It divides kCells, so the first and last rows of a road chunk are kept whatever the ground does.
constexpr int kRoadChunkRowStep = 8;  // the other rows of a road chunk
// Sizes the weight arrays below; layers after the eighth are ignored.
constexpr int kMaxPaint = 8;          // painted layers read
constexpr int kLookSize = 16;

// Clamps first, then rounds to the nearest: 0.5 becomes 127.5 + 0.5 = 128.
std::uint8_t toByte(float v) { return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// What a vertex at one sample carries whatever its level: worked out once per sample.
struct SamplePaint {
    Vec3 normal{0, 1, 0};
    float road = 0;
    // Red, green and blue of the blend, then the road's weight.
    std::uint8_t color[4] = {};
};

}  // namespace

// The limits belong to the coarser side: exactly 40 gives step 2. The results must stay among
// kLevelSteps.
int terrainLodStep(float distance) {
    if (distance < 40) return 1;
    if (distance < 100) return 2;
    if (distance < 250) return 4;
    if (distance < 600) return 8;
    return 16;
}

// Column steps 1, 2, 4, 8, 16 give row steps 2, 4, 8, 16, 16; on a seam chunk they give 2, 4, 4,
// 4, 4.
int terrainRowStep(int stepX, bool seam) {
    // Rows are three times closer than columns: hills keep their shape with half of them.
    const int s = std::min(16, stepX * 2);
    return seam ? std::min(s, kTerrainSeamStep) : s;
}

// A step between two levels goes to the coarser one (3 gives level 2), and one above 16 stays at
// the last level.
int terrainLevelOf(int step) {
    int l = 0;
    while (l + 1 < kTerrainLevels && kLevelSteps[l] < step) ++l;
    return l;
}

// A missing, empty or short texture returns the default look: size 0, so `at` answers with the
// grey mean.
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
            // Whole-number scaling maps texels to cells: with w = 64 and n = 16, x = 0 to 3 fall
            // in column 0 and x = 63 in column 15.
            const std::size_t cell = std::size_t((y * n / h) * n + x * n / w);
            l.small[cell] += c;
            ++counts[cell];
            sum += c;
        }
    for (std::size_t i = 0; i < l.small.size(); ++i) l.small[i] /= float(std::max(1, counts[i]));
    // Taken over texels, not cells, since cells can hold different numbers of texels when n does
    // not divide the size.
    l.mean = sum / float(w * h);
    return l;
}

Vec3 LayerLook::at(Vec2 uv) const {
    if (size == 0) return mean;
    // The half cell puts colours at cell centres. With size 16, uv.x = 0 gives fx = -0.5, so x0 =
    // -1 and ax = 0.5: an even mix of columns 15 and 0 across the wrap.
    const float fx = (uv.x - std::floor(uv.x)) * float(size) - 0.5f, fy = (uv.y - std::floor(uv.y)) * float(size) - 0.5f;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float ax = fx - float(x0), ay = fy - float(y0);
    // x0 can be -1 and x0 + 1 can equal size; adding size before the remainder brings both back
    // into range.
    auto px = [&](int x, int y) { return small[std::size_t(((y + size) % size) * size + (x + size) % size)]; };
    return glm::mix(glm::mix(px(x0, y0), px(x0 + 1, y0), ax), glm::mix(px(x0, y0 + 1), px(x0 + 1, y0 + 1), ax), ay);
}

struct TerrainMeshBuilder::State {
    // Borrowed, not copied: the terrain data must outlive the last `buildLevel`.
    const TerrainData* data = nullptr;  // its layers' tile sizes, read while building
    std::vector<const LayerLook*> looks;
    int res = 2, layers = 0, roadLayer = -1;
    Vec3 size{0};
    float originZ = 0, dx = 1, dz = 1;
    std::vector<float> h;
    // The paint's width, height and layer count.
    int aw = 0, ah = 0, al = 0;
    std::vector<float> alpha;
    // One flag per row of the tile, not of a chunk.
    std::vector<char> keepRow;
    std::vector<std::vector<int>> roadRows;  // per chunk; empty off the road
    // Per sample, its place in `paints`, or -1 until it is first used.
    std::vector<std::int32_t> paintSlot;
    std::vector<SamplePaint> paints;
    // Scratch for `rowsOf`: the next call for a chunk off the road overwrites it.
    std::vector<int> rows;
    // The road's weight at each vertex of the level being built, in vertex order.
    std::vector<float> roadWeight;
    std::vector<std::uint32_t> roadIdx, plainIdx;

    // Indices outside the field repeat its border, so `normal` can ask for neighbours there.
    float height(int col, int row) const {
        col = std::clamp(col, 0, res - 1);
        row = std::clamp(row, 0, res - 1);
        return h[std::size_t(row) * std::size_t(res) + std::size_t(col)] * size.y;
    }
    // Central differences: if the ground rises 2 * dx between the two x neighbours, hx is 1 and
    // the normal leans back along x at 45 degrees.
    Vec3 normal(int col, int row) const {
        const float hx = (height(col + 1, row) - height(col - 1, row)) / (2 * dx);
        const float hz = (height(col, row + 1) - height(col, row - 1)) / (2 * dz);
        return glm::normalize(Vec3{-hx, 1, -hz});
    }
    const LayerLook& lookOf(int k) const {
        static const LayerLook kPlain;
        return looks[std::size_t(k)] ? *looks[std::size_t(k)] : kPlain;
    }
    // Paint, read at each vertex with bilinear weights.
    void weightsAt(float lx, float lz, float out[kMaxPaint]) const {
        for (int k = 0; k < kMaxPaint; ++k) out[k] = 0;
        // The answer when there is no paint at all, or next to none at this point.
        out[0] = 1;
        if (alpha.empty()) return;
        const float u = std::clamp(lx / std::max(size.x, 1e-3f), 0.0f, 1.0f) * float(aw - 1);
        const float v = std::clamp(lz / std::max(size.z, 1e-3f), 0.0f, 1.0f) * float(ah - 1);
        // The cell's lower corner stops one short of the last sample: with aw = 5 and u = 4, c0 is
        // 3 and fu is 1, which reads sample 4 exactly. A map one sample wide uses column 0 with fu
        // = 0.
        const int c0 = std::min(int(u), std::max(0, aw - 2)), r0 = std::min(int(v), std::max(0, ah - 2));
        const float fu = aw > 1 ? u - float(c0) : 0, fv = ah > 1 ? v - float(r0) : 0;
        const int c1 = std::min(c0 + 1, aw - 1), r1 = std::min(r0 + 1, ah - 1);
        auto a = [&](int r, int c, int k) {
            // Paint is stored row by row, with a sample's layers side by side.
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
        // The weights now sum to 1: two layers painted 0.6 each come out as 0.5 each.
        for (int k = 0; k < kMaxPaint; ++k) out[k] = w[k] / sum;
    }
    // A sample's normal and paint, the same at every level that uses it: worked out once.
    const SamplePaint& paintOf(int col, int row) {
        std::int32_t& slot = paintSlot[std::size_t(row) * std::size_t(res) + std::size_t(col)];
        if (slot >= 0) return paints[std::size_t(slot)];
        slot = std::int32_t(paints.size());
        // `paints` may grow past its reserve and move, so a returned reference holds only until
        // the next call.
        SamplePaint& p = paints.emplace_back();
        p.normal = normal(col, row);
        const float x = float(col) * dx, z = float(row) * dz;
        float w[kMaxPaint];
        weightsAt(x, z, w);
        // The colour of the layers other than the road's, and the road's weight: the road
        // is drawn from its texture in the pixel.
        const float road = roadLayer >= 0 ? w[roadLayer] : 0;
        // A tile without layers gets one fixed earth colour; otherwise the blend starts from black
        // and is summed.
        Vec3 color = layers == 0 ? Vec3{0.45f, 0.42f, 0.35f} : Vec3{0};
        for (int k = 0; k < layers; ++k) {
            if (w[k] <= 0 || k == roadLayer) continue;
            const Vec2 tile = glm::max(data->layers[std::size_t(k)].tileSize, Vec2{0.01f});
            // Dividing by what the road leaves brings the other layers back to full strength: with
            // road 0.75 and grass 0.25, grass counts as 1. Adding originZ keeps the pattern
            // running on from tile to tile along z.
            color += w[k] / std::max(1e-3f, 1 - road) * lookOf(k).at(Vec2{x, z + originZ} / tile);
        }
        // Nothing but road here, so no other colour was summed. The road's mean stands in, or
        // neighbouring pixels would blend towards black.
        if (road > 0.999f) color = lookOf(roadLayer).mean;
        p.road = road;
        p.color[0] = toByte(color.x), p.color[1] = toByte(color.y), p.color[2] = toByte(color.z);
        p.color[3] = toByte(road);
        return p;
    }
    int chunksX = 1;
    // A last chunk reaching past the field repeats its final column: with res = 50, chunk 1 maps i
    // = 20 to column 49, not 52.
    int colOf(int cx, int i) const { return std::min(cx * kCells + i, res - 1); }
    int rowOf(int cz, int j) const { return std::min(cz * kCells + j, res - 1); }
    // The rows a chunk's level keeps.
    const std::vector<int>& rowsOf(const TerrainChunk& c, int chunk, int level) {
        // Road chunks keep the same rows at all levels; only their columns thin out.
        if (c.road) return roadRows[std::size_t(chunk)];
        rows.clear();
        // The step divides kCells, so row 32 is always in the list.
        for (int j = 0, sz = terrainRowStep(kLevelSteps[level], c.seam); j <= kCells; j += sz) rows.push_back(j);
        return rows;
    }
};

TerrainMeshBuilder::TerrainMeshBuilder() : s(std::make_unique<State>()) {}
TerrainMeshBuilder::~TerrainMeshBuilder() = default;

void TerrainMeshBuilder::begin(const TerrainData& d, float originZ, const std::vector<const LayerLook*>& looks,
                               TerrainMesh& mesh) {
    State& st = *s;
    st.data = &d;
    st.looks = looks;
    // At least two samples, or the spacing below would divide by zero. A smaller field is treated
    // as flat ground at height 0.
    st.res = std::max(2, d.heightmapResolution());
    const int res = st.res;
    st.size = d.size();
    st.originZ = originZ;
    const std::size_t samples = std::size_t(res) * std::size_t(res);
    if (d.heightmapResolution() >= 2) st.h.assign(d.heightData(), d.heightData() + samples);
    else st.h.assign(samples, 0.0f);
    st.dx = st.size.x / float(res - 1), st.dz = st.size.z / float(res - 1);
    const float dx = st.dx, dz = st.dz;

    // The smallest of the three limits keeps k in range for the layers, the looks and the weight
    // arrays.
    st.layers = std::min<int>({int(d.layers.size()), kMaxPaint, int(looks.size())});
    st.aw = d.alphamapWidth(), st.ah = d.alphamapHeight(), st.al = d.alphamapLayers();
    st.alpha.clear();
    if (st.aw > 0 && st.ah > 0 && st.al > 0) {
        st.alpha = d.getAlphamaps(0, 0, st.aw, st.ah);
        // Paint shorter than its stated size is dropped whole, so `weightsAt` never reads past it.
        if (st.alpha.size() < std::size_t(st.aw) * std::size_t(st.ah) * std::size_t(st.al)) st.alpha.clear();
    }

    // This also empties the vertex and index arrays; a caller wanting to reuse their room must
    // move them out first.
    mesh = TerrainMesh{};
    // The road's layer: the one leading along the middle of the road (z = 0).
    if (-originZ >= 0 && -originZ <= st.size.z && st.layers > 0) {
        // Sums each layer's weight at every eighth column along the road's middle. The highest sum
        // wins, and a tie goes to the lower layer.
        std::vector<float> votes(std::size_t(st.layers), 0);
        for (int c = 0; c < res; c += 8) {
            float w[kMaxPaint];
            st.weightsAt(float(c) * dx, -originZ, w);
            for (int k = 0; k < st.layers; ++k) votes[std::size_t(k)] += w[k];
        }
        mesh.roadLayer = int(std::max_element(votes.begin(), votes.end()) - votes.begin());
    }
    st.roadLayer = mesh.roadLayer;

    // The rows a road chunk keeps: where the paint changes (the road's edges, both sides of
    // each) and where the ground bends across the road. Thin slivers cost a software
    // rasterizer much more than their pixels, so the flat road between is left out.
    st.keepRow.assign(std::size_t(res), 0);
    {
        auto paintAt = [&](int row, int col) {
            float w[kMaxPaint];
            st.weightsAt(float(col) * dx, float(row) * dz, w);
            return st.roadLayer >= 0 ? w[st.roadLayer] : 0.0f;
        };
        // The row nearest the road's middle is kept even where the ground is flat and evenly
        // painted.
        const int centre = std::clamp(int(std::lround(-originZ / std::max(dz, 1e-3f))), 0, res - 1);
        st.keepRow[std::size_t(centre)] = 1;
        // The first and last rows are left out because the tests read a row on either side.
        for (int r = 1; r + 1 < res; ++r) {
            const float z = originZ + float(r) * dz;
            // Two rows beyond the band are still looked at: with dz = 1, rows up to 11 units from
            // the middle.
            if (std::fabs(z) > kRoadHalfWidth + 2 * dz) continue;
            for (int col = 0; col < res && !st.keepRow[std::size_t(r)]; col += 16) {
                const float here = paintAt(r, col);
                const bool paintChanges =
                    std::fabs(here - paintAt(r - 1, col)) > 0.02f || std::fabs(here - paintAt(r + 1, col)) > 0.02f;
                // Zero on an even slope, however steep. Heights 0, 0.1, 0 give -0.2, which keeps
                // the row.
                const float bend = st.height(col, r - 1) - 2 * st.height(col, r) + st.height(col, r + 1);
                if (paintChanges || std::fabs(bend) > 0.05f) st.keepRow[std::size_t(r)] = 1;
            }
        }
    }
    // Also forgets the samples of the tile built before.
    st.paintSlot.assign(samples, -1);
    st.paints.clear();
    st.paints.reserve(samples / 2);

    // Rounds res - 1 cells up to whole chunks: 33 samples make 1 chunk, 34 make 2.
    mesh.chunksX = (res - 2) / kCells + 1;
    mesh.chunksZ = mesh.chunksX;
    st.chunksX = mesh.chunksX;
    mesh.chunks.assign(std::size_t(mesh.chunksX * mesh.chunksZ), TerrainChunk{});
    // Lists left from an earlier tile keep their room and are cleared one by one below.
    st.roadRows.resize(mesh.chunks.size());
    int vertices = 0, indices = 0;
    for (int cz = 0; cz < mesh.chunksZ; ++cz)
        for (int cx = 0; cx < mesh.chunksX; ++cx) {
            const int chunk = cz * mesh.chunksX + cx;
            TerrainChunk& c = mesh.chunks[std::size_t(chunk)];
            // Chunks past the last sample repeat it (degenerate, invisible cells).
            const float z0 = originZ + float(st.rowOf(cz, 0)) * dz, z1 = originZ + float(st.rowOf(cz, kCells)) * dz;
            // Merely touching the band does not count: a chunk starting at z = 9 is off the road.
            // The test uses z alone, so a whole row of chunks is on the road or off it.
            c.road = z0 < kRoadHalfWidth && z1 > -kRoadHalfWidth;
            c.seam = cx == 0 || cx == mesh.chunksX - 1;
            std::vector<int>& roadRows = st.roadRows[std::size_t(chunk)];
            roadRows.clear();
            // j counts within the chunk while keepRow counts within the tile, hence `rowOf`.
            // Chunks side by side in x get identical lists, so their edges match.
            if (c.road)
                for (int j = 0; j <= kCells; ++j)
                    if (j % kRoadChunkRowStep == 0 || st.keepRow[std::size_t(st.rowOf(cz, j))]) roadRows.push_back(j);
            for (int level = 0; level < kTerrainLevels; ++level) {
                const std::vector<int>& rows = st.rowsOf(c, chunk, level);
                // A plain seam chunk at step 4 has 9 columns and 9 rows: 81 vertices and 8 * 8 * 6
                // = 384 indices.
                const int nx = kCells / kLevelSteps[level] + 1, nz = int(rows.size());
                TerrainChunk::Level& out = c.levels[level];
                out.firstVertex = vertices;
                out.vertexCount = nx * nz;
                out.firstIndex = indices;
                out.indexCount = (nx - 1) * std::max(0, nz - 1) * 6;
                // Both runs have a count of 0 until the level is built.
                out.roadFirst = out.plainFirst = out.firstIndex;
                vertices += out.vertexCount;
                indices += out.indexCount;
                // The box: the finest level's samples.
                if (level == 0) {
                    float lo = 1e30f, hi = -1e30f;
                    for (int j : rows)
                        for (int i = 0; i <= kCells; ++i) {
                            const float y = st.height(st.colOf(cx, i), st.rowOf(cz, j));
                            lo = std::min(lo, y);
                            hi = std::max(hi, y);
                        }
                    c.boundsMin = Vec3{float(st.colOf(cx, 0)) * dx, lo, float(st.rowOf(cz, 0)) * dz};
                    c.boundsMax = Vec3{float(st.colOf(cx, kCells)) * dx, hi, float(st.rowOf(cz, kCells)) * dz};
                }
            }
        }
    totalVertices = vertices;
    totalIndices = indices;
}

void TerrainMeshBuilder::buildLevel(TerrainMesh& mesh, int chunk, int level, TerrainVertex* verts, std::uint32_t* idx) {
    State& st = *s;
    TerrainChunk& c = mesh.chunks[std::size_t(chunk)];
    const int cx = chunk % st.chunksX, cz = chunk / st.chunksX;
    const int sx = kLevelSteps[level];
    // These must be the same rows `begin` counted, since the level's ranges were sized from them.
    const std::vector<int>& rows = st.rowsOf(c, chunk, level);
    TerrainChunk::Level& out = c.levels[level];
    const int nx = kCells / sx + 1, nz = int(rows.size());
    st.roadWeight.clear();
    TerrainVertex* v = verts;
    for (int j : rows)
        for (int i = 0; i <= kCells; i += sx) {
            const int col = st.colOf(cx, i), row = st.rowOf(cz, j);
            const float y = st.height(col, row);
            const SamplePaint& paint = st.paintOf(col, row);
            TerrainVertex tv{};
            tv.x = float(col) * st.dx, tv.y = y, tv.z = float(row) * st.dz;
            tv.nx = paint.normal.x, tv.ny = paint.normal.y, tv.nz = paint.normal.z;
            // Edge vertices also carry their height on each coarser edge line.
            const bool alongX = (j == 0 || j == kCells) && i != 0 && i != kCells;
            // Corners are neither: every level keeps them, so neighbours already agree there.
            const bool alongZ = (i == 0 || i == kCells) && j != 0 && j != kCells;
            tv.edge[0] = alongX   ? (j == 0 ? kBottomEdge : kTopEdge)
                         : alongZ ? (i == 0 ? kLeftEdge : kRightEdge)
                                  : kNoEdge;
            for (int k = 0; k < 4; ++k) {
                const int s = kEdgeSteps[k];
                const int along = alongX ? i : j;
                // For i = 5 and s = 8 the coarse line runs from 0 to 8 and f is 0.625. At a corner
                // with j = 32 both ends are 32, and the test on the next line avoids dividing by
                // zero.
                const int a0 = along / s * s, a1 = std::min(a0 + s, kCells);
                const float f = a1 > a0 ? float(along - a0) / float(a1 - a0) : 0;
                float h0 = y, h1 = y;
                if (alongX) h0 = st.height(st.colOf(cx, a0), row), h1 = st.height(st.colOf(cx, a1), row);
                if (alongZ) h0 = st.height(col, st.rowOf(cz, a0)), h1 = st.height(col, st.rowOf(cz, a1));
                // Inner vertices and corners repeat their own height in all four places.
                tv.lod[k] = (alongX || alongZ) ? h0 + (h1 - h0) * f : y;
            }
            std::copy(paint.color, paint.color + 4, tv.color);
            st.roadWeight.push_back(paint.road);
            *v++ = tv;
        }
    // Triangles touching the road's layer first, then the rest.
    st.roadIdx.clear();
    st.plainIdx.clear();
    // Counts from the level's own first vertex, not the tile's.
    auto at = [&](int i, int j) { return std::uint32_t(j * nx + i); };
    for (int j = 0; j + 1 < nz; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            const std::uint32_t a = at(i, j), b = at(i + 1, j), cc = at(i + 1, j + 1), dd = at(i, j + 1);
            // Counter-clockwise seen from above (+y), like every mesh of the game.
            const std::uint32_t tris[2][3] = {{a, dd, cc}, {a, cc, b}};
            for (const auto& tri : tris) {
                // One corner with some road is enough, so road paint fading out across a triangle
                // is still drawn from the texture.
                const bool onRoad = st.roadWeight[tri[0]] > 0.01f || st.roadWeight[tri[1]] > 0.01f ||
                                    st.roadWeight[tri[2]] > 0.01f;
                std::vector<std::uint32_t>& to = onRoad ? st.roadIdx : st.plainIdx;
                to.insert(to.end(), tri, tri + 3);
            }
        }
    // The two runs together fill the range from `begin` exactly. Only the split depends on the
    // paint, so it is known only now.
    out.roadFirst = out.firstIndex;
    out.roadCount = int(st.roadIdx.size());
    out.plainFirst = out.firstIndex + out.roadCount;
    out.plainCount = int(st.plainIdx.size());
    std::copy(st.roadIdx.begin(), st.roadIdx.end(), idx);
    std::copy(st.plainIdx.begin(), st.plainIdx.end(), idx + out.roadCount);
}

void buildTerrainMesh(const TerrainData& d, float originZ, const std::vector<const LayerLook*>& looks,
                      TerrainMeshBuilder& builder, TerrainMesh& out) {
    // Taken out before `begin` resets `out`, so their memory serves the next tile too.
    std::vector<TerrainVertex> vertices = std::move(out.vertices);
    std::vector<std::uint32_t> indices = std::move(out.indices);
    builder.begin(d, originZ, looks, out);
    vertices.resize(std::size_t(builder.vertexCount()));
    indices.resize(std::size_t(builder.indexCount()));
    for (std::size_t c = 0; c < out.chunks.size(); ++c)
        for (int level = 0; level < kTerrainLevels; ++level) {
            const TerrainChunk::Level& l = out.chunks[c].levels[level];
            // Ranges do not overlap, so the order of the levels does not matter.
            builder.buildLevel(out, int(c), level, vertices.data() + l.firstVertex, indices.data() + l.firstIndex);
        }
    out.vertices = std::move(vertices);
    out.indices = std::move(indices);
}

TerrainMesh buildTerrainMesh(const TerrainData& d, float originZ, const std::vector<const LayerLook*>& looks) {
    TerrainMeshBuilder builder;
    TerrainMesh mesh;
    buildTerrainMesh(d, originZ, looks, builder, mesh);
    return mesh;
}

}  // namespace dr::sdl
