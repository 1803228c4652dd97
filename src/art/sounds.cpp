// Synthesized sound effects and the menu/run music loop: oscillators, noise, envelopes and
// one-pole filters. One-shots fade in and out over a few milliseconds so they never click;
// loops are made circular (tails wrap round to the start) and begin at a quiet zero crossing.
#include "art/art_catalog.hpp"
#include "art/noise.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace dr::art::detail {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr int kRate = kSoundRate;
constexpr float kBeat = 0.5f;  // the music's beat in seconds: 120 a minute

using Samples = std::vector<float>;

int frames(float seconds) { return soundFrames(seconds); }

// White noise in [-1, 1], the same for the same seed.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : dice(seed) {}
    float next() { return dice.next() * 2.0f - 1.0f; }

private:
    Dice dice;
};

// One-pole low pass; `cutoff` in Hz.
class LowPass {
public:
    explicit LowPass(float cutoff) { set(cutoff); }
    void set(float cutoff) { a = 1.0f - std::exp(-2.0f * kPi * std::max(cutoff, 1.0f) / float(kRate)); }
    float operator()(float x) { return y += a * (x - y); }

private:
    float a = 0, y = 0;
};

float square(float phase, float duty = 0.5f) { return phase - std::floor(phase) < duty ? 1.0f : -1.0f; }
float triangle(float phase) {
    float p = phase - std::floor(phase);
    return 4.0f * std::abs(p - 0.5f) - 1.0f;
}

float noteHz(int midi) { return 440.0f * std::pow(2.0f, float(midi - 69) / 12.0f); }

// Attack and release fades so a one-shot starts and ends on silence.
void fadeEnds(Samples& s, float attack = 0.004f, float release = 0.01f) {
    int a = std::min(int(s.size()) / 2, frames(attack)), r = std::min(int(s.size()) / 2, frames(release));
    for (int i = 0; i < a; ++i) s[std::size_t(i)] *= float(i) / float(a);
    for (int i = 0; i < r; ++i) s[s.size() - 1 - std::size_t(i)] *= float(i) / float(r);
}

// Scales to the given peak.
void normalize(Samples& s, float peak) {
    float m = 0;
    for (float x : s) m = std::max(m, std::abs(x));
    if (m > 0) for (float& x : s) x *= peak / m;
}

// Turns a looped buffer so it starts at the quietest upward zero crossing within the first
// `window` seconds: a looping source then starts without a click, and the seam stays
// continuous because the buffer is circular.
void startAtZeroCrossing(Samples& s, float window) {
    std::size_t n = s.size(), best = 0;
    std::size_t limit = std::min(n, std::size_t(frames(window)));
    float bestScore = 1e9f;
    for (std::size_t i = 0; i < limit; ++i) {
        float prev = s[(i + n - 1) % n], cur = s[i];
        if (prev <= 0 && cur >= 0) {
            float score = std::abs(cur) + std::abs(prev);
            if (score < bestScore) bestScore = score, best = i;
        }
    }
    std::rotate(s.begin(), s.begin() + std::ptrdiff_t(best), s.end());
    s.front() = 0;
}

// --- effects --------------------------------------------------------------------------------

// A wet thud: a falling low sine with a burst of filtered noise.
Samples zombieHit(int n) {
    Samples s(static_cast<std::size_t>(n));
    Noise noise(1);
    LowPass lp(1800);
    float phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / float(kRate);
        float f = 55 + 120 * std::exp(-t * 30);
        phase += f / float(kRate);
        float body = std::sin(2 * kPi * phase) * std::exp(-t * 14);
        float squelch = lp(noise.next()) * std::exp(-t * 22) * (1 + 0.5f * std::sin(2 * kPi * 37 * t));
        s[i] = 0.8f * body + 3.5f * squelch;
    }
    normalize(s, 0.9f);
    fadeEnds(s, 0.002f, 0.02f);
    return s;
}

