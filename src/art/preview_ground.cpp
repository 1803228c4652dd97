/*
 * Builds the ground as one grid of shared vertices: a height function shapes it, the distance from
 * the middle picks colours, then triangles, normals and bounds follow.
 */
#include "art/preview_ground.hpp"

#include <algorithm>
#include <cmath>

namespace dr::art {

std::shared_ptr<Mesh> previewGround(Vec4 grass, Vec4 road, Vec4 line) {
    auto m = std::make_shared<Mesh>();
    m->name = "previewGround";
    const int nx = 48, nz = 24;
    const float width = 90;
    auto heightAt = [&](float x, float z) {
        float side = std::max(0.0f, std::fabs(z) - 8.0f);
        float k = 2 * 3.14159265f / kPreviewStripLength;
        // The factors 3 and 7 are whole, so both waves close after kPreviewStripLength. The
        // bracket stays within 0 to 3, so hills never dip below the road.
        return side * 0.12f * (1.5f + std::sin(x * k * 3 + z * 0.2f) + 0.5f * std::sin(x * k * 7 - z * 0.13f));
    };
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i <= nx; ++i) {
            // x runs from -120 to 360, two full repeats in steps of 10.
            float x = float(i) / nx * kPreviewStripLength * 2 - kPreviewStripLength * 0.5f;
            float z = (float(j) / nz - 0.5f) * width;
            Vertex v;
            v.position = Vec3{x, heightAt(x, z), z};
            float az = std::fabs(z);
            v.color = az < 7.0f ? road : grass;
            if (std::fabs(az - 2.25f) < 0.5f) v.color = line;
            v.uv = Vec2{x, z} * 0.1f;
            m->vertices.push_back(v);
        }
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            std::uint32_t a = std::uint32_t(j * (nx + 1) + i), b = a + 1, d = a + std::uint32_t(nx + 1), c = d + 1;
            // Going +z before +x makes the faces look up.
            m->indices.insert(m->indices.end(), {a, d, c, a, c, b});
        }
    m->computeNormals();
    m->computeBounds();
    return m;
}

}  // namespace dr::art
