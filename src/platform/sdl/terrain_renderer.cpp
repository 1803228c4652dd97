#include "platform/sdl/terrain_renderer.hpp"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace dr::sdl {

namespace {

constexpr int kCells = TerrainRenderer::kChunkCells;
constexpr int kLevels = 5;
constexpr int kLevelSteps[kLevels] = {1, 2, 4, 8, 16};
constexpr int kSteps[] = {2, 4, 8, 16};  // the coarser edge lines an edge vertex can be lowered onto
// The road runs along x through z = 0: rows this close to it are kept at every level.
constexpr float kRoadHalfWidth = 9;
constexpr int kRoadChunkRowStep = 8;  // the other rows of a road chunk
// Where two tiles meet, both edges lie on the line through every 4th row, so tiles at
// different levels of detail still meet without a gap.
constexpr int kSeamStep = 4;
constexpr int kMaxArraySize = 512;

enum Edge : std::uint8_t { kNoEdge = 0, kBottom = 1, kTop = 2, kLeft = 3, kRight = 4 };

struct TerrainVertex {
    float x, y, z;
    float nx, ny, nz;
    float lod[4];            // heights on the step-2, 4, 8, 16 edge lines (edge vertices)
    std::uint8_t mean[4];    // painted layers' mean colours, blended by weight
    std::uint8_t weight[4];  // layer weights, normalised
    std::uint8_t info[4];    // leading layer, edge (Edge), unused, unused
};

const char* const kTerrainVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aLod;
layout(location = 3) in vec4 aMean;
layout(location = 4) in vec4 aWeights;
layout(location = 5) in vec4 aInfo;
uniform vec3 uOrigin;
uniform vec4 uEdgeStep;  // bottom, top, left, right
uniform vec4 uLayerUv[4];  // offset xy, 1 / tile size zw
uniform vec3 uLayerMean[4];
// The triangle's leading layer (from its last vertex): looked up here, once a vertex,
// rather than in every pixel.
flat out float vLayer;
flat out vec4 vLayerUv;
flat out vec3 vLayerMean;
flat out vec4 vPick;
out vec3 vMean;
out vec4 vWeights;
out vec2 vLocal;
out vec3 vLight;
out float vFog;
void main() {
    vec3 p = aPos;
    int edge = int(aInfo.y + 0.5);
    if (edge > 0) {
        float e = uEdgeStep[edge - 1];
        if (e > 1.5) p.y = aLod[int(log2(e) + 0.5) - 1];
    }
    vec3 wp = p + uOrigin;
    vec3 n = normalize(aNormal);
    vLight = vertexLight(wp, n);
    vFog = fogAmount(wp);
    int layer = int(aInfo.x + 0.5);
    vLayer = float(layer);
    vLayerUv = uLayerUv[layer];
    vLayerMean = uLayerMean[layer];
    vPick = vec4(equal(ivec4(0, 1, 2, 3), ivec4(layer)));
    vMean = aMean.rgb;
    vWeights = aWeights;
    vLocal = p.xz;
    gl_Position = uViewProj * vec4(wp, 1.0);
}
)";

const char* const kTerrainFragment = R"(
flat in float vLayer;
flat in vec4 vLayerUv;
flat in vec3 vLayerMean;
flat in vec4 vPick;
in vec3 vMean;
in vec4 vWeights;
in vec2 vLocal;
in vec3 vLight;
in float vFog;
uniform sampler2DArray uLayers;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
    // The mip level from the pixel quad's own derivatives: a per-pixel level would send a
    // software rasterizer down a much slower sampling path.
    vec3 texel = texture(uLayers, vec3((vLocal + vLayerUv.xy) * vLayerUv.zw, vLayer)).rgb;
    // The blend of the layers' means, plus the leading layer's own detail by its weight.
    vec3 albedo = vMean + dot(vWeights, vPick) * (texel - vLayerMean);
    fragColor = vec4(mix(albedo * vLight, uFogColor, vFog), 1.0);
}
)";

