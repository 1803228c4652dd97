/*
 * Draws the terrain tiles and brings new ones to the GPU piece by piece, one chunk's level at a
 * time. Each `draw` drops tiles whose data is gone, restarts changed ones with `begin`, chooses
 * every chunk's step from its distance, and settles the edges between neighbours. `piece` then
 * builds and uploads what is in view plus a limited amount more, and two passes draw the plain and
 * the road triangles. A tile holds a builder only while pieces are missing. One spare set of
 * buffers and one spare builder pass from finished or dropped tiles to new ones. The calls that
 * create, fill or delete buffers need the GL context to be current.
 */
#include "platform/sdl/terrain_renderer.hpp"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>

namespace dr::sdl {

namespace {

// Compiled twice, with ROAD 0 and 1. An edge vertex takes the height stored for its edge's step:
// step 8 gives log2 = 3 and so aLod[2], the step-8 line. Step 1 leaves the vertex at its own
// height.
const char* const kTerrainVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aLod;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aEdge;
uniform vec3 uOrigin;
uniform vec4 uEdgeStep;  // bottom, top, left, right
#if ROAD
out vec4 vColor;
out vec2 vLocal;
out vec3 vLight;
out float vFog;
#else
// Off the road the ground is lit and fogged per vertex: one colour is all a pixel reads.
out vec3 vShade;
#endif
void main() {
    vec3 p = aPos;
    int edge = int(aEdge.x + 0.5);
    if (edge > 0) {
        float e = uEdgeStep[edge - 1];
        if (e > 1.5) p.y = aLod[int(log2(e) + 0.5) - 1];
    }
    vec3 wp = p + uOrigin;
#if ROAD
    vLight = vertexLight(wp, normalize(aNormal));
    vFog = fogAmount(wp);
    vColor = aColor;
    vLocal = p.xz;
#else
    vShade = mix(aColor.rgb * vertexLight(wp, normalize(aNormal)), uFogColor, fogAmount(wp));
#endif
    gl_Position = uViewProj * vec4(wp, 1.0);
}
)";

const char* const kPlainFragment = R"(
in vec3 vShade;
out vec4 fragColor;
void main() { fragColor = vec4(vShade, 1.0); }
)";

// Steepening maps a weight of 0.4 to 0.2 and 0.6 to 0.8; below a third there is no road at all,
// above two thirds nothing else. Fog comes last, over the lit colour.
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

std::unique_ptr<gl::Program> buildProgram(bool road, const char* fragment, std::string* error) {
    auto p = std::make_unique<gl::Program>();
    // The define comes ahead of the lighting code and the shader body, so it is in place for every
    // #if that tests it.
    const std::string define = road ? "#define ROAD 1\n" : "#define ROAD 0\n";
    const std::string vs = gl::shaderSource((define + kLightingGlsl + kTerrainVertex).c_str());
    const std::string fs = gl::shaderSource(fragment);
    if (!p->build(vs.c_str(), fs.c_str(), error)) return nullptr;
    return p;
}

}  // namespace

TerrainRenderer::TerrainRenderer() = default;

// Nothing is kept for reuse here: each tile's buffers are deleted, then the spare ones.
TerrainRenderer::~TerrainRenderer() {
    for (auto& [k, t] : tiles) freeTile(t, false);
    freeBuffers(spareBuffers);
}

bool TerrainRenderer::init(std::string* error) {
    plain = buildProgram(false, kPlainFragment, error);
    // Built only once the plain program succeeded, so a non-null `textured` means both are ready.
    // `draw` tests just this one.
    textured = plain ? buildProgram(true, kRoadFragment, error) : nullptr;
    if (!textured) return false;
    textured->use();
    // Sampler settings stay with the program, so once is enough; the program must be in use when
    // it is set.
    glUniform1i(textured->uniform("uRoad"), 0);
    return true;
}

const LayerLook* TerrainRenderer::look(const std::shared_ptr<Texture>& texture) {
    static const LayerLook kNone;
    if (!texture) return &kNone;
    Look& l = looks[texture.get()];
    // The key is an address, which a new texture can reuse after the old one is gone. Comparing
    // the weak pointer catches that, and a fresh entry too, since its empty pointer differs from
    // any texture.
    if (l.texture.lock() != texture) l = Look{texture, LayerLook::of(texture.get())};
    return &l.look;
}

void TerrainRenderer::freeBuffers(Buffers& b) {
    if (b.vao) glDeleteVertexArrays(1, &b.vao);
    if (b.vbo) glDeleteBuffers(1, &b.vbo);
    if (b.ibo) glDeleteBuffers(1, &b.ibo);
    // Zeroed names make a second call harmless.
    b = Buffers{};
}

