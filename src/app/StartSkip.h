// Beginning the show at a chosen show time: the frames before it run on a stepped clock with their
// drawing held back and their sound mixed into nothing, so that the show goes on as if it had played.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/TickSource.h"

class GatedRenderer;
class PartManager;

// Runs frames from the current one while the show time (what `ticks` reads, less its reading now)
// is before `toMs` and the schedule is not over: schedule, clock, timeline and drawing calls as
// usual, but `gate` (the renderer the parts draw through) is shut, what parts draw straight with
// OpenGL is discarded, nothing is presented, and each frame's span of sound is mixed and dropped.
// `ticks` must be the current, stepped source. Returns the number of frames run.
uint64_t skipFrames(int64_t toMs, platform::TickSource& ticks, PartManager& manager, GatedRenderer& gate);

// The same frames as skipFrames, a slice at a time, so that a port whose frames come from its host's
// event loop (a page's animation frames) hands control back between slices and the host stays
// responsive however far the skip goes. The skip's end does not depend on how it is sliced.
class FrameSkip {
public:
    // From the current reading of `ticks` (the current, stepped source) to `toMs` later.
    FrameSkip(int64_t toMs, platform::TickSource& ticks);
    // Runs frames until the skip is done or `sliceMs` of real time has passed (at least one frame
    // while not done), with the gate shut only within the call; true once done.
    bool advance(PartManager& manager, GatedRenderer& gate, double sliceMs);
    bool done() const;
    // The share of the way covered, 0 to 1.
    double progress() const;
    uint64_t frames() const { return frames_; }

private:
    int64_t toMs_;
    platform::TickSource& ticks_;
    uint32_t origin_;
    uint64_t frames_ = 0;
    std::vector<int16_t> dropped_;
};

// The stepped clock of a start in a run at real time. Steps are coarse (a frame costs the same
// however much time it covers), except close to the end of a part, where they are those of a run
// at 60 frames a second: a new part's first frames then come as they would in a played run.
// Effects that act once per frame (a cloud released, a blade of grass creeping) act less often.
class SkipTickSource : public platform::TickSource {
public:
    static constexpr uint32_t CoarseMs = 200;
    static constexpr uint32_t FineMs = 16;

    // Never steps past `start` + `untilMs`: the skip ends exactly there.
    SkipTickSource(uint32_t start, uint32_t untilMs) : now_(start), until_(start + untilMs) {}
    uint32_t now() override { return now_; }
    void framePresented() override;
    bool realTime() const override { return false; }

private:
    uint32_t now_;
    uint32_t until_;
};

// A start in a run at real time. Made before the parts load their sound: until run() has reached
// the start, the sound plays into an output with no device, which nobody hears and which moves on
// only as the skipped frames pull it.
class RealTimeStart {
public:
    explicit RealTimeStart(int64_t startMs);
    // Skips to the start from the current tick, then opens the audio device (throwing the plain
    // integer 0 or 2 when it cannot, as the audio player does), lets it take silence for SteadyMs,
    // and lets the music and the clock go on in real time.
    void run(PartManager& manager, GatedRenderer& gate);
    // The same in slices: the first call begins the skip from the current tick; each runs up to
    // `sliceMs` of it (FrameSkip::advance) and the one that reaches the start opens the device as run()
    // does. True once the show goes on in real time.
    bool advance(PartManager& manager, GatedRenderer& gate, double sliceMs);
    // The share of the skip covered, 0 to 1.
    double progress() const { return skip_ ? skip_->progress() : 0; }

    // Told the share covered after each slice of a start (a page shows it); nothing by default.
    static inline std::function<void(double)> onProgress;

    // How long the device plays silence at its start before the music joins it.
    static constexpr int SteadyMs = 1000;
    // Opens the audio device anew as a start does (throwing the plain integer 0 or 2 when it cannot)
    // and returns once it has taken silence for SteadyMs.
    static void openSteadyDevice();

private:
    void begin();
    void finish();

    int64_t startMs_;
    std::unique_ptr<SkipTickSource> stepped_;
    std::unique_ptr<FrameSkip> skip_;
    std::unique_ptr<platform::ResumedTickSource> resumed_;
};
