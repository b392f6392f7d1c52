// Frame times of a run per part (bench=true): the time from each presented frame to the next, kept
// in fixed bins so that a frame never allocates; at the end one line per part with median and p95.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class FrameBench {
public:
    static constexpr int Parts = 5;
    // Times are kept to 0.01 ms, up to 2 s; a longer gap (a page in the background) counts as 2 s.
    static constexpr double BinMs = 0.01;
    static constexpr int Bins = 200001;

    struct Figures {
        uint64_t frames = 0;  // frame times counted
        double medianMs = 0;
        double p95Ms = 0;
    };

    // Allocates all its room here, once.
    FrameBench();

    // A frame of part `part` (0 to 4) was presented at `atMs` (any monotonic clock): the time since
    // the frame presented before it counts for this part. The first frame only starts the count.
    void framePresented(int part, double atMs);
    // Nearest-rank median and 95th percentile of the part's frame times.
    Figures figures(int part) const;
    // The report: "bench: part P NAME frames N median M ms p95 Q ms", one line per part.
    std::string report() const;

private:
    std::vector<uint32_t> bins_;  // Parts x Bins
    uint64_t counts_[Parts] = {};
    double lastMs_ = 0;
    bool started_ = false;
};