void TerrainRenderer::freeTile(Tile& t, bool keepBuffers) {
    // There is a single spare place. If it is taken, or the tile has no buffers, this is passed
    // over and the delete below does the work.
    if (keepBuffers && !spareBuffers.vao && t.buffers.vao) {
        spareBuffers = t.buffers;
        t.buffers = Buffers{};
    }
    freeBuffers(t.buffers);
    // A builder is handed on even when the tile was only half built; its next `begin` starts
    // afresh.
    if (t.builder && !spareBuilder) spareBuilder = std::move(t.builder);
    t.builder.reset();
}

void TerrainRenderer::begin(Tile& t, const TerrainData& d, float originZ, Vec3 camera, Vec3 origin) {
    std::vector<const LayerLook*> lk;
    // One look per layer in the layers' order, because the builder matches them by index.
    for (const TerrainLayer& layer : d.layers) lk.push_back(look(layer.texture));
    // Moving from the spare leaves it null, so two tiles never share a builder.
    if (!t.builder) t.builder = spareBuilder ? std::move(spareBuilder) : std::make_unique<TerrainMeshBuilder>();
    t.builder->begin(d, originZ, lk, t.layout);

    // A tile gone before leaves its buffers: the next tile fills them in place (tiles are
    // about the same size), which saves making room for megabytes in the frame it comes.
    if (!t.buffers.vao && spareBuffers.vao) {
        t.buffers = spareBuffers;
        spareBuffers = Buffers{};
    }
    Buffers& b = t.buffers;
    if (!b.vao) glGenVertexArrays(1, &b.vao);
    if (!b.vbo) glGenBuffers(1, &b.vbo);
    if (!b.ibo) glGenBuffers(1, &b.ibo);
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    const std::size_t vertexBytes = std::size_t(t.builder->vertexCount()) * sizeof(TerrainVertex);
    const std::size_t indexBytes = std::size_t(t.builder->indexCount()) * sizeof(std::uint32_t);
    // The room only grows. A smaller tile leaves the end of the buffer unused, and vertexBytes
    // records the capacity, not the tile's size.
    if (vertexBytes > b.vertexBytes) {
        // Reserves room without contents; `piece` fills it range by range.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexBytes), nullptr, GL_STATIC_DRAW);
        b.vertexBytes = vertexBytes;
    }
    // The bound vertex array records this binding, so it must come after glBindVertexArray.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
    if (indexBytes > b.indexBytes) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexBytes), nullptr, GL_STATIC_DRAW);
        b.indexBytes = indexBytes;
    }
    const GLsizei stride = sizeof(TerrainVertex);
    auto attr = [&](GLuint slot, GLint n, GLenum type, bool norm, std::size_t offset) {
        glEnableVertexAttribArray(slot);
        // Records the vertex buffer bound at this moment as the attribute's source.
        glVertexAttribPointer(slot, n, type, norm ? GL_TRUE : GL_FALSE, stride, reinterpret_cast<void*>(offset));
    };
    attr(0, 3, GL_FLOAT, false, offsetof(TerrainVertex, x));
    attr(1, 3, GL_FLOAT, false, offsetof(TerrainVertex, nx));
    attr(2, 4, GL_FLOAT, false, offsetof(TerrainVertex, lod));
    // Colour bytes arrive in the shader as 0 to 1, edge bytes as their plain values 0 to 4.
    attr(3, 4, GL_UNSIGNED_BYTE, true, offsetof(TerrainVertex, color));
    attr(4, 4, GL_UNSIGNED_BYTE, false, offsetof(TerrainVertex, edge));
    glBindVertexArray(0);
    t.chunksX = t.layout.chunksX;
    t.chunksZ = t.layout.chunksZ;
    t.roadLayer = t.layout.roadLayer;
    t.steps.assign(t.layout.chunks.size(), Tile::Steps{});
    t.size = d.size();
    t.originZ = originZ;
    // `draw` compares these versions, the size and the origin with the current ones to decide
    // whether to start the tile over.
    t.heightVersion = d.heightVersion();
    t.alphaVersion = d.alphaVersion();

    // The pieces still to come: nearest chunks first, each at the level it would be drawn at
    // from here first, then its finer levels (the ones it needs as it comes closer), then
    // the coarser ones.
    const std::size_t n = t.layout.chunks.size();
    // One flag per piece, at chunk * kLevels + level. The same number names a piece in `order`.
    t.ready.assign(n * kLevels, 0);
    t.missing = int(n) * kLevels;
    std::vector<std::pair<float, int>> byDistance;
    std::vector<int> levelOf(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const TerrainChunk& c = t.layout.chunks[i];
        // Clamping the camera to the box gives the box's nearest point, so the distance is 0 from
        // inside it.
        const float dist = glm::length(glm::clamp(camera, c.boundsMin + origin, c.boundsMax + origin) - camera);
        byDistance.push_back({dist, int(i)});
        levelOf[i] = terrainLevelOf(terrainLodStep(dist));
    }
    std::sort(byDistance.begin(), byDistance.end());
    t.order.clear();
    t.next = 0;
    for (const auto& [dist, chunk] : byDistance) {
        // A chunk first needed at level 2 is queued as 2, 1, 0, 3, 4.
        for (int level = levelOf[std::size_t(chunk)]; level >= 0; --level) t.order.push_back(chunk * kLevels + level);
        for (int level = levelOf[std::size_t(chunk)] + 1; level < kLevels; ++level) t.order.push_back(chunk * kLevels + level);
    }
}

