#include "platform/sdl/terrain_renderer.hpp"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace dr::sdl {

namespace {

constexpr int kCells = TerrainRenderer::kChunkCells;
constexpr int kLevels = TerrainRenderer::kLevels;
constexpr int kLevelSteps[kLevels] = {1, 2, 4, 8, 16};
constexpr int kSteps[] = {2, 4, 8, 16};  // the coarser edge lines an edge vertex can be lowered onto
// The road runs along x through z = 0: chunks this close to it are road chunks.
constexpr float kRoadHalfWidth = 9;
constexpr int kRoadChunkRowStep = 8;  // the other rows of a road chunk
// Where two tiles meet, both edges lie on the line through every 4th row, so tiles at
// different levels of detail still meet without a gap.
constexpr int kSeamStep = 4;
constexpr int kMaxPaint = 8;  // painted layers read
constexpr int kLookSize = 16;

enum Edge : std::uint8_t { kNoEdge = 0, kBottom = 1, kTop = 2, kLeft = 3, kRight = 4 };

struct TerrainVertex {
    float x, y, z;
    float nx, ny, nz;
    float lod[4];           // heights on the step-2, 4, 8, 16 edge lines (edge vertices)
    std::uint8_t color[4];  // the blend of the layers besides the road's; alpha: the road's weight
    std::uint8_t edge[4];   // Edge, unused x3
};

const char* const kTerrainVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aLod;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aEdge;
uniform vec3 uOrigin;
uniform vec4 uEdgeStep;  // bottom, top, left, right
out vec4 vColor;
out vec2 vLocal;
out vec3 vLight;
out float vFog;
void main() {
    vec3 p = aPos;
    int edge = int(aEdge.x + 0.5);
    if (edge > 0) {
        float e = uEdgeStep[edge - 1];
        if (e > 1.5) p.y = aLod[int(log2(e) + 0.5) - 1];
    }
    vec3 wp = p + uOrigin;
    vLight = vertexLight(wp, normalize(aNormal));
    vFog = fogAmount(wp);
    vColor = aColor;
    vLocal = p.xz;
    gl_Position = uViewProj * vec4(wp, 1.0);
}
)";

const char* const kPlainFragment = R"(
in vec4 vColor;
in vec2 vLocal;
in vec3 vLight;
in float vFog;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() { fragColor = vec4(mix(vColor.rgb * vLight, uFogColor, vFog), 1.0); }
)";

const char* const kRoadFragment = R"(
in vec4 vColor;
in vec2 vLocal;
in vec3 vLight;
in float vFog;
uniform sampler2D uRoad;
uniform vec4 uRoadUv;  // offset xy, 1 / tile size zw
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
    vec3 texel = texture(uRoad, (vLocal + uRoadUv.xy) * uRoadUv.zw).rgb;
    // The road's weight comes from vertices a few units apart: steepened, the road keeps
    // a clean edge.
    float road = clamp((vColor.a - 0.5) * 3.0 + 0.5, 0.0, 1.0);
    vec3 albedo = mix(vColor.rgb, texel, road);
    fragColor = vec4(mix(albedo * vLight, uFogColor, vFog), 1.0);
}
)";

std::uint8_t toByte(float v) { return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

int levelOf(int step) {
    int l = 0;
    while (l + 1 < kLevels && kLevelSteps[l] < step) ++l;
    return l;
}

// The row step that goes with a column step, for chunks off the road.
int rowStep(int stepX, bool seam) {
    // Rows are three times closer than columns: hills keep their shape with half of them.
    int s = std::min(16, stepX * 2);
    return seam ? std::min(s, kSeamStep) : s;
}

std::unique_ptr<gl::Program> buildProgram(const char* fragment, std::string* error) {
    auto p = std::make_unique<gl::Program>();
    const std::string vs = gl::shaderSource((std::string(kLightingGlsl) + kTerrainVertex).c_str());
    const std::string fs = gl::shaderSource(fragment);
    if (!p->build(vs.c_str(), fs.c_str(), error)) return nullptr;
    return p;
}

}  // namespace

