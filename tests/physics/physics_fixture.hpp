#pragma once
// Small helpers for the physics tests: ground pieces, a contact recorder, and ticking.
#include "platform/engine.hpp"
#include "platform/physics.hpp"
#include "platform/terrain.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace drtest {

using dr::Vec3;

// Writes every contact hook it receives as "<hook> <other object's name>".
class ContactLog : public dr::Component {
public:
    std::vector<std::string> lines;
    std::function<void(const std::string&, dr::Collider&)> onEvent;  // optional reaction

    void onTriggerEnter(dr::Collider& c) override { add("trigger-enter", c); }
    void onTriggerStay(dr::Collider& c) override { add("trigger-stay", c); }
    void onTriggerExit(dr::Collider& c) override { add("trigger-exit", c); }
    void onCollisionEnter(const dr::Collision& c) override {
        lastCollision = c;
        add("enter", *c.collider);
    }
    void onCollisionStay(const dr::Collision& c) override {
        lastCollision = c;
        add("stay", *c.collider);
    }
    void onCollisionExit(const dr::Collision& c) override { add("exit", *c.collider); }

    int count(const std::string& line) const {
        int n = 0;
        for (auto& l : lines) n += l == line ? 1 : 0;
        return n;
    }
    // The log with consecutive repeats folded: "a, a, b" -> "a, b"; optionally only the
    // lines about one other object.
    std::vector<std::string> phases(const std::string& other = {}) const {
        std::vector<std::string> out;
        for (auto& l : lines) {
            if (!other.empty() && (l.size() < other.size() || l.compare(l.size() - other.size(), other.size(), other) != 0))
                continue;
            if (out.empty() || out.back() != l) out.push_back(l);
        }
        return out;
    }
    dr::Collision lastCollision;

private:
    void add(const std::string& hook, dr::Collider& c) {
        const std::string line = hook + " " + c.gameObject().name;
        lines.push_back(line);
        if (onEvent) onEvent(hook, c);
    }
};

// A static box collider (no body) of the given size centred at `center`.
inline dr::GameObject& staticBox(dr::Engine& e, const std::string& name, Vec3 center, Vec3 size,
                                 bool trigger = false) {
    return e.spawn(
        name,
        [&](dr::GameObject& o) {
            auto& b = o.addComponent<dr::BoxCollider>();
            b.size = size;
            b.isTrigger = trigger;
        },
        center);
}

// A terrain tile with its collider; `height` gives the world height above the base at
// tile-local (x, z), sampled at the grid points.
inline dr::GameObject& terrainTile(dr::Engine& e, const std::string& name, Vec3 corner, Vec3 size,
                                   const std::function<float(float, float)>& height = {}, int resolution = 257) {
    return e.spawn(
        name,
        [&](dr::GameObject& o) {
            o.tag = "Ground";
            auto& t = o.addComponent<dr::Terrain>();
            t.terrainData->setHeightmapResolution(resolution);
            t.terrainData->setSize(size);
            if (height) {
                std::vector<float> h(std::size_t(resolution) * std::size_t(resolution));
                for (int r = 0; r < resolution; ++r)
                    for (int c = 0; c < resolution; ++c) {
                        const float x = size.x * float(c) / float(resolution - 1);
                        const float z = size.z * float(r) / float(resolution - 1);
                        h[std::size_t(r) * std::size_t(resolution) + std::size_t(c)] = height(x, z) / size.y;
                    }
                t.terrainData->setHeights(0, 0, resolution, resolution, h);
            }
            o.addComponent<dr::TerrainCollider>();
        },
        corner);
}

// The roller's drum: a cylinder along z on a dynamic body.
struct DrumBuild {
    float mass = 100, radius = 1.5f, width = 3, drag = 0.2f, angularDrag = 0.05f;
};

inline dr::GameObject& drum(dr::Engine& e, Vec3 position, DrumBuild build = {}) {
    return e.spawn(
        "Drum",
        [&](dr::GameObject& o) {
            o.tag = "Player";
            auto& rb = o.addComponent<dr::Rigidbody>();
            rb.mass = build.mass;
            rb.drag = build.drag;
            rb.angularDrag = build.angularDrag;
            rb.constraints.freezeRotationX = true;
            rb.constraints.freezeRotationY = true;
            auto& c = o.addComponent<dr::CylinderCollider>();
            c.radius = build.radius;
            c.height = build.width;
            c.direction = 2;
        },
        position);
}

inline dr::GameObject& ball(dr::Engine& e, const std::string& name, Vec3 position, float radius = 0.5f) {
    return e.spawn(
        name,
        [&](dr::GameObject& o) {
            o.addComponent<dr::Rigidbody>();
            o.addComponent<dr::SphereCollider>().radius = radius;
        },
        position);
}

// Runs physics steps one per frame (a frame of exactly one step).
inline void steps(dr::Engine& e, int n) { e.frames(n, dr::Time::kFixedDelta); }

}  // namespace drtest