int levelOf(int step) {
    int l = 0;
    while (l + 1 < kLevels && kLevelSteps[l] < step) ++l;
    return l;
}

// The row step that goes with a column step, by the chunk's kind.
int rowStep(int stepX, bool road, bool seam) {
    // Rows are three times closer than columns: away from the road, hills keep their
    // shape with half of them.
    int s = road ? 1 : std::min(16, stepX * 2);
    return seam ? std::min(s, kSeamStep) : s;
}

std::uint8_t toByte(float v) { return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Nearest resample of RGBA8 pixels to n x n (layer textures are square powers of two
// almost always; this only keeps an odd one from breaking the array).
std::vector<std::uint8_t> resample(const std::vector<std::uint8_t>& px, int w, int h, int n) {
    if (w == n && h == n) return px;
    std::vector<std::uint8_t> out(std::size_t(n * n * 4));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int sx = x * w / n, sy = y * h / n;
            std::copy_n(&px[std::size_t((sy * w + sx) * 4)], 4, &out[std::size_t((y * n + x) * 4)]);
        }
    return out;
}

}  // namespace

TerrainRenderer::TerrainRenderer() = default;

TerrainRenderer::~TerrainRenderer() {
    for (auto& [k, t] : tiles) freeTile(t);
    for (auto& [k, l] : lods) glDeleteBuffers(1, &l.ibo);
    for (auto& [k, s] : layerSets) glDeleteTextures(1, &s.array);
}

bool TerrainRenderer::init(std::string* error) {
    program = std::make_unique<gl::Program>();
    std::string vs = gl::shaderSource((std::string(kLightingGlsl) + kTerrainVertex).c_str());
    std::string fs = gl::shaderSource(kTerrainFragment);
    if (!program->build(vs.c_str(), fs.c_str(), error)) return false;
    program->use();
    glUniform1i(program->uniform("uLayers"), 0);
    return true;
}

int TerrainRenderer::lodStep(float distance) {
    if (distance < 40) return 1;
    if (distance < 100) return 2;
    if (distance < 250) return 4;
    if (distance < 600) return 8;
    return 16;
}

const TerrainRenderer::LodIndices& TerrainRenderer::indices(int nx, int nz) {
    LodIndices& l = lods[nx * 64 + nz];
    if (l.ibo) return l;
    std::vector<std::uint32_t> idx;
    // A level's own vertices, row by row: nx per row, nz rows.
    auto at = [&](int i, int j) { return std::uint32_t(j * nx + i); };
    for (int j = 0; j + 1 < nz; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            std::uint32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            // Counter-clockwise seen from above (+y), like every mesh of the game.
            idx.insert(idx.end(), {a, d, c, a, c, b});
        }
    glGenBuffers(1, &l.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, l.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(std::uint32_t)), idx.data(), GL_STATIC_DRAW);
    l.count = GLsizei(idx.size());
    return l;
}

const TerrainRenderer::LayerSet& TerrainRenderer::layerSet(const TerrainData& d) {
    std::vector<const Texture*> key;
    const int n = std::min<int>(int(d.layers.size()), kMaxLayers);
    for (int i = 0; i < n; ++i) key.push_back(d.layers[std::size_t(i)].texture.get());
    LayerSet& s = layerSets[key];
    if (s.array || n == 0) return s;
    int size = 1;
    for (int i = 0; i < n; ++i)
        if (const auto& t = d.layers[std::size_t(i)].texture) size = std::max({size, t->width, t->height});
    size = std::min(size, kMaxArraySize);
    s.size = size;
    glGenTextures(1, &s.array);
    glBindTexture(GL_TEXTURE_2D_ARRAY, s.array);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, size, size, n, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    for (int i = 0; i < n; ++i) {
        const auto& t = d.layers[std::size_t(i)].texture;
        s.textures.push_back(t);
        std::vector<std::uint8_t> px;
        if (t && t->width > 0 && t->height > 0 && t->pixels().size() >= std::size_t(t->width * t->height * 4))
            px = resample(t->pixels(), t->width, t->height, size);
        else
            px.assign(std::size_t(size * size * 4), 128);
        double r = 0, g = 0, b = 0;
        for (std::size_t k = 0; k < px.size(); k += 4) r += px[k], g += px[k + 1], b += px[k + 2];
        double count = double(px.size() / 4) * 255.0;
        s.means.push_back(Vec3{float(r / count), float(g / count), float(b / count)});
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, i, size, size, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    }
    glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return s;
}

