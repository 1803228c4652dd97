/*
 * Collects mesh items for a frame and draws them with as few instanced calls as their order
 * allows. The opaque and the see-through pass each gather pointers into the item list and sort
 * them their own way. Both then hand the result to drawRuns, which packs one instance record per
 * item, uploads them together and makes one call per stretch of neighbours with equal state.
 * Shader programs are built on demand from the variant bits and cached, the common ones at
 * start-up. The sorted lists point into the item vector, so nothing may be added or cleared during
 * a pass.
 */
#include "platform/sdl/mesh_batcher.hpp"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace dr::sdl {

namespace {

constexpr int kInstanceFloats = 28;  // model (16), colour (4), uv transform (4), extra (4)
// 28 / 4 = 7 attribute slots, matching locations 4 to 10 in the vertex shader; the float count,
// the shader inputs and the packing in drawRuns have to change together.
constexpr int kInstanceVec4s = kInstanceFloats / 4;

// Dividing the normal by the squared column lengths before the matrix multiplies it leaves one
// inverse scale: with a scale of 2 along x, x / 4 * 2 = x / 2. Light and fog are worked out per
// vertex and interpolated. The body relies on uViewProj, vertexLight and fogAmount being declared
// ahead of it.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iM0;
layout(location = 5) in vec4 iM1;
layout(location = 6) in vec4 iM2;
layout(location = 7) in vec4 iM3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iUvST;
layout(location = 10) in vec4 iExtra;  // emission, fog share
out vec4 vColor;
out vec2 vUv;
out vec2 vUvRaw;
out vec3 vLight;
out float vFog;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 wp = m * vec4(aPos, 1.0);
    // Exact normals for rotation times scale, without a per-instance inverse.
    vec3 s2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
    vec3 n = normalize(mat3(m) * (aNormal / max(s2, vec3(1e-8))));
    vColor = iColor;
#ifdef VERTEX_COLOR
    vColor *= aColor;
#endif
    vUv = aUv * iUvST.zw + iUvST.xy;
    vUvRaw = aUv;
#ifdef UNLIT
    vLight = vec3(1.0 + iExtra.x);
#else
    vLight = vertexLight(wp.xyz, n) + vec3(iExtra.x);
#endif
    vFog = fogAmount(wp.xyz) * iExtra.y;
    gl_Position = uViewProj * wp;
}
)";

// Blood is mixed in before the light is applied, so stains darken with the surface. It reads the
// untransformed uvs, so the albedo's tiling does not move it. Fog changes the colour but leaves
// alpha alone.
const char* const kMeshFragment = R"(
in vec4 vColor;
in vec2 vUv;
in vec2 vUvRaw;
in vec3 vLight;
in float vFog;
uniform sampler2D uBase;
uniform sampler2D uBlood;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
#ifdef TEXTURE
    c *= texture(uBase, vUv);
#endif
#ifdef BLOOD
    vec4 b = texture(uBlood, vUvRaw);
    c.rgb = mix(c.rgb, b.rgb, b.a);
#endif
    vec3 rgb = c.rgb * vLight;
    fragColor = vec4(mix(rgb, uFogColor, vFog), c.a);
}
)";

// The defines go first so that the #ifdef tests in the text after them see them. Variant 5 (1 +
// 4), for example, yields TEXTURE and BLOOD. A null `lighting` adds nothing, which is how the
// fragment stage is built.
std::string variantSource(unsigned v, const char* lighting, const char* body) {
    std::string defs;
    if (v & kShadeTexture) defs += "#define TEXTURE\n";
    if (v & kShadeVertexColor) defs += "#define VERTEX_COLOR\n";
    if (v & kShadeBlood) defs += "#define BLOOD\n";
    if (v & kShadeUnlit) defs += "#define UNLIT\n";
    return gl::shaderSource((defs + (lighting ? lighting : "") + body).c_str());
}

}  // namespace

MeshBatcher::MeshBatcher() = default;
MeshBatcher::~MeshBatcher() = default;