void TerrainRenderer::piece(Tile& t, int chunk, int level) {
    const std::size_t slot = std::size_t(chunk * kLevels + level);
    // The builder is tested first because `ready` is emptied once the tile is complete. A piece
    // already made costs nothing to ask for again.
    if (!t.builder || t.ready[slot]) return;
    TerrainChunk::Level& l = t.layout.chunks[std::size_t(chunk)].levels[level];
    pieceVertices.resize(std::size_t(l.vertexCount));
    pieceIndices.resize(std::size_t(l.indexCount));
    // Besides the arrays, this sets the level's road and plain runs in the layout, which `draw`
    // reads later.
    t.builder->buildLevel(t.layout, chunk, level, pieceVertices.data(), pieceIndices.data());
#ifdef __EMSCRIPTEN__
    // WebGL 2 draws without a base vertex: the uploaded indices name the tile's vertices.
    for (std::uint32_t& i : pieceIndices) i += std::uint32_t(l.firstVertex);
#endif
    // The element buffer is bound through the tile's own vertex array, which keeps it.
    glBindVertexArray(t.buffers.vao);
    glBindBuffer(GL_ARRAY_BUFFER, t.buffers.vbo);
    // Overwrites only this level's range; the pieces uploaded earlier stay as they are.
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(std::size_t(l.firstVertex) * sizeof(TerrainVertex)),
                    GLsizeiptr(pieceVertices.size() * sizeof(TerrainVertex)), pieceVertices.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, t.buffers.ibo);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(std::size_t(l.firstIndex) * sizeof(std::uint32_t)),
                    GLsizeiptr(pieceIndices.size() * sizeof(std::uint32_t)), pieceIndices.data());
    // Unbound so that a later element buffer binding elsewhere cannot change this tile's vertex
    // array.
    glBindVertexArray(0);
    t.ready[slot] = 1;
    --t.missing;
}

void TerrainRenderer::finishIfComplete(Tile& t) {
    // A null builder is the mark of a complete tile.
    if (!t.builder || t.missing > 0) return;
    // The builder's room goes to the next tile.
    if (!spareBuilder) spareBuilder = std::move(t.builder);
    // If the spare place was already taken, the builder is destroyed here.
    t.builder.reset();
    t.order.clear();
    t.order.shrink_to_fit();
    t.ready.clear();
    t.ready.shrink_to_fit();
}

