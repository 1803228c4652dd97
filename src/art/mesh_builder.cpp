/*
 * Turns shape calls into the vertex and index lists of one mesh. The solid shapes work out corners
 * in the local frame and hand them to tri, quad or polygon, or straight to vertex and triangle
 * where shading is smooth. Those last two read the top of the transform stack: vertex moves
 * positions and normals, triangle corrects the winding. A flat face gets its own vertices with one
 * normal and one faceColor, while smooth sides take the plain current colour. Colour, jitter, uv
 * scale and transform must therefore be set before the shape they should affect.
 */
#include "art/mesh_builder.hpp"

#include "art/noise.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dr::art {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTiny = 1e-6f;

// A vector no longer than kTiny has no usable direction, so it yields the fallback instead of a
// division by almost zero.
Vec3 safeNormalize(Vec3 v, Vec3 fallback = {0, 1, 0}) {
    float l = glm::length(v);
    return l > kTiny ? v / l : fallback;
}

// Two unit vectors e1, e2 across `axis` with e1 x e2 = axis.
void frameAround(Vec3 axis, Vec3& e1, Vec3& e2) {
    // axis must have unit length. The helper switches to x near the vertical because the cross
    // product of nearly parallel vectors vanishes: for axis (0, 1, 0), e1 is +z and e2 is +x.
    Vec3 helper = std::abs(axis.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    e1 = glm::normalize(glm::cross(helper, axis));
    e2 = glm::cross(axis, e1);
}

}  // namespace

Vec4 rgb(std::uint32_t hex) {
    return {float((hex >> 16) & 0xff) / 255.0f, float((hex >> 8) & 0xff) / 255.0f, float(hex & 0xff) / 255.0f, 1.0f};
}

Vec4 shade(Vec4 c, float factor) {
    return {std::clamp(c.x * factor, 0.0f, 1.0f), std::clamp(c.y * factor, 0.0f, 1.0f),
            std::clamp(c.z * factor, 0.0f, 1.0f), c.w};
}

Vec4 mix(Vec4 a, Vec4 b, float t) { return a + (b - a) * t; }

Mat4 translate(Vec3 t) { return glm::translate(Mat4(1), t); }
Mat4 rotateX(float degrees) { return glm::rotate(Mat4(1), glm::radians(degrees), Vec3{1, 0, 0}); }
Mat4 rotateY(float degrees) { return glm::rotate(Mat4(1), glm::radians(degrees), Vec3{0, 1, 0}); }
Mat4 rotateZ(float degrees) { return glm::rotate(Mat4(1), glm::radians(degrees), Vec3{0, 0, 1}); }
Mat4 scale(Vec3 s) { return glm::scale(Mat4(1), s); }

void fillBounds(Mesh& m) {
    if (m.vertices.empty()) {
        m.boundsMin = m.boundsMax = Vec3{0};
        return;
    }
    // The box starts inside out so that the first vertex sets both corners; with no vertices these
    // extremes would remain, hence the early return.
    Vec3 lo{std::numeric_limits<float>::max()}, hi{-std::numeric_limits<float>::max()};
    for (const Vertex& v : m.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    m.boundsMin = lo;
    m.boundsMax = hi;
}

MeshBuilder::MeshBuilder() { stack.push_back(Mat4(1)); }

// The new matrix goes on the right, so the latest push acts on points first: push(translate) then
// push(rotate) turns a part about its own origin before moving it.
void MeshBuilder::push(const Mat4& local) { stack.push_back(stack.back() * local); }

void MeshBuilder::pop() {
    // The identity from the constructor stays, which keeps stack.back() valid even after surplus
    // pops.
    if (stack.size() > 1) stack.pop_back();
}

// A negative determinant means the handedness flips: scale (-1, 1, 1) gives -1, while (-1, -1, 1)
// gives +1 and leaves the winding alone.
bool MeshBuilder::mirrored() const { return glm::determinant(glm::mat3(stack.back())) < 0; }

Vec4 MeshBuilder::faceColor() {
    if (jitter <= 0) return current;
    // The counter ties shades to the order of faces, so adding a face early changes the shades of
    // those after it. With jitter 0.1, a hash of 0.75 gives the factor 1.05.
    float h = hashFloat(int(faceCounter++), 17, 0x5eedu);
    return shade(current, 1.0f + jitter * (2.0f * h - 1.0f));
}

std::uint32_t MeshBuilder::vertex(Vec3 p, Vec3 n, Vec2 uv) { return vertex(p, n, uv, current); }

std::uint32_t MeshBuilder::vertex(Vec3 p, Vec3 n, Vec2 uv, Vec4 c) {
    const Mat4& m = stack.back();
    // The inverse transpose keeps normals perpendicular to their surface under uneven scaling,
    // where the plain matrix would tilt them.
    glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
    Vertex v;
    v.position = Vec3(m * Vec4(p, 1));
    v.normal = safeNormalize(normalMatrix * n);
    v.uv = uv * uvScale;
    v.color = c;
    vertices.push_back(v);
    return std::uint32_t(vertices.size() - 1);
}

void MeshBuilder::triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    // Mirroring turns counter-clockwise corners clockwise, so two are swapped back. This uses the
    // transform at the time of the call, so add triangles in the same frame as their vertices.
    if (mirrored()) std::swap(b, c);
    indices.insert(indices.end(), {a, b, c});
}

