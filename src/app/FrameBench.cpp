#include "app/FrameBench.h"

#include <cmath>

namespace {
const char* const partNames[FrameBench::Parts] = {"lead-in", "clouds", "boxes", "tiles", "finale"};
}

FrameBench::FrameBench() : bins_(static_cast<size_t>(Parts) * Bins, 0) {}

void FrameBench::framePresented(int part, double atMs) {
    const double sinceMs = atMs - lastMs_;
    const bool counted = started_;
    started_ = true;
    lastMs_ = atMs;
    if (!counted || part < 0 || part >= Parts) return;
    // A clock read twice in the same tick gives 0; one that stepped back is not a frame time at all.
    if (!(sinceMs >= 0)) return;
    const double bin = std::round(sinceMs / BinMs);
    const size_t index = bin >= Bins - 1 ? Bins - 1 : static_cast<size_t>(bin);
    ++bins_[static_cast<size_t>(part) * Bins + index];
    ++counts_[part];
}

FrameBench::Figures FrameBench::figures(int part) const {
    Figures result;
    if (part < 0 || part >= Parts || counts_[part] == 0) return result;
    result.frames = counts_[part];
    // Nearest rank: the smallest time that at least the fraction q of the frames do not exceed.
    auto rankOf = [&](double q) { return static_cast<uint64_t>(std::ceil(q * static_cast<double>(result.frames))); };
    const uint64_t medianRank = rankOf(0.5), p95Rank = rankOf(0.95);
    const uint32_t* bins = bins_.data() + static_cast<size_t>(part) * Bins;
    uint64_t seen = 0;
    bool medianFound = false;
    for (int i = 0; i < Bins; ++i) {
        seen += bins[i];
        if (!medianFound && seen >= medianRank) {
            result.medianMs = i * BinMs;
            medianFound = true;
        }
        if (seen >= p95Rank) {
            result.p95Ms = i * BinMs;
            break;
        }
    }
    return result;
}

std::string FrameBench::report() const {
    std::string text;
    char line[160];
    for (int part = 0; part < Parts; ++part) {
        const Figures f = figures(part);
        if (f.frames == 0)
            std::snprintf(line, sizeof line, "bench: part %d %s frames 0 median n/a p95 n/a\n", part + 1, partNames[part]);
        else
            std::snprintf(line, sizeof line, "bench: part %d %s frames %llu median %.2f ms p95 %.2f ms\n", part + 1,
                          partNames[part], static_cast<unsigned long long>(f.frames), f.medianMs, f.p95Ms);
        text += line;
    }
    return text;
}
