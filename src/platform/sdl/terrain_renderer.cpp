#include "platform/sdl/terrain_renderer.hpp"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dr::sdl {

namespace {

constexpr int kChunkCells = 32;
constexpr int kGridVerts = kChunkCells + 1;
constexpr int kSkirtVerts = 4 * kGridVerts;
constexpr int kChunkVerts = kGridVerts * kGridVerts + kSkirtVerts;
constexpr int kLodSteps[] = {1, 2, 4, 8, 16};
constexpr int kMaxLayers = 8;

struct TerrainVertex {
    float x, y, z;
    float nx, ny, nz;
};

const char* const kTerrainVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform vec3 uOrigin;
uniform vec2 uInvSize;
out vec2 vLocal;
out vec2 vSplatUv;
out vec3 vLight;
out float vFog;
void main() {
    vec3 wp = aPos + uOrigin;
    vLocal = aPos.xz;
    vSplatUv = aPos.xz * uInvSize;
    vLight = vertexLight(wp, normalize(aNormal));
    vFog = fogAmount(wp);
    gl_Position = uViewProj * vec4(wp, 1.0);
}
)";

const char* const kTerrainFragment = R"(
in vec2 vLocal;
in vec2 vSplatUv;
in vec3 vLight;
in float vFog;
uniform sampler2D uSplat0;
uniform sampler2D uSplat1;
uniform sampler2D uLayer[8];
uniform vec4 uLayerUv[8];  // offset xy, 1 / tile size zw
uniform int uLayerCount;
uniform vec3 uFogColor;
out vec4 fragColor;
// Sampler arrays take constant indices only; the gradients are taken outside the
// branches so mip selection stays defined where a layer's weight starts or stops.
#define LAYER(i) textureGrad(uLayer[i], (vLocal + uLayerUv[i].xy) * uLayerUv[i].zw, gx * uLayerUv[i].zw, gy * uLayerUv[i].zw).rgb
void main() {
    vec2 gx = dFdx(vLocal), gy = dFdy(vLocal);
    vec4 w0 = texture(uSplat0, vSplatUv);
    vec3 c = vec3(0.0);
    float sum = 0.0;
    if (uLayerCount > 0 && w0.r > 0.004) { c += w0.r * LAYER(0); sum += w0.r; }
    if (uLayerCount > 1 && w0.g > 0.004) { c += w0.g * LAYER(1); sum += w0.g; }
    if (uLayerCount > 2 && w0.b > 0.004) { c += w0.b * LAYER(2); sum += w0.b; }
    if (uLayerCount > 3 && w0.a > 0.004) { c += w0.a * LAYER(3); sum += w0.a; }
    if (uLayerCount > 4) {
        vec4 w1 = texture(uSplat1, vSplatUv);
        if (w1.r > 0.004) { c += w1.r * LAYER(4); sum += w1.r; }
        if (uLayerCount > 5 && w1.g > 0.004) { c += w1.g * LAYER(5); sum += w1.g; }
        if (uLayerCount > 6 && w1.b > 0.004) { c += w1.b * LAYER(6); sum += w1.b; }
        if (uLayerCount > 7 && w1.a > 0.004) { c += w1.a * LAYER(7); sum += w1.a; }
    }
    // Unpainted ground shows the first layer; doubly painted band edges are averaged.
    if (sum < 0.004) c = uLayerCount > 0 ? LAYER(0) : vec3(0.45, 0.42, 0.35);
    else c /= sum;
    vec3 rgb = c * vLight;
    fragColor = vec4(mix(rgb, uFogColor, vFog), 1.0);
}
)";

}  // namespace

TerrainRenderer::TerrainRenderer() = default;

TerrainRenderer::~TerrainRenderer() {
    for (auto& [k, t] : tiles) freeTile(t);
    for (auto& l : lods)
        if (l.ibo) glDeleteBuffers(1, &l.ibo);
}

bool TerrainRenderer::init(std::string* error) {
    program = std::make_unique<gl::Program>();
    std::string vs = gl::shaderSource((std::string(kLightingGlsl) + kTerrainVertex).c_str());
    std::string fs = gl::shaderSource(kTerrainFragment);
    if (!program->build(vs.c_str(), fs.c_str(), error)) return false;
    program->use();
    glUniform1i(program->uniform("uSplat0"), 0);
    glUniform1i(program->uniform("uSplat1"), 1);
    int units[kMaxLayers];
    for (int i = 0; i < kMaxLayers; ++i) units[i] = 2 + i;
    glUniform1iv(program->uniform("uLayer[0]"), kMaxLayers, units);
    buildIndices();
    return true;
}

int TerrainRenderer::lodStep(float distance) {
    if (distance < 140) return 1;
    if (distance < 320) return 2;
    if (distance < 640) return 4;
    if (distance < 1100) return 8;
    return 16;
}