// Returns the number of draw calls. `triangles` is added to, not reset, so the caller sets its
// starting value.
int TerrainRenderer::draw(const std::vector<Terrain*>& terrains, const FrameSetup& f, GpuCache& cache, int& triangles) {
    if (!textured || terrains.empty()) return 0;
    // Every frame (there are a few tiles): a tile gone leaves its buffers to the next one.
    dropGoneTiles();
    const Frustum frustum = f.frustum();

    struct Visible {
        Tile* tile;
        const Terrain* terrain;
        int chunk;
        float distance;
        Vec4 edges;
    };
    std::vector<Visible> visible;
    std::vector<Tile*> building;
    float frameBuildMs = 0;
    for (Terrain* terrain : terrains) {
        const std::shared_ptr<TerrainData>& data = terrain->terrainData;
        if (!data || data->heightmapResolution() < 2) continue;
        Tile& t = tiles[data.get()];
        // Tiles are keyed by address too, so the weak pointer tells new data at an old address
        // from the data the tile was built for.
        if (t.source.lock() != data) {
            // Must come before the reset below, which would otherwise lose the buffer names
            // without deleting them.
            freeTile(t, true);
            t = Tile{};
            t.source = data;
        }
        const Vec3 origin = terrain->transform().position();
        // A change of z counts because the road's rows and the layers' tiling depend on it. A move
        // in x or y needs no rebuild: the shader adds the origin.
        if (t.heightVersion != data->heightVersion() || t.alphaVersion != data->alphaVersion() || !t.buffers.vao ||
            t.size != data->size() || t.originZ != origin.z) {
            const auto start = std::chrono::steady_clock::now();
            begin(t, *data, origin.z, f.cameraPosition, origin);
            frameBuildMs += std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        // Two terrains can share one data object, hence the check that the tile is not listed yet.
        if (t.builder && std::find(building.begin(), building.end(), &t) == building.end()) building.push_back(&t);

        // Levels of detail first, for the whole tile: the edges need their neighbours'.
        for (int cz = 0; cz < t.chunksZ; ++cz)
            for (int cx = 0; cx < t.chunksX; ++cx) {
                const std::size_t i = std::size_t(cz * t.chunksX + cx);
                const TerrainChunk& c = t.layout.chunks[i];
                const Vec3 lo = c.boundsMin + origin, hi = c.boundsMax + origin;
                // Measured as in `begin`, so the level wanted now is the one queued first for an
                // unmoved camera.
                const float dist = glm::length(glm::clamp(f.cameraPosition, lo, hi) - f.cameraPosition);
                t.steps[i].x = terrainLodStep(dist);
                t.steps[i].z = c.road ? 1 : terrainRowStep(t.steps[i].x, c.seam);
                // Chunks out of view get their steps as well, since a visible neighbour's edge
                // depends on them.
                if (frustum.intersects(lo, hi)) visible.push_back({&t, terrain, cz * t.chunksX + cx, dist, Vec4{1}});
            }
    }
    // An edge lies on the coarser of the two chunks' lines; a tile's x ends on the seam line;
    // road chunks side by side have the same rows and meet as they are.
    for (Visible& v : visible) {
        const Tile& t = *v.tile;
        const int cx = v.chunk % t.chunksX, cz = v.chunk / t.chunksX;
        const bool road = t.layout.chunks[std::size_t(v.chunk)].road;
        const Tile::Steps& c = t.steps[std::size_t(v.chunk)];
        // Null past the tile's border; the caller then falls back to the chunk's own step.
        auto at = [&](int x, int z) -> const Tile::Steps* {
            if (x < 0 || z < 0 || x >= t.chunksX || z >= t.chunksZ) return nullptr;
            return &t.steps[std::size_t(z * t.chunksX + x)];
        };
        // Bottom and top edges run along x, so column steps decide. A chunk at step 2 beside one
        // at step 8 uses 8, and both end on the same line.
        auto alongX = [&](const Tile::Steps* n) { return float(n ? std::max(c.x, n->x) : c.x); };
        // Left and right edges run along z, so row steps decide. A seam chunk's row step is at
        // most 4, which makes its outer edge always 4.
        auto alongZ = [&](const Tile::Steps* n, bool seam) {
            // Step 1 tells the shader to leave the edge alone.
            if (road) return 1.0f;
            return float(seam ? std::max(c.z, kTerrainSeamStep) : n ? std::max(c.z, n->z) : c.z);
        };
        // The order must match TerrainEdge, since the shader reads entry edge - 1.
        v.edges = Vec4{alongX(at(cx, cz - 1)), alongX(at(cx, cz + 1)), alongZ(at(cx - 1, cz), cx == 0),
                       alongZ(at(cx + 1, cz), cx == t.chunksX - 1)};
    }
    // Nearest first: the near ground hides much of the far ground before it is shaded.
    std::sort(visible.begin(), visible.end(), [](const Visible& a, const Visible& b) { return a.distance < b.distance; });

    // Tiles still coming in: the pieces in view now, then a few more, nearest first.
    if (!building.empty()) {
        const auto start = std::chrono::steady_clock::now();
        // Not limited by the budget: a visible chunk without its piece would leave a hole. For a
        // finished tile the call returns at once.
        for (const Visible& v : visible)
            piece(*v.tile, v.chunk, terrainLevelOf(v.tile->steps[std::size_t(v.chunk)].x));
        // Shared by all tiles still coming in. It is checked before each piece, so the last one
        // may run over it.
        int budget = kPieceVerticesPerFrame;
        for (Tile* t : building) {
            while (budget > 0 && t->next < t->order.size()) {
                // `next` lives in the tile, so the queue goes on from here in the next frame.
                const int p = t->order[t->next++];
                // Already made because it came into view; skipping it uses none of the budget.
                if (t->ready[std::size_t(p)]) continue;
                piece(*t, p / kLevels, p % kLevels);
                budget -= t->layout.chunks[std::size_t(p / kLevels)].levels[p % kLevels].vertexCount;
            }
            finishIfComplete(*t);
        }
        frameBuildMs += std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    // Keeps the time of the last frame that built something instead of falling back to 0.
    if (frameBuildMs > 0) buildMs = frameBuildMs;

    int calls = 0;
    // Plain triangles first, then those touching the road. A chunk with both kinds is drawn once
    // in each pass.
    for (int pass = 0; pass < 2; ++pass) {
        gl::Program& p = pass == 0 ? *plain : *textured;
        p.use();
        applyLighting(p, f);
        // Starts over in each pass because the uniforms set below belong to one program.
        const Tile* bound = nullptr;
        for (const Visible& v : visible) {
            Tile& t = *v.tile;
            const int lv = terrainLevelOf(t.steps[std::size_t(v.chunk)].x);
            const TerrainChunk::Level& level = t.layout.chunks[std::size_t(v.chunk)].levels[lv];
            // (Pieces in view were built above; this only guards the arrays.)
            if (t.builder && !t.ready[std::size_t(v.chunk * kLevels + lv)]) continue;
            const int first = pass == 0 ? level.plainFirst : level.roadFirst;
            const int count = pass == 0 ? level.plainCount : level.roadCount;
            if (count == 0) continue;
            // Sorting by distance mixes the tiles, so one tile can be bound several times in a
            // pass.
            if (&t != bound) {
                bound = &t;
                const Vec3 origin = v.terrain->transform().position();
                glUniform3fv(p.uniform("uOrigin"), 1, glm::value_ptr(origin));
                if (pass == 1) {
                    const TerrainData& d = *v.terrain->terrainData;
                    const int k = std::max(0, t.roadLayer);
                    const bool has = k < int(d.layers.size());
                    // The lower limit avoids dividing by zero below; without a layer a size of 10
                    // is used.
                    const Vec2 tile = has ? glm::max(d.layers[std::size_t(k)].tileSize, Vec2{0.01f}) : Vec2{10};
                    const std::shared_ptr<Texture> tex = has ? d.layers[std::size_t(k)].texture : nullptr;
                    // The tiling follows the world, so neighbouring tiles meet without a seam;
                    // the offset is taken in double so it stays exact far down the road.
                    const Vec4 uv{float(std::fmod(double(origin.x), double(tile.x))),
                                  float(std::fmod(double(origin.z), double(tile.y))), 1.0f / tile.x, 1.0f / tile.y};
                    // With the origin at x = 1003 and a tile size of 10 the offset is 3. The
                    // shader adds the local position and scales by 0.1.
                    glUniform4fv(p.uniform("uRoadUv"), 1, glm::value_ptr(uv));
                    glActiveTexture(GL_TEXTURE0);
                    glBindTexture(GL_TEXTURE_2D, cache.texture(tex));
                }
                glBindVertexArray(t.buffers.vao);
            }
            // Set for each chunk, as its neighbours' steps differ.
            glUniform4fv(p.uniform("uEdgeStep"), 1, glm::value_ptr(v.edges));
#ifdef __EMSCRIPTEN__
            // The indices already name the tile's vertices; `first` counts indices and is turned
            // into bytes.
            glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, reinterpret_cast<void*>(std::size_t(first) * sizeof(std::uint32_t)));
#else
            // The base vertex shifts the level's own numbering to its place in the tile's buffer.
            glDrawElementsBaseVertex(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                                     reinterpret_cast<void*>(std::size_t(first) * sizeof(std::uint32_t)),
                                     GLint(level.firstVertex));
#endif
            triangles += count / 3;
            ++calls;
        }
    }
    glBindVertexArray(0);
    return calls;
}

void TerrainRenderer::dropGoneTiles() {
    for (auto it = tiles.begin(); it != tiles.end();) {
        if (it->second.source.expired()) {
            // The first tile dropped fills the empty spare place; the buffers of further ones are
            // deleted.
            freeTile(it->second, true);
            it = tiles.erase(it);
        } else {
            ++it;
        }
    }
}

void TerrainRenderer::purge() {
    dropGoneTiles();
    // A tile still coming in reads its looks: they stay until it is complete.
    for (const auto& [k, t] : tiles)
        if (t.builder) return;
    // A look goes only when its texture no longer exists, so textures still in use are not
    // averaged again.
    for (auto it = looks.begin(); it != looks.end();) it = it->second.texture.expired() ? looks.erase(it) : std::next(it);
}

}  // namespace dr::sdl