// Two bright bell tones a fourth apart.
Samples coin(int n) {
    Samples s(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / float(kRate);
        bool second = t > 0.07f;
        float f = second ? noteHz(88) : noteHz(83);
        float local = second ? t - 0.07f : t;
        float env = std::exp(-local * (second ? 9.0f : 30.0f));
        s[i] = env * (0.7f * square(f * t, 0.25f) * 0.4f + 0.6f * std::sin(2 * kPi * f * t));
    }
    normalize(s, 0.7f);
    fadeEnds(s);
    return s;
}

// A magazine clacking home: two metallic clicks.
Samples ammo(int n) {
    Samples s(static_cast<std::size_t>(n));
    Noise noise(3);
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / float(kRate);
        float v = 0;
        for (float at : {0.0f, 0.12f}) {
            float l = t - at;
            if (l < 0) continue;
            float ring = std::sin(2 * kPi * 2400 * l) * 0.5f + std::sin(2 * kPi * 3650 * l) * 0.3f;
            v += (ring + noise.next() * 0.6f) * std::exp(-l * 45);
        }
        s[i] = v;
    }
    normalize(s, 0.8f);
    fadeEnds(s, 0.002f, 0.02f);
    return s;
}

// A rising major arpeggio.
Samples health(int n) {
    Samples s(static_cast<std::size_t>(n));
    const int notes[] = {72, 76, 79, 84};
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / float(kRate);
        float v = 0;
        for (int k = 0; k < 4; ++k) {
            float l = t - 0.08f * float(k);
            if (l < 0) continue;
            float f = noteHz(notes[k]);
            v += (triangle(f * l) * 0.6f + std::sin(2 * kPi * f * l) * 0.4f) * std::exp(-l * 6);
        }
        s[i] = v;
    }
    normalize(s, 0.75f);
    fadeEnds(s);
    return s;
}

// The booster's roar: rumbling low-passed noise with a throbbing low tone, made circular
// so it loops without a seam.
Samples boosterRoar(int n) {
    Samples s(static_cast<std::size_t>(n));
    Noise noise(5);
    LowPass lp(700), lp2(160);
    // Run the filters over the buffer twice; the second pass starts from the state the first
    // pass ended in, so the filtered noise runs on continuously across the loop point.
    Samples raw(static_cast<std::size_t>(n));
    for (float& x : raw) x = noise.next();
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < n; ++i) {
            float x = raw[std::size_t(i)];
            float rumble = lp(x), low = lp2(x);
            if (pass == 1) {
                // Whole cycles over the clip's length keep the throb periodic.
                float t = float(i) / float(n);
                float throb = 1.0f + 0.25f * std::sin(2 * kPi * 24 * t);
                float tone = std::sin(2 * kPi * 110 * t) * 0.25f;  // 110 cycles in 2 s: 55 Hz
                s[std::size_t(i)] = (rumble * 2.2f + low * 4.0f) * throb + tone;
            }
        }
    normalize(s, 0.8f);
    startAtZeroCrossing(s, 2.0f);
    return s;
}

// A throaty moan: a buzzy low voice through a wobbling formant-ish filter.
Samples zombieGroan(int n) {
    Samples s(static_cast<std::size_t>(n));
    Noise noise(6);
    LowPass formant(600), body(250);
    float phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / float(kRate);
        float pitch = 82 + 10 * std::sin(2 * kPi * 1.3f * t) - 18 * t + 3 * std::sin(2 * kPi * 7 * t);
        phase += pitch / float(kRate);
        float buzz = (phase - std::floor(phase)) * 2 - 1 + noise.next() * 0.35f;
        formant.set(450 + 350 * std::sin(2 * kPi * 0.9f * t + 1));
        float env = std::min(1.0f, t / 0.25f) * std::min(1.0f, (1.4f - t) / 0.4f);
        s[i] = (formant(buzz) * 1.5f + body(buzz) * 0.8f) * env;
    }
    normalize(s, 0.75f);
    fadeEnds(s, 0.01f, 0.03f);
    return s;
}