void TerrainRenderer::buildIndices() {
    // The same topology serves every chunk: a grid of kGridVerts² vertices, then the four
    // skirt rows (bottom, top, left, right edge), each hanging under its edge.
    auto grid = [](int i, int j) { return std::uint32_t(j * kGridVerts + i); };
    auto skirt = [](int edge, int k) { return std::uint32_t(kGridVerts * kGridVerts + edge * kGridVerts + k); };
    for (int s : kLodSteps) {
        std::vector<std::uint32_t> idx;
        for (int j = 0; j < kChunkCells; j += s)
            for (int i = 0; i < kChunkCells; i += s) {
                std::uint32_t a = grid(i, j), b = grid(i + s, j), c = grid(i + s, j + s), d = grid(i, j + s);
                // Counter-clockwise seen from above (+y), like every mesh of the game.
                idx.insert(idx.end(), {a, d, c, a, c, b});
            }
        // Skirts face both ways: they only ever show through a seam.
        auto strip = [&](int edge, auto edgeVertex) {
            for (int k = 0; k < kChunkCells; k += s) {
                std::uint32_t a = edgeVertex(k), b = edgeVertex(k + s), c = skirt(edge, k + s), d = skirt(edge, k);
                idx.insert(idx.end(), {a, b, c, a, c, d, a, c, b, a, d, c});
            }
        };
        strip(0, [&](int k) { return grid(k, 0); });
        strip(1, [&](int k) { return grid(k, kChunkCells); });
        strip(2, [&](int k) { return grid(0, k); });
        strip(3, [&](int k) { return grid(kChunkCells, k); });
        LodIndices l;
        glGenBuffers(1, &l.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, l.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(std::uint32_t)), idx.data(), GL_STATIC_DRAW);
        l.count = GLsizei(idx.size());
        lods.push_back(l);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TerrainRenderer::freeTile(Tile& t) {
    if (t.vao) glDeleteVertexArrays(1, &t.vao);
    if (t.vbo) glDeleteBuffers(1, &t.vbo);
    for (GLuint& s : t.splat)
        if (s) glDeleteTextures(1, &s);
    t.vao = t.vbo = 0;
    t.splat[0] = t.splat[1] = 0;
}

void TerrainRenderer::buildGeometry(Tile& t, const TerrainData& d) {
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

    t.chunksX = (res - 2) / kChunkCells + 1;
    t.chunksZ = t.chunksX;
    t.chunks.assign(std::size_t(t.chunksX * t.chunksZ), Chunk{});
    std::vector<TerrainVertex> verts(t.chunks.size() * kChunkVerts);
    for (int cz = 0; cz < t.chunksZ; ++cz)
        for (int cx = 0; cx < t.chunksX; ++cx) {
            const std::size_t chunk = std::size_t(cz * t.chunksX + cx);
            TerrainVertex* v = &verts[chunk * kChunkVerts];
            float lo = 1e30f, hi = -1e30f;
            for (int j = 0; j < kGridVerts; ++j)
                for (int i = 0; i < kGridVerts; ++i) {
                    // Chunks past the last sample repeat it (degenerate, invisible cells).
                    int col = std::min(cx * kChunkCells + i, res - 1), row = std::min(cz * kChunkCells + j, res - 1);
                    float y = height(col, row);
                    Vec3 n = normal(col, row);
                    v[j * kGridVerts + i] = {float(col) * dx, y, float(row) * dz, n.x, n.y, n.z};
                    lo = std::min(lo, y);
                    hi = std::max(hi, y);
                }
            const float drop = (hi - lo) + 2.0f;
            auto edgeCopy = [&](int edge, int k, int i, int j) {
                TerrainVertex s = v[j * kGridVerts + i];
                s.y -= drop;
                v[kGridVerts * kGridVerts + edge * kGridVerts + k] = s;
            };
            for (int k = 0; k < kGridVerts; ++k) {
                edgeCopy(0, k, k, 0);
                edgeCopy(1, k, k, kChunkCells);
                edgeCopy(2, k, 0, k);
                edgeCopy(3, k, kChunkCells, k);
            }
            Chunk& c = t.chunks[chunk];
            c.boundsMin = Vec3{v[0].x, lo, v[0].z};
            c.boundsMax = Vec3{v[kGridVerts * kGridVerts - 1].x, hi, v[kGridVerts * kGridVerts - 1].z};
        }

    if (!t.vao) glGenVertexArrays(1, &t.vao);
    if (!t.vbo) glGenBuffers(1, &t.vbo);
    glBindVertexArray(t.vao);
    glBindBuffer(GL_ARRAY_BUFFER, t.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(TerrainVertex)), verts.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(kAttribPosition);
    glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, sizeof(TerrainVertex), nullptr);
    glEnableVertexAttribArray(kAttribNormal);
    glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, sizeof(TerrainVertex),
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    t.resolution = res;
    t.size = size;
    t.heightVersion = d.heightVersion();
}