void TerrainRenderer::freeTile(Tile& t) {
    if (t.vao) glDeleteVertexArrays(1, &t.vao);
    if (t.vbo) glDeleteBuffers(1, &t.vbo);
    t.vao = t.vbo = 0;
}

void TerrainRenderer::build(Tile& t, const TerrainData& d, float originZ) {
    const int res = std::max(2, d.heightmapResolution());
    const Vec3 size = d.size();
    const std::vector<float> h = d.getHeights(0, 0, res, res);
    const float dx = size.x / float(res - 1), dz = size.z / float(res - 1);
    auto height = [&](int col, int row) {
        col = std::clamp(col, 0, res - 1);
        row = std::clamp(row, 0, res - 1);
        return h[std::size_t(row) * std::size_t(res) + std::size_t(col)] * size.y;
    };
    auto normal = [&](int col, int row) {
        float hx = (height(col + 1, row) - height(col - 1, row)) / (2 * dx);
        float hz = (height(col, row + 1) - height(col, row - 1)) / (2 * dz);
        return glm::normalize(Vec3{-hx, 1, -hz});
    };

    // Paint, read per vertex with bilinear weights.
    t.layers = &layerSet(d);
    const int aw = d.alphamapWidth(), ah = d.alphamapHeight(), al = d.alphamapLayers();
    const std::vector<float> alpha = (aw > 0 && ah > 0 && al > 0) ? d.getAlphamaps(0, 0, aw, ah) : std::vector<float>{};
    const int layers = std::min<int>(int(t.layers->means.size()), kMaxLayers);
    auto weightsAt = [&](float lx, float lz, float out[kMaxLayers]) {
        for (int k = 0; k < kMaxLayers; ++k) out[k] = 0;
        if (alpha.empty()) {
            out[0] = 1;
            return;
        }
        float u = std::clamp(lx / std::max(size.x, 1e-3f), 0.0f, 1.0f) * float(aw - 1);
        float v = std::clamp(lz / std::max(size.z, 1e-3f), 0.0f, 1.0f) * float(ah - 1);
        int c0 = std::min(int(u), std::max(0, aw - 2)), r0 = std::min(int(v), std::max(0, ah - 2));
        float fu = aw > 1 ? u - float(c0) : 0, fv = ah > 1 ? v - float(r0) : 0;
        int c1 = std::min(c0 + 1, aw - 1), r1 = std::min(r0 + 1, ah - 1);
        auto a = [&](int r, int c, int k) {
            return alpha[(std::size_t(r) * std::size_t(aw) + std::size_t(c)) * std::size_t(al) + std::size_t(k)];
        };
        float sum = 0;
        for (int k = 0; k < std::min(layers, al); ++k) {
            float top = a(r0, c0, k) + (a(r0, c1, k) - a(r0, c0, k)) * fu;
            float bottom = a(r1, c0, k) + (a(r1, c1, k) - a(r1, c0, k)) * fu;
            out[k] = std::max(0.0f, top + (bottom - top) * fv);
            sum += out[k];
        }
        // Unpainted ground shows the first layer; doubly painted band edges are averaged.
        if (sum < 1e-4f) {
            out[0] = 1;
            return;
        }
        for (int k = 0; k < kMaxLayers; ++k) out[k] /= sum;
    };

    t.chunksX = (res - 2) / kCells + 1;
    t.chunksZ = t.chunksX;
    t.chunks.assign(std::size_t(t.chunksX * t.chunksZ), Chunk{});
    std::vector<TerrainVertex> verts;
    for (int cz = 0; cz < t.chunksZ; ++cz)
        for (int cx = 0; cx < t.chunksX; ++cx) {
            Chunk& c = t.chunks[std::size_t(cz * t.chunksX + cx)];
            // Chunks past the last sample repeat it (degenerate, invisible cells).
            auto colOf = [&](int i) { return std::min(cx * kCells + i, res - 1); };
            auto rowOf = [&](int j) { return std::min(cz * kCells + j, res - 1); };
            const float z0 = originZ + float(rowOf(0)) * dz, z1 = originZ + float(rowOf(kCells)) * dz;
            c.road = z0 < kRoadHalfWidth && z1 > -kRoadHalfWidth;
            c.seam = cx == 0 || cx == t.chunksX - 1;
            // A road chunk's rows: the road band's and every 8th.
            std::vector<int> roadRows;
            if (c.road)
                for (int j = 0; j <= kCells; ++j) {
                    const float z = originZ + float(rowOf(j)) * dz;
                    if (j % kRoadChunkRowStep == 0 || std::fabs(z) <= kRoadHalfWidth + dz) roadRows.push_back(j);
                }
            float lo = 1e30f, hi = -1e30f;
            for (int level = 0; level < kLevels; ++level) {
                const int sx = kLevelSteps[level], sz = rowStep(sx, c.road, c.seam);
                std::vector<int> rows = roadRows;
                if (!c.road)
                    for (int j = 0; j <= kCells; j += sz) rows.push_back(j);
                c.levels[level] = {int(verts.size()), kCells / sx + 1, int(rows.size())};
                for (int j : rows)
                    for (int i = 0; i <= kCells; i += sx) {
                        const int col = colOf(i), row = rowOf(j);
                        const float y = height(col, row);
                        const Vec3 n = normal(col, row);
                        TerrainVertex tv{};
                        tv.x = float(col) * dx, tv.y = y, tv.z = float(row) * dz;
                        tv.nx = n.x, tv.ny = n.y, tv.nz = n.z;
                        // Edge vertices also carry their height on each coarser edge line.
                        const bool alongX = (j == 0 || j == kCells) && i != 0 && i != kCells;
                        const bool alongZ = (i == 0 || i == kCells) && j != 0 && j != kCells;
                        tv.info[1] = alongX ? (j == 0 ? kBottom : kTop) : alongZ ? (i == 0 ? kLeft : kRight) : kNoEdge;
                        for (int k = 0; k < 4; ++k) {
                            const int s = kSteps[k];
                            const int along = alongX ? i : j;
                            const int a0 = along / s * s, a1 = std::min(a0 + s, kCells);
                            const float f = a1 > a0 ? float(along - a0) / float(a1 - a0) : 0;
                            float h0 = y, h1 = y;
                            if (alongX) h0 = height(colOf(a0), row), h1 = height(colOf(a1), row);
                            if (alongZ) h0 = height(col, rowOf(a0)), h1 = height(col, rowOf(a1));
                            tv.lod[k] = (alongX || alongZ) ? h0 + (h1 - h0) * f : y;
                        }
                        float w[kMaxLayers];
                        weightsAt(tv.x, tv.z, w);
                        Vec3 mean{0};
                        int lead = 0;
                        for (int k = 0; k < kMaxLayers; ++k) {
                            if (k < layers) mean += t.layers->means[std::size_t(k)] * w[k];
                            if (w[k] > w[lead]) lead = k;
                            tv.weight[k] = toByte(w[k]);
                        }
                        if (layers == 0) mean = Vec3{0.45f, 0.42f, 0.35f};
                        tv.mean[0] = toByte(mean.x), tv.mean[1] = toByte(mean.y), tv.mean[2] = toByte(mean.z);
                        tv.mean[3] = 255;
                        tv.info[0] = std::uint8_t(std::min(lead, std::max(0, layers - 1)));
                        if (level == 0) {
                            lo = std::min(lo, y);
                            hi = std::max(hi, y);
                        }
                        verts.push_back(tv);
                    }
            }
            c.boundsMin = Vec3{float(colOf(0)) * dx, lo, float(rowOf(0)) * dz};
            c.boundsMax = Vec3{float(colOf(kCells)) * dx, hi, float(rowOf(kCells)) * dz};
        }

    if (!t.vao) glGenVertexArrays(1, &t.vao);
    if (!t.vbo) glGenBuffers(1, &t.vbo);
    glBindVertexArray(t.vao);
    glBindBuffer(GL_ARRAY_BUFFER, t.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(TerrainVertex)), verts.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(TerrainVertex);
    auto attr = [&](GLuint slot, GLint n, GLenum type, bool norm, std::size_t offset) {
        glEnableVertexAttribArray(slot);
        glVertexAttribPointer(slot, n, type, norm ? GL_TRUE : GL_FALSE, stride, reinterpret_cast<void*>(offset));
    };
    attr(0, 3, GL_FLOAT, false, offsetof(TerrainVertex, x));
    attr(1, 3, GL_FLOAT, false, offsetof(TerrainVertex, nx));
    attr(2, 4, GL_FLOAT, false, offsetof(TerrainVertex, lod));
    attr(3, 4, GL_UNSIGNED_BYTE, true, offsetof(TerrainVertex, mean));
    attr(4, 4, GL_UNSIGNED_BYTE, true, offsetof(TerrainVertex, weight));
    attr(5, 4, GL_UNSIGNED_BYTE, false, offsetof(TerrainVertex, info));
    glBindVertexArray(0);
    t.size = size;
    t.originZ = originZ;
    t.heightVersion = d.heightVersion();
    t.alphaVersion = d.alphaVersion();
}

