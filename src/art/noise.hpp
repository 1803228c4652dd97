#pragma once
// Deterministic hashing and noise for the procedural art. Everything is a pure function of
// its inputs, so a texture or a mesh comes out bit-identical on every run and machine.
#include <cmath>
#include <cstdint>

namespace dr::art {

inline std::uint32_t hash32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

inline std::uint32_t hash3(int a, int b, std::uint32_t seed) {
    return hash32(std::uint32_t(a) * 0x8da6b343u ^ hash32(std::uint32_t(b) * 0xd8163841u ^ hash32(seed + 0x9e3779b9u)));
}

// Uniform in [0, 1).
inline float hashFloat(int a, int b, std::uint32_t seed) { return float(hash3(a, b, seed) >> 8) * (1.0f / 16777216.0f); }

inline int wrapIndex(int i, int period) {
    if (period <= 0) return i;
    int m = i % period;
    return m < 0 ? m + period : m;
}

inline float smooth5(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Value noise in [0, 1]. With periods > 0 the lattice repeats every `px` cells along x and
// `py` along y, so a texture sampled over exactly that many cells tiles without a seam.
inline float valueNoise(float x, float y, int px, int py, std::uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    float tx = smooth5(x - fx), ty = smooth5(y - fy);
    int x0 = wrapIndex(ix, px), x1 = wrapIndex(ix + 1, px);
    int y0 = wrapIndex(iy, py), y1 = wrapIndex(iy + 1, py);
    float a = hashFloat(x0, y0, seed), b = hashFloat(x1, y0, seed);
    float c = hashFloat(x0, y1, seed), d = hashFloat(x1, y1, seed);
    float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

inline float valueNoise(float x, float y, int period, std::uint32_t seed) { return valueNoise(x, y, period, period, seed); }

// Fractal sum of value noise, roughly in [0, 1]; each octave doubles frequency and periods.
inline float fbm(float x, float y, int px, int py, int octaves, std::uint32_t seed, float gain = 0.5f) {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += valueNoise(x, y, px, py, seed + std::uint32_t(o) * 131u) * amp;
        norm += amp;
        amp *= gain;
        x *= 2;
        y *= 2;
        px *= 2;
        py *= 2;
    }
    return sum / norm;
}

inline float fbm(float x, float y, int period, int octaves, std::uint32_t seed, float gain = 0.5f) {
    return fbm(x, y, period, period, octaves, seed, gain);
}

// Distance to the nearest and second nearest feature point of a tiling cell grid
// (Worley noise), in cell units; used for cobbles, scales and cracks.
struct CellDistance {
    float nearest = 9, second = 9;
    std::uint32_t id = 0;
};

inline CellDistance cellNoise(float x, float y, int period, std::uint32_t seed) {
    CellDistance out;
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int cx = ix + dx, cy = iy + dy;
            int wx = wrapIndex(cx, period), wy = wrapIndex(cy, period);
            float px = float(cx) + hashFloat(wx, wy, seed);
            float py = float(cy) + hashFloat(wx, wy, seed + 7u);
            float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            if (d < out.nearest) {
                out.second = out.nearest;
                out.nearest = d;
                out.id = hash3(wx, wy, seed + 13u);
            } else if (d < out.second) {
                out.second = d;
            }
        }
    return out;
}

// A small deterministic generator for placing mesh details.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : state(hash32(seed ^ 0xa511e9b3u)) {}
    float next() {
        state = hash32(state + 0x6d2b79f5u);
        return float(state >> 8) * (1.0f / 16777216.0f);
    }
    float range(float lo, float hi) { return lo + (hi - lo) * next(); }
    int below(int n) { return n <= 0 ? 0 : int(next() * float(n)) % n; }

private:
    std::uint32_t state;
};

}  // namespace dr::art
