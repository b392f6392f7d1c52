// Where the show reads the time: a 32-bit millisecond counter that wraps. The real source is the
// system's; a stepped source advances a fixed amount per presented frame (capture and tests).
#pragma once
#include <cstdint>

namespace platform {

class TickSource {
public:
    virtual ~TickSource() = default;
    virtual uint32_t now() = 0;
    // Called once per presented frame; a stepped source advances here.
    virtual void framePresented() {}
    // Whether presenting should pause in real time (false for stepped sources).
    virtual bool realTime() const { return true; }
};

// A source that only moves when told: tests and capture.
class SteppedTickSource : public TickSource {
public:
    explicit SteppedTickSource(uint32_t start = 0, uint32_t stepMs = 0) : now_(start), step_(stepMs) {}
    uint32_t now() override { return now_; }
    void framePresented() override { now_ += step_; }
    bool realTime() const override { return false; }
    void advance(uint32_t ms) { now_ += ms; }
    void set(uint32_t ms) { now_ = ms; }
    void setStep(uint32_t ms) { step_ = ms; }

private:
    uint32_t now_;
    uint32_t step_;
};

// A stepped source at a whole number of frames per second: frame k reads start + floor(k * 1000 / fps),
// so frame times stay exact over any length of run (60 fps gives 0, 16, 33, 50, 66, ... ms).
class FrameRateTickSource : public TickSource {
public:
    // `fps` must be at least 1.
    explicit FrameRateTickSource(uint32_t fps, uint32_t start = 0) : fps_(fps), start_(start) {}
    uint32_t now() override { return start_ + static_cast<uint32_t>(timeOf(frame_)); }
    void framePresented() override { ++frame_; }
    bool realTime() const override { return false; }

    uint32_t fps() const { return fps_; }
    // The number of frames presented so far, which is the index of the frame being made.
    uint64_t frame() const { return frame_; }
    // Milliseconds from the first frame to frame k.
    uint64_t timeOf(uint64_t k) const { return k * 1000 / fps_; }

private:
    uint32_t fps_;
    uint32_t start_;
    uint64_t frame_ = 0;
};

// Real time that carries on from another source's reading: it reads `from` when made and then moves
// with the system counter, so a clock started on a stepped source goes on without a jump.
class ResumedTickSource : public TickSource {
public:
    explicit ResumedTickSource(uint32_t from);
    uint32_t now() override;

private:
    uint32_t offset_;
};

// Another source run a little faster or slower: it reads what `inner` reads when made, then moves by
// `rate` times what `inner` moves, so that the show can follow a sound output whose clock is not the
// system's. Never steps back (rates are positive) and jumps only when told to: a new rate applies
// from the moment it is set.
class SlewedTickSource : public TickSource {
public:
    explicit SlewedTickSource(TickSource& inner);
    uint32_t now() override;
    void framePresented() override { inner_.framePresented(); }
    bool realTime() const override { return inner_.realTime(); }

    // `rate` must be positive; 1 is the inner source's pace.
    void setRate(double rate);
    double rate() const { return rate_; }
    // Moves on by `ms` at once (nothing when it is not positive), as a slow frame would.
    void jumpAhead(double ms);
    // How far this source has moved beyond the inner one by its rate (negative when behind), in ms;
    // jumps are not counted.
    double slewedMs();
    // What the jumps have added, in ms.
    double jumpedMs() const { return jumpedMs_; }

private:
    TickSource& inner_;
    uint32_t start_;
    uint32_t lastInner_;
    double innerMs_ = 0;  // what the inner source has moved since the start
    double ms_ = 0;       // what this source has moved since the start
    double jumpedMs_ = 0;  // of which by jumps
    double rate_ = 1.0;
};

// The source every reader uses; the system counter unless replaced.
TickSource& tickSource();
// Replaces the source (not owned; must outlive its use). nullptr restores the system counter.
void setTickSource(TickSource* source);

}  // namespace platform
