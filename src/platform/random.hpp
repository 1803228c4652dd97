#pragma once
// The game's one random source. Same seed, same draws, on any machine.
#include <cstdint>
#include <vector>

namespace dr {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { setSeed(seed); }
    void setSeed(std::uint64_t seed);
    std::uint64_t seed() const { return seedValue; }

    // Integer in [a, b): never returns b. Returns a when b <= a.
    int range(int a, int b);
    // Real number in [a, b]: either bound can come.
    float range(float a, float b);
    // Real in [0, 1].
    float value();

private:
    std::uint64_t next();
    std::uint64_t state[4]{};
    std::uint64_t seedValue = 1;
};

// Standard two-dimensional Perlin noise, results in 0..1.
float perlinNoise(float x, float y);

// One coordinate of perlinNoise worked out ahead: a grid of samples that shares its x along
// columns and its y along rows prepares each once, and perlinNoise(axis(x), axis(y)) is
// bit for bit perlinNoise(x, y).
struct NoiseAxis {
    int cell;    // the lattice cell, 0..255
    float frac;  // where in the cell, 0..1
    float fade;  // the fade curve at frac
};
NoiseAxis noiseAxis(float t);
float perlinNoise(const NoiseAxis& x, const NoiseAxis& y);
// The x coordinates of a row of samples, prepared once for every row that shares them.
class NoiseColumns {
public:
    void add(float x);
    int size() const { return int(cells.size()); }
    // perlinNoise(x, y) for the i-th x added, into out[i], for every x added (to the bit).
    void row(const NoiseAxis& y, float* out) const;

private:
    std::vector<int> cells;
    std::vector<float> fracs, fades;
};

}  // namespace dr
