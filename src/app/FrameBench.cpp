/*
 * Sorts frame times into per-part histograms and reads medians and 95th percentiles back from
 * them. Each finished frame feeds up to three histograms, one per measure, and the report walks
 * their bins to print a line per part. Frames must be given in the order drawn, since each gap is
 * taken from the previous frame's drawn time.
 */
#include "app/FrameBench.h"

#include <cmath>
#include <cstdio>

#include "platform/Platform.h"

namespace {
const char* const partNames[FrameBench::Parts] = {"lead-in", "clouds", "boxes", "tiles", "finale"};
}

FrameBench::Times::Times() : bins_(static_cast<size_t>(Parts) * Bins, 0) {}

void FrameBench::Times::add(int part, double ms) {
    // A clock read twice in the same tick gives 0; one that stepped back is not a frame time at all.
    if (part < 0 || part >= Parts || !(ms >= 0)) return;
    const double bin = std::round(ms / BinMs);
    // Clamped while still a double, because converting an out-of-range value to an integer is
    // undefined; 12.344 ms lands in bin 1234.
    const size_t index = bin >= Bins - 1 ? Bins - 1 : static_cast<size_t>(bin);
    ++bins_[static_cast<size_t>(part) * Bins + index];
    ++counts_[part];
}

FrameBench::Figures FrameBench::Times::figures(int part) const {
    Figures result;
    if (part < 0 || part >= Parts || counts_[part] == 0) return result;
    result.frames = counts_[part];
    // Nearest rank: the smallest time that at least the fraction q of the frames do not exceed.
    auto rankOf = [&](double q) { return static_cast<uint64_t>(std::ceil(q * static_cast<double>(result.frames))); };
    // With 10 frames the ranks are 5 and 10. Both are at least 1, so empty leading bins never
    // match, and the median is found no later than the 95th percentile.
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

FrameBench::FrameBench() = default;

void FrameBench::frameDone(int part, const FrameTimes& times) {
    const double sinceMs = times.drawnMs - lastMs_;
    const bool counted = started_;
    started_ = true;
    lastMs_ = times.drawnMs;
    // A gap across a part change counts for the part of the later frame.
    if (counted) times_[Between].add(part, sinceMs);
    times_[Work].add(part, times.drawnMs - times.beganMs);
    times_[Own].add(part, times.submittedMs - times.beganMs);
}

FrameBench::Figures FrameBench::figures(int part, Measure measure) const { return times_[measure].figures(part); }

void BenchDisplay::present() {
    presentBeganMs_ = platform::monotonicMs();
    inner_.present();
}

std::string FrameBench::report() const {
    // "median M ms p95 Q ms", or n/a for times never counted.
    auto pair = [](char* out, size_t size, const Figures& f) {
        if (f.frames == 0)
            std::snprintf(out, size, "median n/a p95 n/a");
        else
            std::snprintf(out, size, "median %.2f ms p95 %.2f ms", f.medianMs, f.p95Ms);
    };
    std::string text;
    for (int part = 0; part < Parts; ++part) {
        char between[64], work[64], own[64], line[256];
        pair(between, sizeof between, figures(part, Between));
        pair(work, sizeof work, figures(part, Work));
        pair(own, sizeof own, figures(part, Own));
        // The frame count is that of the gaps, so the part holding the run's first frame shows one
        // fewer than its work times.
        std::snprintf(line, sizeof line, "bench: part %d %s frames %llu %s work %s own %s\n", part + 1,
                      partNames[part], static_cast<unsigned long long>(figures(part).frames), between, work, own);
        text += line;
    }
    return text;
}