Samples explosion(int n) {
    Samples s(static_cast<std::size_t>(n));
    Noise noise(7);
    LowPass lp(3000), low(120);
    float phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / float(kRate);
        lp.set(200 + 4000 * std::exp(-t * 5));
        phase += (40 + 60 * std::exp(-t * 8)) / float(kRate);
        float crack = lp(noise.next()) * std::exp(-t * 3.2f);
        float boom = (std::sin(2 * kPi * phase) + low(noise.next()) * 3) * std::exp(-t * 2.5f);
        s[i] = crack * 4.0f + boom * 0.6f;
    }
    normalize(s, 0.95f);
    fadeEnds(s, 0.002f, 0.05f);
    return s;
}

Samples buttonClick(int n) {
    Samples s(static_cast<std::size_t>(n));
    Noise noise(8);
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / float(kRate);
        s[i] = (std::sin(2 * kPi * 1800 * t) * 0.7f + noise.next() * 0.3f) * std::exp(-t * 90);
    }
    normalize(s, 0.6f);
    fadeEnds(s, 0.001f, 0.01f);
    return s;
}

Samples countdownBeep(int n) {
    Samples s(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / float(kRate);
        s[i] = (std::sin(2 * kPi * 880 * t) * 0.8f + square(880 * t, 0.5f) * 0.1f) * std::exp(-t * 4);
    }
    normalize(s, 0.6f);
    fadeEnds(s, 0.004f, 0.03f);
    return s;
}

// An empty gun: a dry click and a low descending buzz.
Samples noAmmo(int n) {
    Samples s(static_cast<std::size_t>(n));
    Noise noise(9);
    for (std::size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / float(kRate);
        float click = noise.next() * std::exp(-t * 200);
        float f = 220 - 120 * t;
        float buzz = square(f * t, 0.3f) * 0.3f * std::exp(-t * 8) * (t > 0.03f ? 1.0f : 0.0f);
        s[i] = click + buzz;
    }
    LowPass lp(2500);
    for (float& x : s) x = lp(x);
    normalize(s, 0.6f);
    fadeEnds(s, 0.002f, 0.02f);
    return s;
}

// --- music ----------------------------------------------------------------------------------

