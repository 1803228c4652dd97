#pragma once
// Draws the frame's meshes: items that share a mesh, textures and shader variant become one
// instanced draw, so a tile's crates, coins and zombie parts cost a few calls, not hundreds.
#include "platform/sdl/frame_setup.hpp"
#include "platform/sdl/gpu_cache.hpp"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace dr::sdl {

// Shader variant bits.
enum MeshShaderFlags : unsigned {
    kShadeTexture = 1,      // albedo × texture (uv × tiling + offset)
    kShadeVertexColor = 2,  // albedo × vertex colour
    kShadeBlood = 4,        // blood overlay blended by its alpha (mesh uvs)
    kShadeUnlit = 8,        // no light: sky, flames, glowing signs
    kShadeVariants = 16,
};

struct MeshDraw {
    GpuMesh* mesh = nullptr;
    unsigned shader = 0;
    GLuint texture = 0;
    GLuint blood = 0;
    bool transparent = false;
    bool mirrored = false;  // negative determinant: front faces flip
    Mat4 model{1};
    Vec4 color{1};
    Vec4 uvTransform{0, 0, 1, 1};  // offset xy, tiling zw
    float emission = 0;
    float fog = 1;  // share of the fog applied (0 for the sky dome)
    float depth = 0;  // distance along the view, for sorting see-through items
};

class MeshBatcher {
public:
    MeshBatcher();
    ~MeshBatcher();
    bool init(std::string* error);

    void clear() { items.clear(); }
    void add(const MeshDraw& d) { items.push_back(d); }
    std::size_t size() const { return items.size(); }

    // Opaque items, grouped; then see-through items back to front. Returns draw calls made.
    int drawOpaque(const FrameSetup& f, int& triangles);
    int drawTransparent(const FrameSetup& f, int& triangles);

private:
    gl::Program* program(unsigned variant);
    void bindInstances(std::size_t firstInstance);
    int drawRuns(std::vector<MeshDraw*>& order, const FrameSetup& f, int& triangles);

    std::vector<MeshDraw> items;
    std::vector<float> instanceData;
    gl::StreamBuffer instances;
    std::array<std::unique_ptr<gl::Program>, kShadeVariants> programs;
    std::array<bool, kShadeVariants> failed{};
    bool ready = false;  // the start-up variants are built
};

}  // namespace dr::sdl
