#pragma once
// OpenGL access for the window backend: the 3.3 core profile, with prototypes taken
// straight from libGL (Mesa and the desktop drivers export every core entry point).
// Shaders are `#version 330 core` kept to the GLES 3.0 subset (no precision-dependent
// code, no desktop-only built-ins), so a GLES or browser build only swaps the header line.
#ifdef __EMSCRIPTEN__
// The browser: WebGL 2, which is OpenGL ES 3.0.
#include <GLES3/gl3.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#endif

#include <cstddef>
#include <string>
#include <unordered_map>

namespace dr::sdl::gl {

// A linked vertex + fragment program with a cache of uniform locations.
class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Compiles and links; on failure writes the driver's log to `error` and returns false.
    bool build(const char* vertexSource, const char* fragmentSource, std::string* error = nullptr);
    void use() const { glUseProgram(id); }
    GLint uniform(const char* name);
    GLuint handle() const { return id; }
    bool valid() const { return id != 0; }

private:
    GLuint id = 0;
    std::unordered_map<std::string, GLint> locations;
};

// Prepends the version line every shader of the game shares.
std::string shaderSource(const char* body);

// A buffer that grows to the largest upload it has seen and is re-filled each frame.
class StreamBuffer {
public:
    ~StreamBuffer();
    StreamBuffer() = default;
    StreamBuffer(const StreamBuffer&) = delete;
    StreamBuffer& operator=(const StreamBuffer&) = delete;
    // Binds to GL_ARRAY_BUFFER and uploads `bytes`.
    void upload(const void* data, std::size_t bytes);
    GLuint handle() const { return id; }

private:
    GLuint id = 0;
    std::size_t capacity = 0;
};

// Makes a vertex array holding the unit quad (-1..1, as a strip of 4 corners) in
// attribute 0, for camera-facing sprites, discs and shadows. Leaves it bound.
void makeUnitQuad(GLuint& vao, GLuint& vbo);

// Writes GL errors raised since the last call to stderr, naming `where`. Returns true when none.
bool checkErrors(const char* where);

}  // namespace dr::sdl::gl