// Eight bars at 120 beats a minute in A minor: bass, a pulse lead, kick, snare and hats.
// Every note's tail is written modulo the loop length, so the end flows into the start.
Samples mainMusic(int n) {
    const float beat = kBeat;
    const float sixteenth = beat / 4;
    Samples s(std::size_t(n), 0.0f);
    auto addAt = [&](float start, float length, auto voice) {
        int i0 = frames(start) % n, len = frames(length);
        for (int k = 0; k < len; ++k) s[std::size_t((i0 + k) % n)] += voice(float(k) / float(kRate), length);
    };
    // Chords: Am, F, C, G over two bars each; bass plays root and octave in eighths.
    const int roots[] = {45, 41, 48, 43};
    for (int bar = 0; bar < 8; ++bar) {
        int root = roots[(bar / 2) % 4];
        for (int e = 0; e < 8; ++e) {
            int midi = root + (e % 2 ? 12 : 0) - 12;
            float f = noteHz(midi);
            addAt(float(bar) * 4 * beat + float(e) * 2 * sixteenth, 2 * sixteenth, [f](float t, float len) {
                float env = std::min(1.0f, t / 0.005f) * std::min(1.0f, (len - t) / 0.01f) * std::exp(-t * 4);
                return 0.22f * triangle(f * t) * env;
            });
        }
    }
    // Lead: a phrase of sixteen eighth notes over two bars (-1 = rest), then its answer.
    const int phrase[2][16] = {{69, -1, 72, 74, 76, -1, 74, 72, 69, -1, 67, 69, 72, -1, -1, -1},
                               {76, -1, 77, 76, 74, -1, 72, 74, 71, -1, 67, 71, 69, -1, -1, -1}};
    for (int block = 0; block < 4; ++block)
        for (int step = 0; step < 16; ++step) {
            int midi = phrase[block % 2][step];
            if (midi < 0) continue;
            float f = noteHz(midi);
            addAt(float(block) * 8 * beat + float(step) * 2 * sixteenth, 1.8f * sixteenth, [f](float t, float len) {
                float env = std::min(1.0f, t / 0.004f) * std::min(1.0f, (len - t) / 0.015f) * (0.8f + 0.2f * std::exp(-t * 10));
                float vibrato = 1.0f + 0.004f * std::sin(2 * kPi * 6 * t);
                return 0.11f * square(f * vibrato * t, 0.25f) * env;
            });
        }
    // Drums, with their own noise so they are the same in every bar.
    for (int bar = 0; bar < 8; ++bar)
        for (int step = 0; step < 16; ++step) {
            float at = float(bar) * 4 * beat + float(step) * sixteenth;
            if (step % 8 == 0 || step == 10) {
                addAt(at, 0.25f, [](float t, float len) {
                    float f = 50 + 110 * std::exp(-t * 35);
                    float env = std::exp(-t * 14) * std::min(1.0f, (len - t) / 0.01f) * std::min(1.0f, t / 0.001f);
                    return 0.45f * std::sin(2 * kPi * f * t) * env;
                });
            }
            if (step == 4 || step == 12) {
                addAt(at, 0.2f, [](float t, float len) {
                    float env = std::exp(-t * 20) * std::min(1.0f, (len - t) / 0.01f) * std::min(1.0f, t / 0.001f);
                    float grit = hashFloat(int(t * float(kRate)), 1, 77u) * 2 - 1;
                    return (0.18f * grit + 0.1f * std::sin(2 * kPi * 190 * t)) * env;
                });
            }
            if (step % 2 == 0) {
                addAt(at, 0.05f, [step](float t, float len) {
                    float env = std::exp(-t * 80) * std::min(1.0f, (len - t) / 0.005f) * std::min(1.0f, t / 0.0005f);
                    float grit = hashFloat(int(t * float(kRate)), 2, 78u) * 2 - 1;
                    return (step % 4 == 2 ? 0.07f : 0.04f) * grit * env;
                });
            }
        }
    // Takes the harshest edge off the pulse and the hats.
    LowPass smoothing(9000);
    for (int pass = 0; pass < 2; ++pass)  // second pass starts from the loop's end state
        for (int i = 0; i < n; ++i) {
            float y = smoothing(s[std::size_t(i)]);
            if (pass == 1) s[std::size_t(i)] = y;
        }
    normalize(s, 0.8f);
    startAtZeroCrossing(s, 0.02f);
    return s;
}

}  // namespace

int soundFrames(float seconds) { return std::max(1, int(std::lround(seconds * float(kSoundRate)))); }

void addSounds(SoundMakers& out) {
    // Each sound's length in seconds: its clip is that long before it is synthesized.
    out["zombieHit"] = {zombieHit, false, 0.32f};
    out["coin"] = {coin, false, 0.35f};
    out["ammo"] = {ammo, false, 0.3f};
    out["health"] = {health, false, 0.55f};
    out["booster"] = {boosterRoar, true, 2.0f};
    out["zombieGroan"] = {zombieGroan, false, 1.4f};
    out["explosion"] = {explosion, false, 1.6f};
    out["buttonClick"] = {buttonClick, false, 0.06f};
    out["countdownBeep"] = {countdownBeep, false, 0.22f};
    out["mainMusic"] = {mainMusic, true, kBeat * 32};  // eight bars of four beats: 16 s
    out["noAmmo"] = {noAmmo, false, 0.3f};
}

}  // namespace dr::art::detail