int TerrainRenderer::draw(const std::vector<Terrain*>& terrains, const FrameSetup& f, int& triangles) {
    if (!program || terrains.empty()) return 0;
    const Frustum frustum = f.frustum();

    struct Visible {
        Tile* tile;
        const Terrain* terrain;
        int chunk;
        float distance;
    };
    std::vector<Visible> visible;
    for (Terrain* terrain : terrains) {
        const std::shared_ptr<TerrainData>& data = terrain->terrainData;
        if (!data || data->heightmapResolution() < 2) continue;
        Tile& t = tiles[data.get()];
        if (t.source.lock() != data) {
            freeTile(t);
            t = Tile{};
            t.source = data;
        }
        const Vec3 origin = terrain->transform().position();
        if (t.heightVersion != data->heightVersion() || t.alphaVersion != data->alphaVersion() || !t.vao ||
            t.size != data->size() || t.originZ != origin.z) {
            const auto start = std::chrono::steady_clock::now();
            build(t, *data, origin.z);
            buildMs = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
        }

        // Levels of detail first, for the whole tile: the edges need their neighbours'.
        for (int cz = 0; cz < t.chunksZ; ++cz)
            for (int cx = 0; cx < t.chunksX; ++cx) {
                Chunk& c = t.chunks[std::size_t(cz * t.chunksX + cx)];
                const Vec3 lo = c.boundsMin + origin, hi = c.boundsMax + origin;
                const float dist = glm::length(glm::clamp(f.cameraPosition, lo, hi) - f.cameraPosition);
                c.stepX = lodStep(dist);
                c.stepZ = rowStep(c.stepX, c.road, c.seam);
                if (frustum.intersects(lo, hi)) visible.push_back({&t, terrain, cz * t.chunksX + cx, dist});
            }
    }
    // Nearest first: the near ground hides much of the far ground before it is shaded.
    std::sort(visible.begin(), visible.end(), [](const Visible& a, const Visible& b) { return a.distance < b.distance; });

    program->use();
    applyLighting(*program, f);
    glActiveTexture(GL_TEXTURE0);
    const Tile* boundTile = nullptr;
    int calls = 0;
    for (const Visible& v : visible) {
        Tile& t = *v.tile;
        if (&t != boundTile) {
            boundTile = &t;
            const Vec3 origin = v.terrain->transform().position();
            glUniform3fv(program->uniform("uOrigin"), 1, glm::value_ptr(origin));
            const TerrainData& d = *v.terrain->terrainData;
            const LayerSet& ls = *t.layers;
            Vec4 uv[kMaxLayers];
            Vec3 means[kMaxLayers];
            for (int i = 0; i < kMaxLayers; ++i) {
                uv[i] = Vec4{0, 0, 0.1f, 0.1f};
                means[i] = Vec3{0.5f};
                if (i >= int(ls.means.size()) || i >= int(d.layers.size())) continue;
                const Vec2 tile = glm::max(d.layers[std::size_t(i)].tileSize, Vec2{0.01f});
                // The tiling follows the world, so neighbouring tiles meet without a seam;
                // the offset is taken in double so it stays exact far down the road.
                uv[i] = Vec4{float(std::fmod(double(origin.x), double(tile.x))),
                             float(std::fmod(double(origin.z), double(tile.y))), 1.0f / tile.x, 1.0f / tile.y};
                means[i] = ls.means[std::size_t(i)];
            }
            glUniform4fv(program->uniform("uLayerUv[0]"), kMaxLayers, glm::value_ptr(uv[0]));
            glUniform3fv(program->uniform("uLayerMean[0]"), kMaxLayers, glm::value_ptr(means[0]));
            glBindTexture(GL_TEXTURE_2D_ARRAY, ls.array);
            glBindVertexArray(t.vao);
        }
        const int cx = v.chunk % t.chunksX, cz = v.chunk / t.chunksX;
        const Chunk& c = t.chunks[std::size_t(v.chunk)];
        auto at = [&](int x, int z) -> const Chunk* {
            if (x < 0 || z < 0 || x >= t.chunksX || z >= t.chunksZ) return nullptr;
            return &t.chunks[std::size_t(z * t.chunksX + x)];
        };
        // An edge lies on the coarser of the two chunks' lines; a tile's x ends on the seam line.
        auto alongX = [&](const Chunk* n) { return float(n ? std::max(c.stepX, n->stepX) : c.stepX); };
        // Road chunks side by side have the same rows: their edges meet as they are.
        auto alongZ = [&](const Chunk* n, bool seam) {
            if (c.road) return 1.0f;
            return float(seam ? std::max(c.stepZ, kSeamStep) : n ? std::max(c.stepZ, n->stepZ) : c.stepZ);
        };
        const Vec4 edges{alongX(at(cx, cz - 1)), alongX(at(cx, cz + 1)), alongZ(at(cx - 1, cz), cx == 0),
                         alongZ(at(cx + 1, cz), cx == t.chunksX - 1)};
        glUniform4fv(program->uniform("uEdgeStep"), 1, glm::value_ptr(edges));
        const Chunk::Level& level = c.levels[levelOf(c.stepX)];
        const LodIndices& l = indices(level.columns, level.rows);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, l.ibo);
        glDrawElementsBaseVertex(GL_TRIANGLES, l.count, GL_UNSIGNED_INT, nullptr, GLint(level.first));
        triangles += l.count / 3;
        ++calls;
    }
    glBindVertexArray(0);
    return calls;
}

void TerrainRenderer::purge() {
    for (auto it = tiles.begin(); it != tiles.end();) {
        if (it->second.source.expired()) {
            freeTile(it->second);
            it = tiles.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace dr::sdl
