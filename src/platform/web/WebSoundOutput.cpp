// The sound output in a web page: the mix is handed to the page's AudioContext in blocks scheduled
// back to back a little ahead of its clock, topped up once per frame, so that a slow frame does not
// starve it; what is heard is read from the context's clock less its output latency.
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/AudioSchedule.h"
#include "platform/SoundOutput.h"
#include "platform/SoundStream.h"

extern "C" {
// web/lib/rulo_audio.js
int rulo_audio_open();
double rulo_audio_time();
double rulo_audio_latency();
void rulo_audio_play(const int16_t* samples, int frames, int rate, double when);
void rulo_audio_close();
}

namespace platform {

namespace {

using sound::output;

// A block is 46 ms; 0.3 s ahead covers a frame that takes that long. After running dry the next
// block goes 50 ms ahead of the clock: the page's reading of it may be a render quantum or two old.
constexpr int BlockFrames = 2048;
constexpr double LeadSeconds = 0.3;
constexpr double MarginSeconds = 0.05;

// Guarded by the output mutex (there are no other threads here, but the stream code takes it).
struct WebOutput {
    bool running = false;  // started: the schedule is fed
    AudioSchedule schedule{SoundStream::Rate, LeadSeconds, MarginSeconds};
    int16_t block[BlockFrames * 2] = {};
    // The latency figure: what is held, sampled before and after every top-up.
    double heldSum = 0;
    int64_t heldSamples = 0;
};

WebOutput& web() {
    static WebOutput* instance = new WebOutput;
    return *instance;
}

double heardTime() { return rulo_audio_time() - rulo_audio_latency(); }

}  // namespace

int64_t sound::heldFramesLocked() {
    if (!output().device || !web().running) return 0;
    return web().schedule.heldFrames(heardTime());
}

namespace sound {

// Once per frame, and when the output starts.
void topUpOutput() {
    std::lock_guard<std::mutex> lock(output().mutex);
    WebOutput& out = web();
    if (!output().device || !out.running) return;
    const double now = rulo_audio_time();
    const double heard = now - rulo_audio_latency();
    out.heldSum += static_cast<double>(out.schedule.heldFrames(heard));
    ++out.heldSamples;
    if (!out.schedule.wantsMore(now)) return;
    while (out.schedule.wantsMore(now)) {
        const double start = out.schedule.nextStart(now);
        mixLocked(out.block, BlockFrames);
        rulo_audio_play(out.block, BlockFrames, SoundStream::Rate, start);
        out.schedule.scheduled(start, BlockFrames);
    }
    out.heldSum += static_cast<double>(out.schedule.heldFrames(heard));
    ++out.heldSamples;
}

}  // namespace sound

bool SoundStream::initOutput(int rate) {
    sound::Output& out = output();
    if (out.open) return true;
    if (rate != Rate) return false;
    if (!rulo_audio_open()) {
        std::fprintf(stderr, "rulo_p: no audio: the page gave the show no AudioContext (Module.ruloAudioContext)\n");
        return false;
    }
    std::lock_guard<std::mutex> lock(out.mutex);
    web().schedule.reset();
    web().heldSum = 0;
    web().heldSamples = 0;
    web().running = false;
    out.device = true;
    out.open = true;
    return true;
}

bool SoundStream::startOutput() {
    if (!output().open) return false;
    if (output().device) {
        {
            std::lock_guard<std::mutex> lock(output().mutex);
            web().running = true;
        }
        sound::topUpOutput();
    }
    return true;
}

void SoundStream::shutdownOutput() {
    sound::Output& out = output();
    if (!out.open) return;
    if (out.device) {
        // What is scheduled would otherwise play on for a few hundred milliseconds.
        rulo_audio_close();
        std::lock_guard<std::mutex> lock(out.mutex);
        web().running = false;
        web().schedule.reset();
        out.device = false;
    }
    out.open = false;
}

// The context's clock runs steadily from the moment it plays, and the schedule is ours: there is
// nothing to wait for (and a page must never block).
sound::FirstTake sound::firstTakeLocked(std::chrono::steady_clock::time_point&) { return FirstTake::NoDevice; }

// The page itself watches its AudioContext (interrupted, suspended, closed) and says so.
void SoundStream::keepOutput() {}

double SoundStream::outputLatencyMs() {
    std::lock_guard<std::mutex> lock(output().mutex);
    const WebOutput& out = web();
    if (!output().device || out.heldSamples == 0) return 0;
    return out.heldSum / static_cast<double>(out.heldSamples) * 1000.0 / Rate;
}

}  // namespace platform