void TerrainRenderer::buildSplat(Tile& t, const TerrainData& d) {
    const int w = d.alphamapWidth(), h = d.alphamapHeight(), layers = std::min(d.alphamapLayers(), kMaxLayers);
    for (GLuint& s : t.splat)
        if (s) {
            glDeleteTextures(1, &s);
            s = 0;
        }
    t.alphaVersion = d.alphaVersion();
    if (w <= 0 || h <= 0 || layers <= 0) return;
    const std::vector<float> a = d.getAlphamaps(0, 0, w, h);
    const int all = d.alphamapLayers();
    for (int tex = 0; tex * 4 < layers; ++tex) {
        std::vector<std::uint8_t> px(std::size_t(w) * std::size_t(h) * 4, 0);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                for (int k = 0; k < 4; ++k) {
                    int layer = tex * 4 + k;
                    if (layer >= layers) break;
                    float v = a[(std::size_t(r) * std::size_t(w) + std::size_t(c)) * std::size_t(all) + std::size_t(layer)];
                    px[(std::size_t(r) * std::size_t(w) + std::size_t(c)) * 4 + std::size_t(k)] =
                        std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
                }
        t.splat[tex] = uploadTexture(px.data(), w, h, false, false);
    }
}

int TerrainRenderer::draw(const std::vector<Terrain*>& terrains, const FrameSetup& f, GpuCache& cache, int& triangles) {
    if (!program || terrains.empty()) return 0;
    program->use();
    applyLighting(*program, f);
    const Frustum frustum = f.frustum();
    int calls = 0;
    for (Terrain* terrain : terrains) {
        const std::shared_ptr<TerrainData>& data = terrain->terrainData;
        if (!data || data->heightmapResolution() < 2) continue;
        Tile& t = tiles[data.get()];
        if (t.source.lock() != data) {
            freeTile(t);
            t = Tile{};
            t.source = data;
        }
        if (t.heightVersion != data->heightVersion() || !t.vao || t.size != data->size()) buildGeometry(t, *data);
        if (t.alphaVersion != data->alphaVersion() || (!t.splat[0] && data->alphamapLayers() > 0 && data->alphamapWidth() > 0))
            buildSplat(t, *data);

        const Vec3 origin = terrain->transform().position();
        glUniform3fv(program->uniform("uOrigin"), 1, glm::value_ptr(origin));
        glUniform2f(program->uniform("uInvSize"), 1.0f / std::max(1e-3f, t.size.x), 1.0f / std::max(1e-3f, t.size.z));
        const int layers = std::min<int>(int(data->layers.size()), kMaxLayers);
        const int painted = t.splat[0] ? std::min(layers, data->alphamapLayers()) : std::min(layers, 1);
        glUniform1i(program->uniform("uLayerCount"), painted);
        Vec4 layerUv[kMaxLayers];
        for (int i = 0; i < layers; ++i) {
            const TerrainLayer& l = data->layers[std::size_t(i)];
            Vec2 tile = glm::max(l.tileSize, Vec2{0.01f});
            // The tiling follows the world, so neighbouring tiles meet without a seam;
            // the offset is taken in double so it stays exact far down the road.
            layerUv[i] = Vec4{float(std::fmod(double(origin.x), double(tile.x))),
                              float(std::fmod(double(origin.z), double(tile.y))), 1.0f / tile.x, 1.0f / tile.y};
            glActiveTexture(GLenum(GL_TEXTURE2 + i));
            glBindTexture(GL_TEXTURE_2D, cache.texture(l.texture));
        }
        if (layers > 0) glUniform4fv(program->uniform("uLayerUv[0]"), layers, glm::value_ptr(layerUv[0]));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, t.splat[0] ? t.splat[0] : cache.white());
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, t.splat[1] ? t.splat[1] : cache.white());

        glBindVertexArray(t.vao);
        for (std::size_t ci = 0; ci < t.chunks.size(); ++ci) {
            const Chunk& c = t.chunks[ci];
            Vec3 lo = c.boundsMin + origin, hi = c.boundsMax + origin;
            if (!frustum.intersects(lo - Vec3{0, 2, 0}, hi)) continue;
            Vec3 nearest = glm::clamp(f.cameraPosition, lo, hi);
            float dist = glm::length(nearest - f.cameraPosition);
            int step = lodStep(dist);
            int level = 0;
            while (kLodSteps[level] < step) ++level;
            const LodIndices& l = lods[std::size_t(level)];
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, l.ibo);
            glDrawElementsBaseVertex(GL_TRIANGLES, l.count, GL_UNSIGNED_INT, nullptr, GLint(ci * kChunkVerts));
            triangles += l.count / 3;
            ++calls;
        }
        glBindVertexArray(0);
    }
    glActiveTexture(GL_TEXTURE0);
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