void MeshBuilder::tri(Vec3 a, Vec3 b, Vec3 c, Vec2 ua, Vec2 ub, Vec2 uc) {
    // The length of n is twice the area in local units. The test comes before faceColor, so a
    // dropped face uses up no jitter step.
    Vec3 n = glm::cross(b - a, c - a);
    if (glm::length(n) < kTiny) return;  // degenerate: nothing to see
    n = glm::normalize(n);
    Vec4 col = faceColor();
    std::uint32_t i = vertex(a, n, ua, col), j = vertex(b, n, ub, col), k = vertex(c, n, uc, col);
    triangle(i, j, k);
}

void MeshBuilder::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) { quad(a, b, c, d, {0, 0}, {1, 0}, {1, 1}, {0, 1}); }

void MeshBuilder::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 ua, Vec2 ub, Vec2 uc, Vec2 ud) {
    // Newell's normal stays right for slightly non-planar quads.
    Vec3 n = glm::cross(c - a, d - b);
    if (glm::length(n) < kTiny) return;
    n = glm::normalize(n);
    Vec4 col = faceColor();
    std::uint32_t i = vertex(a, n, ua, col), j = vertex(b, n, ub, col), k = vertex(c, n, uc, col),
                  l = vertex(d, n, ud, col);
    triangle(i, j, k);
    triangle(i, k, l);
}

void MeshBuilder::polygon(const std::vector<Vec3>& ccw) {
    if (ccw.size() < 3) return;
    Vec3 n{0};
    // Summing the corner cross products round the closed loop gives twice the area along the
    // normal, wherever the polygon lies, so corners in a straight line do no harm.
    for (std::size_t i = 0; i < ccw.size(); ++i) n += glm::cross(ccw[i], ccw[(i + 1) % ccw.size()]);
    if (glm::length(n) < kTiny) return;
    n = glm::normalize(n);
    Vec3 e1, e2;
    frameAround(n, e1, e2);
    Vec4 col = faceColor();
    std::vector<std::uint32_t> ids;
    // Uvs are local distances along e1 and e2, so a texture keeps its density on polygons of
    // different sizes instead of stretching from 0 to 1.
    for (const Vec3& p : ccw) ids.push_back(vertex(p, n, Vec2{glm::dot(p, e1), glm::dot(p, e2)}, col));
    for (std::size_t i = 1; i + 1 < ids.size(); ++i) triangle(ids[0], ids[i], ids[i + 1]);
}

void MeshBuilder::box(Vec3 center, Vec3 size) {
    Vec3 h = size * 0.5f;
    taperedBox(center - Vec3{0, h.y, 0}, size.y, {h.x, h.z}, {h.x, h.z});
}

