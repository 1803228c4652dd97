/*
 * Wraps the GL objects the renderers share: shader programs, a unit quad and a buffer refilled for
 * streaming. Program and StreamBuffer own their GL names and delete them in their destructors, so
 * the context must still be current then. Shader bodies go through shaderSource() before
 * Program::build(), which compiles, links and only then replaces the program held so far.
 */
#include "platform/sdl/gl_util.hpp"

#include <cstdio>
#include <vector>

namespace dr::sdl::gl {

namespace {

// Returns 0 on failure with the shader already deleted, so the caller has nothing to free.
GLuint compile(GLenum kind, const char* source, std::string* error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint n = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &n);
        // At least one zeroed byte, so the text is a valid string even when the driver has no log.
        std::vector<char> text(std::size_t(n > 1 ? n : 1), '\0');
        glGetShaderInfoLog(s, n, nullptr, text.data());
        if (error) *error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + text.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

Program::~Program() {
    if (id) glDeleteProgram(id);
}

// A failed build leaves the previous program and its cached locations untouched.
bool Program::build(const char* vertexSource, const char* fragmentSource, std::string* error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs) return false;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here; GL frees them along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint n = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &n);
        std::vector<char> text(std::size_t(n > 1 ? n : 1), '\0');
        glGetProgramInfoLog(p, n, nullptr, text.data());
        if (error) *error = std::string("link: ") + text.data();
        glDeleteProgram(p);
        return false;
    }
    if (id) glDeleteProgram(id);
    id = p;
    // Locations belong to one linked program, so those of the old one must not outlive it.
    locations.clear();
    return true;
}

// Also caches -1 for names the program lacks, so GL is asked about each name only once per build.
GLint Program::uniform(const char* name) {
    auto it = locations.find(name);
    if (it != locations.end()) return it->second;
    GLint loc = glGetUniformLocation(id, name);
    locations.emplace(name, loc);
    return loc;
}

#ifdef __EMSCRIPTEN__
// ES fragment shaders have no default float precision; high precision keeps the far road
// and the fog as smooth as on the desktop.
std::string shaderSource(const char* body) {
    return std::string("#version 300 es\nprecision highp float;\nprecision highp int;\n") + body;
}
#else
// The version directive has to come before the rest of the shader, so bodies must not carry their
// own.
std::string shaderSource(const char* body) { return std::string("#version 330 core\n") + body; }
#endif

void makeUnitQuad(GLuint& vao, GLuint& vbo) {
    // Bottom left, bottom right, top left, top right: the order a triangle strip needs to cover
    // the square.
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
}

StreamBuffer::~StreamBuffer() {
    if (id) glDeleteBuffers(1, &id);
}

// The store never shrinks. An upload of 1000 bytes that outgrows it sets 1500, so a later one of
// 1400 fits without growing it again.
void StreamBuffer::upload(const void* data, std::size_t bytes) {
    if (!id) glGenBuffers(1, &id);
    glBindBuffer(GL_ARRAY_BUFFER, id);
    if (bytes > capacity) capacity = bytes + bytes / 2;
    // A fresh store each time (orphaning) keeps the driver from waiting on the draws that
    // still read the old one.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data);
}

bool checkErrors(const char* where) {
    bool clean = true;
    // GL can hold several error flags and returns one per call, so the loop runs until none is
    // left.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        std::fprintf(stderr, "GL error 0x%04x at %s\n", unsigned(e), where);
        clean = false;
    }
    return clean;
}

}  // namespace dr::sdl::gl
