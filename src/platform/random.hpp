#pragma once
// The game's one random source. Same seed, same draws, on any machine.
#include <cstdint>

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

}  // namespace dr
