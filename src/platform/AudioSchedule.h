// Blocks of sound handed to an output that plays each at a given time of its own clock (a page's
// audio context): where the next block goes, and how much of what was handed over is not yet heard.
#pragma once
#include <cstdint>

namespace platform {

class AudioSchedule {
public:
    // Blocks remembered at most; older ones count as heard. Far more than `lead` ever holds.
    static constexpr int MaxBlocks = 64;

    // `rate` frames per second; blocks are kept scheduled up to `leadSeconds` ahead of the clock, and
    // after the output has run dry the next one starts `marginSeconds` ahead of it (a start in the
    // past would be played late, shifted, and the schedule would no longer say what is heard when).
    AudioSchedule(int rate, double leadSeconds, double marginSeconds);

    // Whether another block is wanted at clock reading `now`.
    bool wantsMore(double now) const;
    // Where the next block starts: right after the last one, or, when the clock has passed that or
    // is about to (the output ran dry: a slow frame), `margin` from now.
    double nextStart(double now) const;
    // A block of `frames` was scheduled at `start` (from nextStart).
    void scheduled(double start, int frames);
    // Frames handed over that are not heard at `heardTime` (the clock less the output's latency):
    // whole blocks not begun, and the unplayed rest of the one playing. Silence between blocks
    // (after running dry) counts for nothing.
    int64_t heldFrames(double heardTime) const;
    // How often the output ran dry.
    int64_t gaps() const { return gaps_; }
    // Forgets every block, as for a new output.
    void reset();

private:
    struct Block {
        double start;
        int frames;
    };
    double end(const Block& block) const { return block.start + block.frames / rate_; }

    double rate_;
    double lead_;
    double margin_;
    Block blocks_[MaxBlocks];
    int first_ = 0;  // the oldest remembered block
    int count_ = 0;
    int64_t gaps_ = 0;
};

}  // namespace platform