// Fails only when one of the two basic variants does not build. The results of the two extra
// builds are ignored: a failure there is remembered by program(), and drawRuns then skips the
// items that need it.
bool MeshBatcher::init(std::string* error) {
    // The plainest and the most used variants are built now so a broken driver shows at start.
    if (program(kShadeVertexColor) && program(kShadeTexture)) {
        // The variants every run comes to (tinted textured pieces, the blooded player) are
        // built now too. A variant first built in play makes the compiler's built-in library
        // again: megabytes of small blocks that leave the heap a few megabytes larger for
        // good, at whatever moment of the run that comes.
        program(kShadeTexture | kShadeVertexColor);
        program(kShadeTexture | kShadeBlood);
        // Set after the start-up builds, because from here on program() releases the shader
        // compiler after each new build.
        ready = true;
        return true;
    }
    if (error) *error = "mesh shader failed to build";
    return false;
}

// Returns the cached program for the variant, building it on first use, or null when it cannot be
// built. Bits above the mask are dropped, so 17 becomes 1. The batcher keeps ownership.
gl::Program* MeshBatcher::program(unsigned variant) {
    variant &= kShadeVariants - 1;
    if (programs[variant]) return programs[variant].get();
    if (failed[variant]) return nullptr;
    auto p = std::make_unique<gl::Program>();
    std::string vs = variantSource(variant, kLightingGlsl, kMeshVertex);
    std::string fs = variantSource(variant, nullptr, kMeshFragment);
    std::string err;
    if (!p->build(vs.c_str(), fs.c_str(), &err)) {
        std::fprintf(stderr, "mesh shader variant %u: %s\n", variant, err.c_str());
        // Remembered so that a broken variant is compiled and reported once, not again on each
        // draw.
        failed[variant] = true;
        return nullptr;
    }
    p->use();
    // Sampler units stay with the program, so setting them once is enough; drawRuns binds the
    // albedo to unit 0 and the blood to unit 1.
    glUniform1i(p->uniform("uBase"), 0);
    glUniform1i(p->uniform("uBlood"), 1);
    programs[variant] = std::move(p);
    // A variant first seen in play: the compiler's built-in library goes again with it.
    if (ready) glReleaseShaderCompiler();
    return programs[variant].get();
}

// glDrawElementsInstanced takes no first instance, so the attribute pointers are moved to the
// run's first record instead. They are stored in the bound vertex array, so the mesh's own has to
// be bound before this call.
void MeshBatcher::bindInstances(std::size_t firstInstance) {
    glBindBuffer(GL_ARRAY_BUFFER, instances.handle());
    const GLsizei stride = kInstanceFloats * sizeof(float);
    for (int i = 0; i < kInstanceVec4s; ++i) {
        GLuint slot = kAttribInstance + GLuint(i);
        glEnableVertexAttribArray(slot);
        // Instance 3, second vec4: (3 * 28 + 4) * 4 = 352 bytes.
        std::size_t offset = (firstInstance * kInstanceFloats + std::size_t(i) * 4) * sizeof(float);
        glVertexAttribPointer(slot, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
        glVertexAttribDivisor(slot, 1);
    }
}

// Merges only neighbours, so the caller's sorting decides both the picture and the number of
// calls. Adds to `triangles` without resetting it.
int MeshBatcher::drawRuns(std::vector<MeshDraw*>& order, const FrameSetup& f, int& triangles) {
    if (order.empty()) return 0;
    instanceData.resize(order.size() * kInstanceFloats);
    float* out = instanceData.data();
    for (MeshDraw* d : order) {
        const float* m = &d->model[0][0];
        std::copy(m, m + 16, out);
        out[16] = d->color.x, out[17] = d->color.y, out[18] = d->color.z, out[19] = d->color.w;
        out[20] = d->uvTransform.x, out[21] = d->uvTransform.y, out[22] = d->uvTransform.z, out[23] = d->uvTransform.w;
        out[24] = d->emission, out[25] = d->fog, out[26] = 0, out[27] = 0;
        out += kInstanceFloats;
    }
    // One upload serves all the runs: the item at order[i] has record i, which is why a run can be
    // drawn from its start index alone.
    instances.upload(instanceData.data(), instanceData.size() * sizeof(float));

    int calls = 0;
    unsigned boundVariant = ~0u;
    gl::Program* prog = nullptr;
    // Which programs already have this pass's lighting. It starts empty on each call because `f`
    // may differ, and saves setting the uniforms again when a variant comes back later in the
    // order.
    std::array<bool, kShadeVariants> lit{};
    std::size_t i = 0;
    while (i < order.size()) {
        const MeshDraw& a = *order[i];
        std::size_t j = i + 1;
        while (j < order.size() && order[j]->mesh == a.mesh && order[j]->shader == a.shader &&
               order[j]->texture == a.texture && order[j]->blood == a.blood && order[j]->mirrored == a.mirrored)
            ++j;
        if (a.shader != boundVariant) {
            prog = program(a.shader);
            boundVariant = a.shader;
            if (prog) {
                prog->use();
                if (!lit[a.shader & (kShadeVariants - 1)]) {
                    applyLighting(*prog, f);
                    lit[a.shader & (kShadeVariants - 1)] = true;
                }
            }
        }
        // Items whose variant failed to build are left out, while the loop still moves on to the
        // next run.
        if (prog) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, a.texture);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, a.blood);
            // A mirroring matrix reverses the winding on screen, so the front face is swapped for
            // that run; clockwise is the normal front here.
            glFrontFace(a.mirrored ? GL_CCW : GL_CW);
            glBindVertexArray(a.mesh->vao);
            bindInstances(i);
            glDrawElementsInstanced(GL_TRIANGLES, a.mesh->indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(j - i));
            triangles += int(j - i) * a.mesh->indexCount / 3;
            ++calls;
        }
        i = j;
    }
    glBindVertexArray(0);
    glFrontFace(GL_CW);
    return calls;
}

