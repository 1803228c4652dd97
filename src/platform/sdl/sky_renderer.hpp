#pragma once
// The sky: a gradient from the horizon up to the zenith, the sun's disc and glow by day,
// the moon and a few stars by night. Drawn after the opaque world, at the far plane, so
// only the pixels nothing else covered pay for it.
#include "platform/sdl/frame_setup.hpp"
#include "platform/sdl/gl_util.hpp"

#include <memory>
#include <string>

namespace dr::sdl {

class SkyRenderer {
public:
    SkyRenderer();
    ~SkyRenderer();
    bool init(std::string* error);
    void draw(const FrameSetup& f);

private:
    std::unique_ptr<gl::Program> program;
    GLuint vao = 0;
};

}  // namespace dr::sdl
