// Small sound building blocks for the soundtrack synthesizer: oscillators, envelopes, filters,
// noise and the stereo buses that every voice mixes into. All of it is deterministic.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Random.h"

namespace synth {

inline constexpr double sampleRate = 44100.0;
inline constexpr float twoPi = 6.28318530718f;

inline size_t msToFrame(double ms) { return static_cast<size_t>(std::llround(ms * sampleRate / 1000.0)); }
inline float midiToHz(double note) { return static_cast<float>(440.0 * std::pow(2.0, (note - 69.0) / 12.0)); }

// White noise in -1..1 from the program's one generator (two 15-bit draws per sample).
inline float noise() {
    const int hi = crt::rand();
    const int lo = crt::rand();
    return static_cast<float>((hi << 15) | lo) * (2.0f / 1073741824.0f) - 1.0f;
}

// Removes the step discontinuity of a naive saw or pulse (phase in 0..1, dt = increment).
inline float polyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

struct SawOsc {
    float phase = 0.0f;
    float next(float dt) {
        float v = 2.0f * phase - 1.0f - polyBlep(phase, dt);
        phase += dt;
        if (phase >= 1.0f) phase -= 1.0f;
        return v;
    }
};

struct PulseOsc {
    float phase = 0.0f;
    float next(float dt, float width) {
        float v = (phase < width ? 1.0f : -1.0f) + polyBlep(phase, dt);
        float shifted = phase + 1.0f - width;
        if (shifted >= 1.0f) shifted -= 1.0f;
        v -= polyBlep(shifted, dt);
        phase += dt;
        if (phase >= 1.0f) phase -= 1.0f;
        return v;
    }
};

// Zero-delay-feedback state variable filter; set() may be called every few samples to sweep it.
struct Svf {
    float a1 = 0, a2 = 0, a3 = 0, k = 1;
    float ic1 = 0, ic2 = 0;
    float lp = 0, bp = 0, hp = 0;
    void set(float cutoffHz, float q) {
        const float limited = std::fmin(cutoffHz, 0.45f * static_cast<float>(sampleRate));
        const float g = std::tan(3.14159265f * limited / static_cast<float>(sampleRate));
        k = 1.0f / q;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    void process(float x) {
        const float v3 = x - ic2;
        const float v1 = a1 * ic1 + a2 * v3;
        const float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0f * v1 - ic1;
        ic2 = 2.0f * v2 - ic2;
        lp = v2;
        bp = v1;
        hp = x - k * v1 - v2;
    }
};

struct OnePole {
    float z = 0.0f, a = 0.0f;
    void setLowpass(float cutoffHz) { a = 1.0f - std::exp(-twoPi * cutoffHz / static_cast<float>(sampleRate)); }
    float lowpass(float x) { return z += a * (x - z); }
    float highpass(float x) { return x - lowpass(x); }
};

// Exponential decay factor per sample for a time constant in seconds.
inline float decayPerSample(double seconds) { return static_cast<float>(std::exp(-1.0 / (seconds * sampleRate))); }

// Attack-hold-release envelope of a sustained voice, evaluated per frame index.
struct Ahr {
    size_t attack, hold, release;
    float at(size_t i) const {
        if (i < attack) return static_cast<float>(i) / static_cast<float>(attack);
        if (i < attack + hold) return 1.0f;
        const size_t r = i - attack - hold;
        if (r >= release) return 0.0f;
        const float x = 1.0f - static_cast<float>(r) / static_cast<float>(release);
        return x * x;
    }
    size_t length() const { return attack + hold + release; }
};

// Equal-power pan gains: -1 left, 0 centre, +1 right.
struct Pan {
    float l, r;
    explicit Pan(float pan) {
        const float angle = (pan + 1.0f) * 0.25f * 3.14159265f;
        l = std::cos(angle);
        r = std::sin(angle);
    }
};

struct Bus {
    std::vector<float> left, right;
    void resize(size_t frames) {
        left.assign(frames, 0.0f);
        right.assign(frames, 0.0f);
    }
    size_t frames() const { return left.size(); }
    void add(size_t i, float v, const Pan& pan);
    void addStereo(size_t i, float l, float r) {
        if (i >= left.size()) return;
        left[i] += l;
        right[i] += r;
    }
};

inline void Bus::add(size_t i, float v, const Pan& pan) {
    if (i >= left.size()) return;
    left[i] += v * pan.l;
    right[i] += v * pan.r;
}

// Where a voice sends its sound: the dry mix, the reverb and the tempo echo.
struct Mix {
    Bus dry, reverb, echo;
    void resize(size_t frames) {
        dry.resize(frames);
        reverb.resize(frames);
        echo.resize(frames);
    }
    size_t frames() const { return dry.frames(); }
};

}  // namespace synth
