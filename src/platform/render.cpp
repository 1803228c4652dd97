/*
 * Builds shapes and pixels on first demand and holds the camera arithmetic between world space and
 * screen pixels. Lazy data is guarded for threads that share it: a mesh is filled once under a
 * once-flag, while a texture can be filled, released and filled again under its mutex. The camera
 * methods all start from the transform's right, up and forward axes. Drawing, projecting a point
 * and casting a ray share one vertical field of view, so they agree on narrow screens too.
 */
#include "platform/render.hpp"

#include "platform/engine.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace dr {

Mesh::Mesh(std::string name, std::function<std::shared_ptr<Mesh>()> make)
    : name(std::move(name)), making(std::make_unique<Making>()) {
    making->make = std::move(make);
}

const Mesh& Mesh::shape() const {
    if (!making) return *this;
    std::call_once(making->once, [this] {
        // If the maker throws, call_once stays unspent and the next caller tries again. A maker
        // that is absent or returns null leaves an empty shape that still counts as made.
        std::shared_ptr<Mesh> made = making->make ? making->make() : nullptr;
        // Dropping the maker before use_count is read also drops the references it captured, so a
        // mesh kept only by the maker can be moved from.
        making->make = nullptr;
        // The shape is the mesh's value, made late: this mesh is never a const object.
        Mesh& self = const_cast<Mesh&>(*this);
        if (made) {
            const Mesh& from = made->shape();
            // The arrays are moved only when nobody else holds the made mesh; a shared one must
            // keep its own, so it is copied.
            const bool alone = made.use_count() == 1;
            self.vertices = alone ? std::move(made->vertices) : from.vertices;
            self.indices = alone ? std::move(made->indices) : from.indices;
            self.boundsMin = from.boundsMin;
            self.boundsMax = from.boundsMax;
        }
        // The release store pairs with the acquire load in shapeMade(): a thread that sees true
        // there also sees the finished arrays and bounds.
        making->done.store(true, std::memory_order_release);
    });
    return *this;
}

bool Mesh::shapeMade() const { return !making || making->done.load(std::memory_order_acquire); }

void Mesh::computeBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = Vec3{0};
        return;
    }
    boundsMin = boundsMax = vertices[0].position;
    for (auto& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}

void Mesh::computeNormals() {
    for (auto& v : vertices) v.normal = Vec3{0};
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        Vertex& a = vertices[indices[i]];
        Vertex& b = vertices[indices[i + 1]];
        Vertex& c = vertices[indices[i + 2]];
        // The cross product is left unnormalised: its length is twice the triangle's area, so
        // larger triangles weigh more in a shared vertex's normal.
        Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        a.normal += n;
        b.normal += n;
        c.normal += n;
    }
    for (auto& v : vertices) {
        float l = glm::length(v.normal);
        // A vertex used by no triangle, or only by degenerate ones, has a sum near zero; it gets
        // straight up instead of a division by zero.
        v.normal = l > 1e-12f ? v.normal / l : Vec3{0, 1, 0};
    }
}

const std::vector<std::uint8_t>& Texture::pixels() const {
    // Textures are shared by engines side by side: the first reader makes the pixels.
    std::lock_guard<std::mutex> lock(making);
    if (!made) {
        // Starts as opaque white, which is what a texture without a maker shows.
        data.assign(std::size_t(width) * std::size_t(height) * 4, 255);
        if (maker) maker(data);
        made = true;
    }
    return data;
}

void Texture::releasePixels() const {
    std::lock_guard<std::mutex> lock(making);
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(data);
    made = false;
}

bool Texture::hasPixels() const {
    std::lock_guard<std::mutex> lock(making);
    return made;
}

std::shared_ptr<Texture> Material::getTexture(const std::string& slot) const {
    auto it = textures.find(slot);
    return it == textures.end() ? nullptr : it->second;
}

Vec2 Material::getTextureOffset(const std::string& slot) const {
    auto it = offsets.find(slot);
    return it == offsets.end() ? Vec2{0} : it->second;
}

// The scene's world is left-handed like the editor's: with the camera looking along its
// +z, world +x of the camera's frame is on the right of the screen. The view matrix maps
// (right, up, forward) to eye (x, y, -z); mesh front faces therefore arrive clockwise.
Mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    Quat q = t.rotation();
    Vec3 r = q * Vec3{1, 0, 0}, u = q * Vec3{0, 1, 0}, f = q * Vec3{0, 0, 1};
    Vec3 e = t.position();
    // glm indexes column first, so v[3] is the translation. With the camera at (0, 0, -10) looking
    // along +z, v[3][2] is -10 and the world origin lands at eye z -10, in front of the camera.
    Mat4 v(1.0f);
    v[0][0] = r.x; v[1][0] = r.y; v[2][0] = r.z;
    v[0][1] = u.x; v[1][1] = u.y; v[2][1] = u.z;
    v[0][2] = -f.x; v[1][2] = -f.y; v[2][2] = -f.z;
    v[3][0] = -glm::dot(r, e);
    v[3][1] = -glm::dot(u, e);
    v[3][2] = glm::dot(f, e);
    return v;
}

float Camera::verticalFieldOfView(float aspect) const {
    if (!(keepWidthBelowAspect > 0) || !(aspect > 0) || aspect >= keepWidthBelowAspect) return fieldOfView;
    // Width in view goes with tan(half angle) * aspect, so the tangent grows as the aspect
    // shrinks. For 60 degrees, a kept shape of 1 and an aspect of 0.5, 0.577 becomes 1.155, about
    // 98 degrees. Past the 150 degree cap the width does shrink.
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f) * keepWidthBelowAspect / aspect;
    return std::min(glm::degrees(2 * std::atan(tanHalf)), 150.0f);
}

Mat4 Camera::projectionMatrix(float aspect) const {
    return glm::perspective(glm::radians(verticalFieldOfView(aspect)), aspect, nearClip, farClip);
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    const Input& in = engine().input;
    float w = float(in.screenWidth()), h = float(in.screenHeight());
    Vec4 clip = projectionMatrix(w / h) * viewMatrix() * Vec4(world, 1.0f);
    Vec3 f = transform().rotation() * Vec3{0, 0, 1};
    float depth = glm::dot(world - transform().position(), f);
    // A point in the plane through the camera has no projection, so x and y are 0. Behind the
    // camera depth is negative and x and y come out mirrored; callers must check z first.
    if (std::fabs(clip.w) < 1e-9f) return {0, 0, depth};
    Vec3 ndc = Vec3(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * w, (ndc.y * 0.5f + 0.5f) * h, depth};
}

Camera::Ray Camera::screenPointToRay(Vec2 pixel) const {
    const Input& in = engine().input;
    float w = float(in.screenWidth()), h = float(in.screenHeight());
    // Maps pixels to -1..1, the reverse of worldToScreenPoint: on an 800 by 600 screen, pixel
    // (400, 300) gives 0, 0 and the ray runs straight along forward.
    float nx = pixel.x / w * 2 - 1, ny = pixel.y / h * 2 - 1;
    float tanHalf = std::tan(glm::radians(verticalFieldOfView(w / h)) * 0.5f);
    Quat q = transform().rotation();
    Vec3 r = q * Vec3{1, 0, 0}, u = q * Vec3{0, 1, 0}, f = q * Vec3{0, 0, 1};
    Vec3 dir = glm::normalize(f + r * (nx * tanHalf * (w / h)) + u * (ny * tanHalf));
    return {transform().position(), dir};
}

}  // namespace dr