Vec3 TerrainRenderer::LayerLook::at(Vec2 uv) const {
    if (size == 0) return mean;
    const float fx = (uv.x - std::floor(uv.x)) * float(size) - 0.5f, fy = (uv.y - std::floor(uv.y)) * float(size) - 0.5f;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float ax = fx - float(x0), ay = fy - float(y0);
    auto px = [&](int x, int y) { return small[std::size_t(((y + size) % size) * size + (x + size) % size)]; };
    return glm::mix(glm::mix(px(x0, y0), px(x0 + 1, y0), ax), glm::mix(px(x0, y0 + 1), px(x0 + 1, y0 + 1), ax), ay);
}

TerrainRenderer::TerrainRenderer() = default;

TerrainRenderer::~TerrainRenderer() {
    for (auto& [k, t] : tiles) freeTile(t);
}

bool TerrainRenderer::init(std::string* error) {
    plain = buildProgram(kPlainFragment, error);
    textured = plain ? buildProgram(kRoadFragment, error) : nullptr;
    if (!textured) return false;
    textured->use();
    glUniform1i(textured->uniform("uRoad"), 0);
    return true;
}

int TerrainRenderer::lodStep(float distance) {
    if (distance < 40) return 1;
    if (distance < 100) return 2;
    if (distance < 250) return 4;
    if (distance < 600) return 8;
    return 16;
}