void MeshBuilder::taperedBox(Vec3 base, float height, Vec2 bottomHalf, Vec2 topHalf, Vec2 topShift, bool bottom) {
    auto corner = [&](int ix, int iy, int iz) {
        Vec2 half = iy ? topHalf : bottomHalf;
        Vec3 p = base + Vec3{(ix ? half.x : -half.x), iy ? height : 0.0f, (iz ? half.y : -half.y)};
        if (iy) p += Vec3{topShift.x, 0, topShift.y};
        return p;
    };
    // Corners named by (x, y, z) sign bits; each face listed counter-clockwise from outside.
    Vec3 c000 = corner(0, 0, 0), c100 = corner(1, 0, 0), c010 = corner(0, 1, 0), c110 = corner(1, 1, 0);
    Vec3 c001 = corner(0, 0, 1), c101 = corner(1, 0, 1), c011 = corner(0, 1, 1), c111 = corner(1, 1, 1);
    quad(c001, c101, c111, c011);  // +z
    quad(c100, c000, c010, c110);  // -z
    quad(c101, c100, c110, c111);  // +x
    quad(c000, c001, c011, c010);  // -x
    quad(c011, c111, c110, c010);  // +y
    if (bottom) quad(c000, c100, c101, c001);  // -y
}

void MeshBuilder::cylinder(Vec3 a, Vec3 b, float ra, float rb, int sides, bool smooth, bool caps) {
    Vec3 axisVec = b - a;
    float len = glm::length(axisVec);
    if (len < kTiny || sides < 3) return;
    Vec3 axis = axisVec / len, e1, e2;
    frameAround(axis, e1, e2);
    auto radial = [&](int i) {
        float t = 2 * kPi * float(i) / float(sides);
        return e1 * std::cos(t) + e2 * std::sin(t);
    };
    for (int i = 0; i < sides; ++i) {
        Vec3 r0 = radial(i), r1 = radial(i + 1);
        Vec3 a0 = a + r0 * ra, a1 = a + r1 * ra, b0 = b + r0 * rb, b1 = b + r1 * rb;
        float u0 = float(i) / float(sides), u1 = float(i + 1) / float(sides);
        if (smooth) {
            // The difference in radii tilts the normal towards the thinner end: radii 1 and 0 over
            // length 1 give r0 + axis, a tilt of 45 degrees.
            Vec3 n0 = safeNormalize(r0 * len + axis * (ra - rb)), n1 = safeNormalize(r1 * len + axis * (ra - rb));
            std::uint32_t ia0 = vertex(a0, n0, {u0, 0}), ia1 = vertex(a1, n1, {u1, 0});
            std::uint32_t ib1 = vertex(b1, n1, {u1, 1}), ib0 = vertex(b0, n0, {u0, 1});
            // An end of zero radius folds one of the two triangles into a line, so only the other
            // is added.
            if (ra > kTiny && rb > kTiny) {
                triangle(ia0, ia1, ib1);
                triangle(ia0, ib1, ib0);
            } else if (rb <= kTiny) {
                triangle(ia0, ia1, ib1);
            } else {
                triangle(ia0, ib1, ib0);
            }
        } else if (rb <= kTiny) {
            tri(a0, a1, b0, {u0, 0}, {u1, 0}, {u0, 1});
        } else if (ra <= kTiny) {
            tri(a0, b1, b0, {u0, 0}, {u1, 1}, {u0, 1});
        } else {
            quad(a0, a1, b1, b0, {u0, 0}, {u1, 0}, {u1, 1}, {u0, 1});
        }
    }
    if (!caps) return;
    std::vector<Vec3> top, bottom;
    for (int i = 0; i < sides; ++i) {
        top.push_back(b + radial(i) * rb);
        // Running the angles backwards makes this cap counter-clockwise seen from beyond a, so its
        // normal points away from the tube.
        bottom.push_back(a + radial(sides - i) * ra);
    }
    if (rb > kTiny) polygon(top);
    if (ra > kTiny) polygon(bottom);
}

void MeshBuilder::cone(Vec3 base, Vec3 tip, float radius, int sides, bool smooth) {
    cylinder(base, tip, radius, 0.0f, sides, smooth, true);
}

