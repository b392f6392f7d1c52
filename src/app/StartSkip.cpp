#include "app/StartSkip.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include "app/Capture.h"
#include "app/FrameLoop.h"
#include "parts/PartManager.h"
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

uint64_t skipFrames(int64_t toMs, platform::TickSource& ticks, PartManager& manager, GatedRenderer& gate) {
    // Textures, blending, line width and the projection still reach OpenGL, so later frames find
    // them as after a played stretch; only pixels are skipped.
    gate.setDrawing(false);
    gate.flush();
    setDiscarding(true);
    const uint32_t origin = ticks.now();
    std::vector<int16_t> dropped(4096 * 2);
    uint64_t frames = 0;
    while (scheduleIndex < 5 && static_cast<int64_t>(ticks.now() - origin) < toMs) {
        advanceSchedule(manager);
        manager.renderCurrent();
        // The same span of samples a capture writes for this frame: the music moves on exactly.
        const uint32_t before = ticks.now() - origin;
        ticks.framePresented();
        const uint32_t after = ticks.now() - origin;
        for (uint64_t left = sampleAt(after) - sampleAt(before); left > 0;) {
            const uint64_t count = std::min<uint64_t>(left, dropped.size() / 2);
            platform::SoundStream::mix(dropped.data(), static_cast<int>(count));
            left -= count;
        }
        ++frames;
    }
    gate.flush();
    setDiscarding(false);
    gate.setDrawing(true);
    return frames;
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

void RealTimeStart::run(PartManager& manager, GatedRenderer& gate) {
    stepped_ = std::make_unique<SkipTickSource>(platform::tickSource().now(), static_cast<uint32_t>(startMs_));
    platform::setTickSource(stepped_.get());
    // The first part's clock counts from the first skipped frame, as in a capture, rather than from
    // its activation a few milliseconds of start-up earlier: a start reaches the same state every time.
    Clock::instance().restart();
    skipFrames(startMs_, *stepped_, manager, gate);
    platform::SoundStream::shutdownOutput();
    // A device's start can take a while and come in fits (with PulseAudio, half a second before
    // its second block): it plays silence until it has taken blocks for a while, and the music and
    // the clock go on from then, as they do when the device starts in the silent lead-in.
    platform::SoundStream::holdStreams(true);
    if (!platform::SoundStream::initOutput(platform::SoundStream::Rate)) throw 0;
    if (!platform::SoundStream::startOutput()) throw 2;
    platform::SoundStream::waitForSteadyOutput(SteadyMs, 3000);
    platform::SoundStream::holdStreams(false);
    resumed_ = std::make_unique<platform::ResumedTickSource>(stepped_->now());
    platform::setTickSource(resumed_.get());
}
