#include "app/StartSkip.h"

#include <GL/gl.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "app/Capture.h"
#include "app/FrameLoop.h"
#include "parts/PartManager.h"
#include "platform/Platform.h"
#include "platform/SoundStream.h"
#include "render/GatedRenderer.h"

#ifndef GL_RASTERIZER_DISCARD
#define GL_RASTERIZER_DISCARD 0x8C89
#endif

namespace {

// WebGL 1 has no rasterizer discard (enabling it is an error there); what the parts draw goes through
// the gate, and the first frame shown clears whatever else reached the buffer.
void setDiscarding(bool on) {
#ifdef __EMSCRIPTEN__
    (void)on;
#else
    if (on)
        glEnable(GL_RASTERIZER_DISCARD);
    else
        glDisable(GL_RASTERIZER_DISCARD);
#endif
}

}  // namespace

FrameSkip::FrameSkip(int64_t toMs, platform::TickSource& ticks)
    : toMs_(toMs), ticks_(ticks), origin_(ticks.now()), dropped_(4096 * 2) {}

bool FrameSkip::done() const {
    return scheduleIndex >= 5 || static_cast<int64_t>(ticks_.now() - origin_) >= toMs_;
}

double FrameSkip::progress() const {
    if (done() || toMs_ <= 0) return 1;
    return std::clamp(static_cast<double>(ticks_.now() - origin_) / static_cast<double>(toMs_), 0.0, 1.0);
}

bool FrameSkip::advance(PartManager& manager, GatedRenderer& gate, double sliceMs) {
    if (done()) return true;
    // Textures, blending, line width and the projection still reach OpenGL, so later frames find
    // them as after a played stretch; only pixels are skipped.
    gate.setDrawing(false);
    gate.flush();
    setDiscarding(true);
    const double until = platform::monotonicMs() + sliceMs;
    do {
        advanceSchedule(manager);
        manager.renderCurrent();
        // The same span of samples a capture writes for this frame: the music moves on exactly.
        const uint32_t before = ticks_.now() - origin_;
        ticks_.framePresented();
        const uint32_t after = ticks_.now() - origin_;
        for (uint64_t left = sampleAt(after) - sampleAt(before); left > 0;) {
            const uint64_t count = std::min<uint64_t>(left, dropped_.size() / 2);
            platform::SoundStream::mix(dropped_.data(), static_cast<int>(count));
            left -= count;
        }
        ++frames_;
    } while (!done() && platform::monotonicMs() < until);
    gate.flush();
    setDiscarding(false);
    gate.setDrawing(true);
    return done();
}

uint64_t skipFrames(int64_t toMs, platform::TickSource& ticks, PartManager& manager, GatedRenderer& gate) {
    FrameSkip skip(toMs, ticks);
    while (!skip.advance(manager, gate, std::numeric_limits<double>::infinity())) {
    }
    return skip.frames();
}

void SkipTickSource::framePresented() {
    // The frame just run read `elapsed`; the next one reads it plus the step, and the one after
    // that switches parts if the next one reached the duration.
    const int32_t left = scheduleIndex < 5 ? partDurations[scheduleIndex] - Clock::instance().elapsedMs() : 0;
    const uint32_t step = left <= static_cast<int32_t>(2 * CoarseMs) ? FineMs : CoarseMs;
    const uint32_t remaining = until_ - now_;
    now_ += remaining > 0 && remaining < step ? remaining : step;
}

RealTimeStart::RealTimeStart(int64_t startMs) : startMs_(startMs) {
    platform::SoundStream::initOutputWithoutDevice(platform::SoundStream::Rate);
}

void RealTimeStart::begin() {
    stepped_ = std::make_unique<SkipTickSource>(platform::tickSource().now(), static_cast<uint32_t>(startMs_));
    platform::setTickSource(stepped_.get());
    // The first part's clock counts from the first skipped frame, as in a capture, rather than from
    // its activation a few milliseconds of start-up earlier: a start reaches the same state every time.
    Clock::instance().restart();
    skip_ = std::make_unique<FrameSkip>(startMs_, *stepped_);
}

void RealTimeStart::openSteadyDevice() {
    platform::SoundStream::shutdownOutput();
    // A device's start can take a while and come in fits (with PulseAudio, half a second before
    // its second block): it plays silence until it has taken blocks for a while, and the music and
    // the clock go on from then, as they do when the device starts in the silent lead-in.
    platform::SoundStream::holdStreams(true);
    if (!platform::SoundStream::initOutput(platform::SoundStream::Rate)) throw 0;
    if (!platform::SoundStream::startOutput()) throw 2;
    platform::SoundStream::waitForSteadyOutput(SteadyMs, 3000);
    platform::SoundStream::holdStreams(false);
}

void RealTimeStart::finish() {
    openSteadyDevice();
    resumed_ = std::make_unique<platform::ResumedTickSource>(stepped_->now());
    platform::setTickSource(resumed_.get());
}

bool RealTimeStart::advance(PartManager& manager, GatedRenderer& gate, double sliceMs) {
    if (resumed_) return true;
    if (!skip_) begin();
    const bool reached = skip_->advance(manager, gate, sliceMs);
    if (onProgress) onProgress(skip_->progress());
    if (!reached) return false;
    finish();
    return true;
}

void RealTimeStart::run(PartManager& manager, GatedRenderer& gate) {
    while (!advance(manager, gate, std::numeric_limits<double>::infinity())) {
    }
}