void MeshBuilder::lathe(const std::vector<Vec2>& profile, int sides, bool smoothAround,
                        const std::vector<Vec2>* profileNormals, float uRepeat, float startAngle) {
    if (profile.size() < 2 || sides < 3) return;
    float total = 0;
    // v follows distance along the profile, not the point number: segments of length 1 and 3 put
    // the middle point at v = 0.25.
    std::vector<float> along{0};
    for (std::size_t j = 1; j < profile.size(); ++j) along.push_back(total += glm::length(profile[j] - profile[j - 1]));
    if (total < kTiny) return;
    // The minus makes rising theta turn counter-clockwise seen from above. Faces then look
    // outwards for a profile listed from bottom to top, and inwards for one listed downwards.
    auto at = [&](Vec2 rh, float theta) { return Vec3{rh.x * std::cos(theta), rh.y, -rh.x * std::sin(theta)}; };
    auto dirOf = [&](Vec2 n, float theta) { return Vec3{n.x * std::cos(theta), n.y, -n.x * std::sin(theta)}; };
    // With 4 sides, a start of 45 degrees turns the diamond into a square whose sides face along x
    // and z.
    float start = glm::radians(startAngle);
    for (std::size_t j = 0; j + 1 < profile.size(); ++j) {
        Vec2 p0 = profile[j], p1 = profile[j + 1];
        Vec2 d = p1 - p0;
        if (glm::length(d) < kTiny) continue;
        // A quarter turn of the profile direction: rising (0, 1) gives outward (1, 0), and closing
        // in (-1, 0) gives upward (0, 1).
        Vec2 bandN = glm::normalize(Vec2{d.y, -d.x});
        Vec2 n0 = profileNormals ? (*profileNormals)[j] : bandN, n1 = profileNormals ? (*profileNormals)[j + 1] : bandN;
        float v0 = along[j] / total, v1 = along[j + 1] / total;
        for (int i = 0; i < sides; ++i) {
            float t0 = start + 2 * kPi * float(i) / float(sides), t1 = start + 2 * kPi * float(i + 1) / float(sides);
            float u0 = uRepeat * float(i) / float(sides), u1 = uRepeat * float(i + 1) / float(sides);
            Vec3 a = at(p0, t0), b = at(p0, t1), c = at(p1, t1), e = at(p1, t0);
            // Faceted bands take the normal of each face, so profileNormals has no effect on them.
            if (!smoothAround) {
                if (p1.x <= kTiny) tri(a, b, c, {u0, v0}, {u1, v0}, {u1, v1});
                else if (p0.x <= kTiny) tri(a, c, e, {u0, v0}, {u1, v1}, {u0, v1});
                else quad(a, b, c, e, {u0, v0}, {u1, v0}, {u1, v1}, {u0, v1});
                continue;
            }
            std::uint32_t ia = vertex(a, dirOf(n0, t0), {u0, v0}), ib = vertex(b, dirOf(n0, t1), {u1, v0});
            std::uint32_t ic = vertex(c, dirOf(n1, t1), {u1, v1}), ie = vertex(e, dirOf(n1, t0), {u0, v1});
            if (p0.x > kTiny) triangle(ia, ib, ic);
            if (p1.x > kTiny) triangle(ia, ic, ie);
        }
    }
}

void MeshBuilder::sphere(Vec3 center, float radius, int sides, int rings, bool smooth) {
    std::vector<Vec2> profile, normals;
    for (int k = 0; k <= rings; ++k) {
        float phi = kPi * float(k) / float(rings);
        Vec2 n{std::sin(phi), -std::cos(phi)};
        // The sine of kPi is not exactly zero in float, so both poles are forced onto the axis.
        if (k == 0 || k == rings) n.x = 0;
        profile.push_back(n * radius);
        normals.push_back(glm::normalize(Vec2{std::sin(phi), -std::cos(phi)}));
    }
    push(translate(center));
    lathe(profile, sides, smooth, smooth ? &normals : nullptr);
    pop();
}