const TerrainRenderer::LayerLook& TerrainRenderer::look(const std::shared_ptr<Texture>& texture) {
    LayerLook& l = looks[texture.get()];
    if (l.texture == texture && (l.size || !texture)) return l;
    l = LayerLook{};
    l.texture = texture;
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

void TerrainRenderer::freeTile(Tile& t) {
    if (t.vao) glDeleteVertexArrays(1, &t.vao);
    if (t.vbo) glDeleteBuffers(1, &t.vbo);
    if (t.ibo) glDeleteBuffers(1, &t.ibo);
    t.vao = t.vbo = t.ibo = 0;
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

    // Paint, read at each vertex with bilinear weights.
    const int layers = std::min<int>(int(d.layers.size()), kMaxPaint);
    std::vector<const LayerLook*> lk;
    for (int k = 0; k < layers; ++k) lk.push_back(&look(d.layers[std::size_t(k)].texture));
    const int aw = d.alphamapWidth(), ah = d.alphamapHeight(), al = d.alphamapLayers();
    const std::vector<float> alpha = (aw > 0 && ah > 0 && al > 0) ? d.getAlphamaps(0, 0, aw, ah) : std::vector<float>{};
    auto weightsAt = [&](float lx, float lz, float out[kMaxPaint]) {
        for (int k = 0; k < kMaxPaint; ++k) out[k] = 0;
        out[0] = 1;
        if (alpha.empty()) return;
        float u = std::clamp(lx / std::max(size.x, 1e-3f), 0.0f, 1.0f) * float(aw - 1);
        float v = std::clamp(lz / std::max(size.z, 1e-3f), 0.0f, 1.0f) * float(ah - 1);
        int c0 = std::min(int(u), std::max(0, aw - 2)), r0 = std::min(int(v), std::max(0, ah - 2));
        float fu = aw > 1 ? u - float(c0) : 0, fv = ah > 1 ? v - float(r0) : 0;
        int c1 = std::min(c0 + 1, aw - 1), r1 = std::min(r0 + 1, ah - 1);
        auto a = [&](int r, int c, int k) {
            return alpha[(std::size_t(r) * std::size_t(aw) + std::size_t(c)) * std::size_t(al) + std::size_t(k)];
        };
        float sum = 0, w[kMaxPaint] = {};
        for (int k = 0; k < std::min(layers, al); ++k) {
            float top = a(r0, c0, k) + (a(r0, c1, k) - a(r0, c0, k)) * fu;
            float bottom = a(r1, c0, k) + (a(r1, c1, k) - a(r1, c0, k)) * fu;
            w[k] = std::max(0.0f, top + (bottom - top) * fv);
            sum += w[k];
        }
        // Unpainted ground shows the first layer; doubly painted band edges are averaged.
        if (sum < 1e-4f) return;
        for (int k = 0; k < kMaxPaint; ++k) out[k] = w[k] / sum;
    };

    // The road's layer: the one leading along the middle of the road (z = 0).
    t.roadLayer = -1;
    if (-originZ >= 0 && -originZ <= size.z && layers > 0) {
        std::vector<float> votes(std::size_t(layers), 0);
        for (int c = 0; c < res; c += 8) {
            float w[kMaxPaint];
            weightsAt(float(c) * dx, -originZ, w);
            for (int k = 0; k < layers; ++k) votes[std::size_t(k)] += w[k];
        }
        t.roadLayer = int(std::max_element(votes.begin(), votes.end()) - votes.begin());
    }

    // The rows a road chunk keeps: where the paint changes (the road's edges, both sides of
    // each) and where the ground bends across the road. Thin slivers cost a software
    // rasterizer much more than their pixels, so the flat road between is left out.
    std::vector<char> keepRow(std::size_t(res), 0);
    {
        auto paintAt = [&](int row, int col) {
            float w[kMaxPaint];
            weightsAt(float(col) * dx, float(row) * dz, w);
            return t.roadLayer >= 0 ? w[t.roadLayer] : 0.0f;
        };
        int centre = std::clamp(int(std::lround(-originZ / std::max(dz, 1e-3f))), 0, res - 1);
        keepRow[std::size_t(centre)] = 1;
        for (int r = 1; r + 1 < res; ++r) {
            const float z = originZ + float(r) * dz;
            if (std::fabs(z) > kRoadHalfWidth + 2 * dz) continue;
            for (int col = 0; col < res && !keepRow[std::size_t(r)]; col += 16) {
                const float here = paintAt(r, col);
                const bool paintChanges = std::fabs(here - paintAt(r - 1, col)) > 0.02f || std::fabs(here - paintAt(r + 1, col)) > 0.02f;
                const float bend = height(col, r - 1) - 2 * height(col, r) + height(col, r + 1);
                if (paintChanges || std::fabs(bend) > 0.05f) keepRow[std::size_t(r)] = 1;
            }
        }
    }

    t.chunksX = (res - 2) / kCells + 1;
    t.chunksZ = t.chunksX;
    t.chunks.assign(std::size_t(t.chunksX * t.chunksZ), Chunk{});
    std::vector<TerrainVertex> verts;
    std::vector<std::uint32_t> idx;
    for (int cz = 0; cz < t.chunksZ; ++cz)
        for (int cx = 0; cx < t.chunksX; ++cx) {
            Chunk& c = t.chunks[std::size_t(cz * t.chunksX + cx)];
            // Chunks past the last sample repeat it (degenerate, invisible cells).
            auto colOf = [&](int i) { return std::min(cx * kCells + i, res - 1); };
            auto rowOf = [&](int j) { return std::min(cz * kCells + j, res - 1); };
            const float z0 = originZ + float(rowOf(0)) * dz, z1 = originZ + float(rowOf(kCells)) * dz;
            c.road = z0 < kRoadHalfWidth && z1 > -kRoadHalfWidth;
            c.seam = cx == 0 || cx == t.chunksX - 1;
            std::vector<int> roadRows;
            if (c.road)
                for (int j = 0; j <= kCells; ++j)
                    if (j % kRoadChunkRowStep == 0 || keepRow[std::size_t(rowOf(j))]) roadRows.push_back(j);
            float lo = 1e30f, hi = -1e30f;
            for (int level = 0; level < kLevels; ++level) {
                const int sx = kLevelSteps[level];
                std::vector<int> rows = roadRows;
                if (!c.road)
                    for (int j = 0, sz = rowStep(sx, c.seam); j <= kCells; j += sz) rows.push_back(j);
                Chunk::Level& out = c.levels[level];
                out.firstVertex = int(verts.size());
                const int nx = kCells / sx + 1, nz = int(rows.size());
                std::vector<float> roadWeight;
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
                        tv.edge[0] = alongX ? (j == 0 ? kBottom : kTop) : alongZ ? (i == 0 ? kLeft : kRight) : kNoEdge;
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
                        float w[kMaxPaint];
                        weightsAt(tv.x, tv.z, w);
                        // The colour of the layers other than the road's, and the road's weight:
                        // the road is drawn from its texture in the pixel.
                        const float road = t.roadLayer >= 0 ? w[t.roadLayer] : 0;
                        Vec3 color = layers == 0 ? Vec3{0.45f, 0.42f, 0.35f} : Vec3{0};
                        for (int k = 0; k < layers; ++k) {
                            if (w[k] <= 0 || k == t.roadLayer) continue;
                            const Vec2 tile = glm::max(d.layers[std::size_t(k)].tileSize, Vec2{0.01f});
                            const Vec2 uv = Vec2{tv.x, tv.z + originZ} / tile;
                            color += w[k] / std::max(1e-3f, 1 - road) * lk[std::size_t(k)]->at(uv);
                        }
                        if (road > 0.999f) color = lk[std::size_t(t.roadLayer)]->mean;
                        roadWeight.push_back(road);
                        tv.color[0] = toByte(color.x), tv.color[1] = toByte(color.y), tv.color[2] = toByte(color.z);
                        tv.color[3] = toByte(road);
                        if (level == 0) {
                            lo = std::min(lo, y);
                            hi = std::max(hi, y);
                        }
                        verts.push_back(tv);
                    }
                // Triangles touching the road's layer first, then the rest.
                std::vector<std::uint32_t> roadIdx, plainIdx;
                auto at = [&](int i, int j) { return std::uint32_t(j * nx + i); };
                for (int j = 0; j + 1 < nz; ++j)
                    for (int i = 0; i + 1 < nx; ++i) {
                        const std::uint32_t a = at(i, j), b = at(i + 1, j), cc = at(i + 1, j + 1), dd = at(i, j + 1);
                        // Counter-clockwise seen from above (+y), like every mesh of the game.
                        const std::uint32_t tris[2][3] = {{a, dd, cc}, {a, cc, b}};
                        for (const auto& tri : tris) {
                            const bool onRoad = roadWeight[tri[0]] > 0.01f || roadWeight[tri[1]] > 0.01f ||
                                                roadWeight[tri[2]] > 0.01f;
                            (onRoad ? roadIdx : plainIdx).insert((onRoad ? roadIdx : plainIdx).end(), tri, tri + 3);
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

    if (!t.vao) glGenVertexArrays(1, &t.vao);
    if (!t.vbo) glGenBuffers(1, &t.vbo);
    if (!t.ibo) glGenBuffers(1, &t.ibo);
    glBindVertexArray(t.vao);
    glBindBuffer(GL_ARRAY_BUFFER, t.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(TerrainVertex)), verts.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, t.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(std::uint32_t)), idx.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(TerrainVertex);
    auto attr = [&](GLuint slot, GLint n, GLenum type, bool norm, std::size_t offset) {
        glEnableVertexAttribArray(slot);
        glVertexAttribPointer(slot, n, type, norm ? GL_TRUE : GL_FALSE, stride, reinterpret_cast<void*>(offset));
    };
    attr(0, 3, GL_FLOAT, false, offsetof(TerrainVertex, x));
    attr(1, 3, GL_FLOAT, false, offsetof(TerrainVertex, nx));
    attr(2, 4, GL_FLOAT, false, offsetof(TerrainVertex, lod));
    attr(3, 4, GL_UNSIGNED_BYTE, true, offsetof(TerrainVertex, color));
    attr(4, 4, GL_UNSIGNED_BYTE, false, offsetof(TerrainVertex, edge));
    glBindVertexArray(0);
    t.size = size;
    t.originZ = originZ;
    t.heightVersion = d.heightVersion();
    t.alphaVersion = d.alphaVersion();
}

int TerrainRenderer::draw(const std::vector<Terrain*>& terrains, const FrameSetup& f, GpuCache& cache, int& triangles) {
    if (!textured || terrains.empty()) return 0;
    const Frustum frustum = f.frustum();

    struct Visible {
        Tile* tile;
        const Terrain* terrain;
        int chunk;
        float distance;
        Vec4 edges;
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
        std::vector<int> seen;
        for (int cz = 0; cz < t.chunksZ; ++cz)
            for (int cx = 0; cx < t.chunksX; ++cx) {
                Chunk& c = t.chunks[std::size_t(cz * t.chunksX + cx)];
                const Vec3 lo = c.boundsMin + origin, hi = c.boundsMax + origin;
                const float dist = glm::length(glm::clamp(f.cameraPosition, lo, hi) - f.cameraPosition);
                c.stepX = lodStep(dist);
                c.stepZ = c.road ? 1 : rowStep(c.stepX, c.seam);
                if (frustum.intersects(lo, hi)) visible.push_back({&t, terrain, cz * t.chunksX + cx, dist, Vec4{1}});
            }
    }
    // An edge lies on the coarser of the two chunks' lines; a tile's x ends on the seam line;
    // road chunks side by side have the same rows and meet as they are.
    for (Visible& v : visible) {
        const Tile& t = *v.tile;
        const int cx = v.chunk % t.chunksX, cz = v.chunk / t.chunksX;
        const Chunk& c = t.chunks[std::size_t(v.chunk)];
        auto at = [&](int x, int z) -> const Chunk* {
            if (x < 0 || z < 0 || x >= t.chunksX || z >= t.chunksZ) return nullptr;
            return &t.chunks[std::size_t(z * t.chunksX + x)];
        };
        auto alongX = [&](const Chunk* n) { return float(n ? std::max(c.stepX, n->stepX) : c.stepX); };
        auto alongZ = [&](const Chunk* n, bool seam) {
            if (c.road) return 1.0f;
            return float(seam ? std::max(c.stepZ, kSeamStep) : n ? std::max(c.stepZ, n->stepZ) : c.stepZ);
        };
        v.edges = Vec4{alongX(at(cx, cz - 1)), alongX(at(cx, cz + 1)), alongZ(at(cx - 1, cz), cx == 0),
                       alongZ(at(cx + 1, cz), cx == t.chunksX - 1)};
    }
    // Nearest first: the near ground hides much of the far ground before it is shaded.
    std::sort(visible.begin(), visible.end(), [](const Visible& a, const Visible& b) { return a.distance < b.distance; });

    int calls = 0;
    for (int pass = 0; pass < 2; ++pass) {
        gl::Program& p = pass == 0 ? *plain : *textured;
        p.use();
        applyLighting(p, f);
        const Tile* bound = nullptr;
        for (const Visible& v : visible) {
            Tile& t = *v.tile;
            const Chunk::Level& level = t.chunks[std::size_t(v.chunk)].levels[levelOf(t.chunks[std::size_t(v.chunk)].stepX)];
            const int first = pass == 0 ? level.plainFirst : level.roadFirst;
            const int count = pass == 0 ? level.plainCount : level.roadCount;
            if (count == 0) continue;
            if (&t != bound) {
                bound = &t;
                const Vec3 origin = v.terrain->transform().position();
                glUniform3fv(p.uniform("uOrigin"), 1, glm::value_ptr(origin));
                if (pass == 1) {
                    const TerrainData& d = *v.terrain->terrainData;
                    const int k = std::max(0, t.roadLayer);
                    const bool has = k < int(d.layers.size());
                    const Vec2 tile = has ? glm::max(d.layers[std::size_t(k)].tileSize, Vec2{0.01f}) : Vec2{10};
                    const std::shared_ptr<Texture> tex = has ? d.layers[std::size_t(k)].texture : nullptr;
                    // The tiling follows the world, so neighbouring tiles meet without a seam;
                    // the offset is taken in double so it stays exact far down the road.
                    const Vec4 uv{float(std::fmod(double(origin.x), double(tile.x))),
                                  float(std::fmod(double(origin.z), double(tile.y))), 1.0f / tile.x, 1.0f / tile.y};
                    glUniform4fv(p.uniform("uRoadUv"), 1, glm::value_ptr(uv));
                    glActiveTexture(GL_TEXTURE0);
                    glBindTexture(GL_TEXTURE_2D, cache.texture(tex));
                }
                glBindVertexArray(t.vao);
            }
            glUniform4fv(p.uniform("uEdgeStep"), 1, glm::value_ptr(v.edges));
            glDrawElementsBaseVertex(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                                     reinterpret_cast<void*>(std::size_t(first) * sizeof(std::uint32_t)),
                                     GLint(level.firstVertex));
            triangles += count / 3;
            ++calls;
        }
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
