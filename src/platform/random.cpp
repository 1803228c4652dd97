#include "platform/random.hpp"

#include <cmath>

namespace dr {

namespace {
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::setSeed(std::uint64_t seed) {
    seedValue = seed;
    std::uint64_t x = seed;
    for (auto& s : state) s = splitmix(x);
}

// xoshiro256**: fast, and the same sequence on every platform.
std::uint64_t Random::next() {
    const std::uint64_t result = rotl(state[1] * 5, 7) * 9;
    const std::uint64_t t = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = rotl(state[3], 45);
    return result;
}

int Random::range(int a, int b) {
    if (b <= a) return a;
    std::uint64_t span = std::uint64_t(std::int64_t(b) - std::int64_t(a));
    // Rejection keeps every value equally likely.
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t r;
    do r = next();
    while (r >= limit);
    return int(std::int64_t(a) + std::int64_t(r % span));
}

float Random::value() {
    // 24 random bits over [0, 2^24], both ends reachable.
    std::uint64_t r = next() % ((1ull << 24) + 1);
    return float(double(r) / double(1ull << 24));
}

float Random::range(float a, float b) { return a + (b - a) * value(); }

// Ken Perlin's improved noise in two dimensions, mapped to 0..1.
namespace {
const int kPerm[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

int perm(int i) { return kPerm[i & 255]; }
float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
float lerpf(float a, float b, float t) { return a + t * (b - a); }
float grad(int hash, float x, float y) {
    switch (hash & 7) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x;
        case 5: return -x;
        case 6: return y;
        default: return -y;
    }
}
}  // namespace

NoiseAxis noiseAxis(float t) {
    const float f = std::floor(t);
    int cell = int(std::fmod(f, 256.0f));
    if (cell < 0) cell += 256;
    const float frac = t - f;
    return {cell, frac, fade(frac)};
}

inline float latticeNoise(const NoiseAxis& x, const NoiseAxis& y) {
    const int xi = x.cell, yi = y.cell;
    const float xf = x.frac, yf = y.frac, u = x.fade, v = y.fade;
    int aa = perm(perm(xi) + yi), ab = perm(perm(xi) + yi + 1);
    int ba = perm(perm(xi + 1) + yi), bb = perm(perm(xi + 1) + yi + 1);
    float n = lerpf(lerpf(grad(aa, xf, yf), grad(ba, xf - 1, yf), u),
                    lerpf(grad(ab, xf, yf - 1), grad(bb, xf - 1, yf - 1), u), v);
    // Two-dimensional gradient noise lies within about [-1, 1].
    float r = (n + 1.0f) * 0.5f;
    return r < 0 ? 0 : (r > 1 ? 1 : r);
}

float perlinNoise(const NoiseAxis& x, const NoiseAxis& y) { return latticeNoise(x, y); }

void NoiseColumns::add(float x) {
    const NoiseAxis a = noiseAxis(x);
    cells.push_back(a.cell);
    fracs.push_back(a.frac);
    fades.push_back(a.fade);
}

void NoiseColumns::row(const NoiseAxis& y, float* out) const {
    // Columns in one lattice cell share its four corner gradients. Each gradient is written
    // as factors of x and y (1, -1 or 0), which is exact: a product is x, -x or a zero, and
    // a sum with a zero is the other term. The only change is the sign of a zero result,
    // and the shift to 0..1 turns either zero into the same 0.5. So a cell's columns run
    // through one branchless loop and give perlinNoise's results to the bit.
    static constexpr float kGradX[8] = {1, -1, 1, -1, 1, -1, 0, 0};
    static constexpr float kGradY[8] = {1, 1, -1, -1, 0, 0, 1, -1};
    const int count = int(cells.size());
    const int yi = y.cell;
    const float yf = y.frac, yf1 = y.frac - 1, v = y.fade;
    int i = 0;
    while (i < count) {
        const int xi = cells[std::size_t(i)];
        int end = i + 1;
        while (end < count && cells[std::size_t(end)] == xi) ++end;
        const int aa = perm(perm(xi) + yi) & 7, ab = perm(perm(xi) + yi + 1) & 7;
        const int ba = perm(perm(xi + 1) + yi) & 7, bb = perm(perm(xi + 1) + yi + 1) & 7;
        // The y halves of the four corners' gradients are the same for the whole cell.
        const float aaX = kGradX[aa], baX = kGradX[ba], abX = kGradX[ab], bbX = kGradX[bb];
        const float aaY = kGradY[aa] * yf, baY = kGradY[ba] * yf, abY = kGradY[ab] * yf1, bbY = kGradY[bb] * yf1;
        const float* fx = fracs.data();
        const float* fu = fades.data();
        for (int k = i; k < end; ++k) {
            const float xf = fx[k], xf1 = fx[k] - 1, u = fu[k];
            const float low = lerpf(aaX * xf + aaY, baX * xf1 + baY, u);
            const float high = lerpf(abX * xf + abY, bbX * xf1 + bbY, u);
            const float r = (lerpf(low, high, v) + 1.0f) * 0.5f;
            out[k] = r < 0 ? 0 : (r > 1 ? 1 : r);
        }
        i = end;
    }
}

float perlinNoise(float x, float y) { return latticeNoise(noiseAxis(x), noiseAxis(y)); }

}  // namespace dr