void MeshBuilder::blob(Vec3 center, Vec3 radii, int sides, int rings, float roughness, std::uint32_t seed) {
    if (sides < 3 || rings < 2) return;
    auto point = [&](int ring, int side) {
        // The last column ends on side 0 and so reuses its bumps, which closes the surface.
        side = wrapIndex(side, sides);
        if (ring == 0 || ring == rings) side = 0;  // poles are single points
        float phi = kPi * float(ring) / float(rings), theta = 2 * kPi * float(side) / float(sides);
        float bump = 1.0f + roughness * (2.0f * hashFloat(ring, side, seed) - 1.0f);
        Vec3 dir{std::sin(phi) * std::cos(theta), -std::cos(phi), -std::sin(phi) * std::sin(theta)};
        return center + dir * radii * bump;
    };
    for (int k = 0; k < rings; ++k)
        for (int i = 0; i < sides; ++i) {
            Vec3 a = point(k, i), b = point(k, i + 1), c = point(k + 1, i + 1), d = point(k + 1, i);
            float u0 = float(i) / float(sides), u1 = float(i + 1) / float(sides);
            float v0 = float(k) / float(rings), v1 = float(k + 1) / float(rings);
            // At a pole two corners coincide, so one triangle is enough. Elsewhere the bumps bend
            // the four corners out of plane, so each half gets its own normal and shade.
            if (k == 0) tri(a, c, d, {u0, v0}, {u1, v1}, {u0, v1});
            else if (k == rings - 1) tri(a, b, c, {u0, v0}, {u1, v0}, {u1, v1});
            else {
                tri(a, b, c, {u0, v0}, {u1, v0}, {u1, v1});
                tri(a, c, d, {u0, v0}, {u1, v1}, {u0, v1});
            }
        }
}

void MeshBuilder::extrude(const std::vector<Vec2>& outline, float thickness) {
    if (outline.size() < 3) return;
    float h = thickness * 0.5f;
    // The mean of the corners is the hub of both face fans, so every edge must be visible from it.
    // Corners run counter-clockwise seen from +z, or the faces turn inwards.
    Vec2 c{0};
    for (Vec2 p : outline) c += p;
    c /= float(outline.size());
    Vec2 lo = outline[0], hi = outline[0];
    for (Vec2 p : outline) lo = glm::min(lo, p), hi = glm::max(hi, p);
    // The lower limit avoids a division by zero when the outline has no extent along an axis.
    Vec2 span = glm::max(hi - lo, Vec2{kTiny});
    auto uvOf = [&](Vec2 p) { return (p - lo) / span; };
    std::size_t n = outline.size();
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 p = outline[i], q = outline[(i + 1) % n];
        tri(Vec3{c, h}, Vec3{p, h}, Vec3{q, h}, uvOf(c), uvOf(p), uvOf(q));
        tri(Vec3{c, -h}, Vec3{q, -h}, Vec3{p, -h}, uvOf(c), uvOf(q), uvOf(p));
        float u0 = float(i) / float(n), u1 = float(i + 1) / float(n);
        quad(Vec3{p, h}, Vec3{p, -h}, Vec3{q, -h}, Vec3{q, h}, {u0, 1}, {u0, 0}, {u1, 0}, {u1, 1});
    }
}

void MeshBuilder::append(const Mesh& mesh) {
    const Mesh& m = mesh.shape();
    std::uint32_t base = std::uint32_t(vertices.size());
    // vertex multiplies by uvScale, so dividing first keeps the source uvs; neither component may
    // be zero. The mesh also keeps its own colours.
    for (const Vertex& v : m.vertices) vertex(v.position, v.normal, v.uv / uvScale, v.color);
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3)
        triangle(base + m.indices[i], base + m.indices[i + 1], base + m.indices[i + 2]);
}

std::shared_ptr<Mesh> MeshBuilder::build(const std::string& name) const {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    // The lists are copied, so the builder can go on growing and build again without changing
    // meshes it returned before.
    m->vertices = vertices;
    m->indices = indices;
    fillBounds(*m);
    return m;
}

}  // namespace dr::art
