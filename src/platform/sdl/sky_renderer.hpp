#pragma once
// The sky: a dome around the camera shaded per vertex from the horizon up to the zenith
// (with the sun's glow), the sun's disc by day, the moon and the stars by night. Drawn
// after the opaque world, at the far plane, so only uncovered pixels pay for it, and with
// no per-pixel sky maths: on a software rasterizer a full-screen shader is a real cost.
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
    std::unique_ptr<gl::Program> dome, disc, stars;
    GLuint domeVao = 0, domeVbo = 0, domeIbo = 0, discVao = 0, discVbo = 0, starVao = 0, starVbo = 0;
    GLsizei domeIndices = 0, starCount = 0;
};

}  // namespace dr::sdl
