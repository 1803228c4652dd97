#pragma once
// Soft dark discs on the ground under the things that ask for one (the drum, zombies,
// crates): the cheap shadow that tells a player where a thing stands and how high it flies.
#include "platform/sdl/frame_setup.hpp"
#include "platform/sdl/gl_util.hpp"

#include <memory>
#include <string>
#include <vector>

namespace dr::sdl {

struct BlobShadow {
    Vec3 center{0};  // on the ground
    Vec3 normal{0, 1, 0};
    float radius = 1;
    float strength = 1;  // 0..1, fading with height above the ground
};

class BlobShadowRenderer {
public:
    BlobShadowRenderer();
    ~BlobShadowRenderer();
    bool init(std::string* error);
    int draw(const std::vector<BlobShadow>& shadows, const FrameSetup& f);

private:
    std::unique_ptr<gl::Program> program;
    GLuint vao = 0, quad = 0;
    gl::StreamBuffer instances;
    std::vector<float> data;
};

}  // namespace dr::sdl
