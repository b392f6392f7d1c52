// Blocks of sound handed to an output that plays each at a given time of its own clock (a page's
// audio context): where the next block goes, and how much of what was handed over is not yet heard.
#pragma once
#include <cstdint>

namespace platform {

class AudioSchedule {
public:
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
    // What lies between the listener and the end of what was handed over, in frames, at `heardTime`
    // (the clock less the output's latency): the unplayed blocks, and silence still to come before
    // one (after running dry) as well, since the stream's next frame is heard only after it. So the
    // stream's position less this is the frame heard now, or, in a stretch of silence, where the
    // music stands. Nothing once everything has been played.
    int64_t heldFrames(double heardTime) const;
    // How often the output ran dry.
    int64_t gaps() const { return gaps_; }
    // Forgets every block, as for a new output.
    void reset();

private:
    double rate_;
    double lead_;
    double margin_;
    bool any_ = false;  // a block has been scheduled
    double end_ = 0;    // where the last one ends
    int64_t gaps_ = 0;
};

}  // namespace platform