int MeshBatcher::drawOpaque(const FrameSetup& f, int& triangles) {
    std::vector<MeshDraw*> order;
    order.reserve(items.size());
    for (MeshDraw& d : items)
        if (!d.transparent && d.mesh) order.push_back(&d);
    // Grouped by what one instanced call can draw, nearest first within a group; then the
    // groups nearest first, so the near things' depth hides what lies behind them before it
    // is shaded.
    std::sort(order.begin(), order.end(), [](const MeshDraw* a, const MeshDraw* b) {
        // Depth is compared last, so it orders items only inside a group of equal state.
        return std::tie(a->shader, a->texture, a->blood, a->mesh, a->mirrored, a->depth) <
               std::tie(b->shader, b->texture, b->blood, b->mesh, b->mirrored, b->depth);
    });
    struct Run {
        std::size_t first, end;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < order.size();) {
        const MeshDraw& a = *order[i];
        std::size_t j = i + 1;
        while (j < order.size() && order[j]->mesh == a.mesh && order[j]->shader == a.shader &&
               order[j]->texture == a.texture && order[j]->blood == a.blood && order[j]->mirrored == a.mirrored)
            ++j;
        runs.push_back({i, j});
        i = j;
    }
    // The first item of a run is its nearest, so it stands for the whole run. With A at 5 and 40
    // and B at 3, the order becomes B 3, A 5, A 40. Runs differ in state, so moving them whole
    // does not add calls.
    std::stable_sort(runs.begin(), runs.end(),
                     [&](const Run& a, const Run& b) { return order[a.first]->depth < order[b.first]->depth; });
    std::vector<MeshDraw*> nearFirst;
    nearFirst.reserve(order.size());
    for (const Run& r : runs) nearFirst.insert(nearFirst.end(), order.begin() + std::ptrdiff_t(r.first), order.begin() + std::ptrdiff_t(r.end));
    return drawRuns(nearFirst, f, triangles);
}

// Blending needs far to near across all items, so depth wins over grouping: A at 30, B at 20 and A
// at 10 take three calls. Items of equal depth keep the order they were added in.
int MeshBatcher::drawTransparent(const FrameSetup& f, int& triangles) {
    std::vector<MeshDraw*> order;
    for (MeshDraw& d : items)
        if (d.transparent && d.mesh) order.push_back(&d);
    if (order.empty()) return 0;
    std::stable_sort(order.begin(), order.end(), [](const MeshDraw* a, const MeshDraw* b) { return a->depth > b->depth; });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // See-through items write no depth, so they cannot cut away one another. Writes are turned on
    // again afterwards because a depth clear also obeys this mask.
    glDepthMask(GL_FALSE);
    int calls = drawRuns(order, f, triangles);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    return calls;
}

}  // namespace dr::sdl
