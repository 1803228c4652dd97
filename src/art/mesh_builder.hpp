#pragma once
// Builds low-poly meshes piece by piece: flat-shaded faces, boxes, tubes, lathes and blobs,
// placed through a stack of local transforms, with a current vertex colour.
// Front faces are counter-clockwise seen from outside; the builder keeps them so under
// mirroring transforms.
#include "platform/render.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dr::art {

// 0xRRGGBB to a colour with alpha 1.
Vec4 rgb(std::uint32_t hex);
Vec4 shade(Vec4 c, float factor);  // scales rgb, keeps alpha
Vec4 mix(Vec4 a, Vec4 b, float t);

class MeshBuilder {
public:
    MeshBuilder();

    // Current colour of new vertices.
    void setColor(Vec4 c) { current = c; }
    Vec4 color() const { return current; }
    // Each flat face gets its colour scaled by a random factor in [1 - j, 1 + j]: the faceted
    // look without a texture.
    void setFaceJitter(float j) { jitter = j; }
    // Multiplies new uvs (cheap control over how often a texture repeats on a part).
    void setUvScale(Vec2 s) { uvScale = s; }

    // Local frames: push multiplies onto the current transform.
    void push(const Mat4& local);
    void pop();
    const Mat4& transform() const { return stack.back(); }

    // Raw access, in the current local frame.
    std::uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv);
    std::uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv, Vec4 c);
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);

    // Flat faces; corners counter-clockwise seen from the front.
    void tri(Vec3 a, Vec3 b, Vec3 c, Vec2 ua = {0, 0}, Vec2 ub = {1, 0}, Vec2 uc = {0, 1});
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d);  // uvs (0,0) (1,0) (1,1) (0,1)
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 ua, Vec2 ub, Vec2 uc, Vec2 ud);
    void polygon(const std::vector<Vec3>& ccw);  // convex, fan from the first corner

    // Axis-aligned box (in the local frame) from its centre and full size.
    void box(Vec3 center, Vec3 size);
    // A box with a different footprint at bottom and top (tapered limbs, plinths):
    // bottom face centred at `base`, rectangles given as half sizes in x and z,
    // the top shifted by `topShift` in x/z. Without `bottom` the face resting on a surface
    // (never seen) is left out.
    void taperedBox(Vec3 base, float height, Vec2 bottomHalf, Vec2 topHalf, Vec2 topShift = {0, 0}, bool bottom = true);
    // Closed tube from a to b (radii ra, rb), `sides` around; smooth or faceted sides.
    void cylinder(Vec3 a, Vec3 b, float ra, float rb, int sides, bool smooth = true, bool caps = true);
    void cone(Vec3 base, Vec3 tip, float radius, int sides, bool smooth = false);
    // Revolves a profile of (radius, height) points about the local +y axis. Each profile
    // segment is its own band (hard edges between bands). With `smoothAround` the band is
    // smooth around the axis; `profileNormals` (same length as profile, (radial, up))
    // makes it smooth along the profile too (spheres, domes).
    void lathe(const std::vector<Vec2>& profile, int sides, bool smoothAround = true,
               const std::vector<Vec2>* profileNormals = nullptr, float uRepeat = 1, float startAngle = 0);
    void sphere(Vec3 center, float radius, int sides, int rings, bool smooth = true);
    // A lumpy, faceted body (rocks, bushes, gore): a low sphere with each vertex pushed
    // in or out by up to `roughness` of its radius.
    void blob(Vec3 center, Vec3 radii, int sides, int rings, float roughness, std::uint32_t seed);
    // A flat plate extruded along local z, from a convex or star-shaped outline in xy
    // around its own centroid; thickness centred on z = 0.
    void extrude(const std::vector<Vec2>& outline, float thickness);

    // Copies another mesh in through the current transform.
    void append(const Mesh& m);

    std::size_t triangleCount() const { return indices.size() / 3; }
    std::shared_ptr<Mesh> build(const std::string& name) const;

private:
    Vec4 faceColor();
    bool mirrored() const;

    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<Mat4> stack;
    Vec4 current{1};
    float jitter = 0;
    Vec2 uvScale{1};
    std::uint32_t faceCounter = 0;
};

// Rotations and placements for push().
Mat4 translate(Vec3 t);
Mat4 rotateX(float degrees);
Mat4 rotateY(float degrees);
Mat4 rotateZ(float degrees);
Mat4 scale(Vec3 s);

// Bounds of a finished mesh (the builder fills them in too).
void fillBounds(Mesh& m);

}  // namespace dr::art
