// A second, independent copy of the show's generator rule and of the range helper built on it, so
// that tests can say which numbers an object must have drawn, and in which order.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

struct ModelRandom {
    uint32_t state;
    explicit ModelRandom(uint32_t seed) : state(seed) {}
    int next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7fff);
    }
    // A whole number in [lo, hi] from one draw (none when the bounds are equal).
    float range(float lo, float hi) {
        if (lo == hi) return lo;
        const double v = std::ceil(lo + next() % 10001 * 0.0001 * (static_cast<double>(hi) - lo));
        return std::min(hi, std::max(lo, static_cast<float>(v)));
    }
    // -0.5 .. 0.5 in thousandths.
    float small() { return static_cast<float>((next() % 1001 - 500) * 0.001); }
};
