// The sound output on the desktop: an SDL audio device whose callback takes the mix, and the
// measurement of how much audio the device holds.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/SoundOutput.h"
#include "platform/SoundStream.h"

namespace platform {

namespace {

using sound::output;

// What the device holds, for heardFrame(): the buffer SDL reports, and the size of the last block
// the callback mixed with the moment it did (no block yet: lastBlockFrames is 0). Guarded by the
// output mutex.
struct Device {
    SDL_AudioDeviceID id = 0;  // 0 without a device
    int deviceFrames = 0;
    int lastBlockFrames = 0;
    std::chrono::steady_clock::time_point lastBlockAt;
    // The measurement of how full the device is just after it takes a block: from its first block
    // on, every take is compared with real time, for the first MeasureSeconds.
    std::chrono::steady_clock::time_point firstBlockAt;
    int64_t framesTaken = 0;
    double fullFrames = 0;  // the most the takes ran ahead of real time
};

Device& device() {
    static Device* instance = new Device;
    return *instance;
}

// How long the device's takes are compared with real time to measure its buffer: long enough for
// its first fill and a few dozen blocks after it, short enough that the output clock's own drift
// (a few hundred parts per million) is still well under a millisecond.
constexpr double MeasureSeconds = 2.0;

// Frames mixed for the device but not yet heard; caller holds the output mutex. A callback output
// takes a block whenever the device has room for one, so just after a take the device is as full
// as it gets, and it drains at the output rate until the next take. How full is measured: the
// device plays from its first take on, so the frames taken by then less the frames real time has
// played since is what it holds; the most seen is its fill. Before the first take, the buffer SDL
// reports stands in.
int64_t deviceHeldFrames() {
    const Device& out = device();
    if (out.id == 0) return 0;
    if (out.lastBlockFrames == 0) return out.deviceFrames;
    const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - out.lastBlockAt).count();
    const double left = out.fullFrames - since * SoundStream::Rate;
    return static_cast<int64_t>(std::max(0.0, left));
}

void deviceCallback(void*, Uint8* buffer, int bytes) {
    std::lock_guard<std::mutex> lock(output().mutex);
    const int frames = bytes / SoundStream::BytesPerFrame;
    sound::mixLocked(reinterpret_cast<int16_t*>(buffer), frames);
    Device& out = device();
    const auto now = std::chrono::steady_clock::now();
    if (out.lastBlockFrames == 0) out.firstBlockAt = now;
    out.lastBlockFrames = frames;
    out.lastBlockAt = now;
    out.framesTaken += frames;
    const double played = std::chrono::duration<double>(now - out.firstBlockAt).count();
    if (played <= MeasureSeconds) {
        const double ahead = static_cast<double>(out.framesTaken) - played * SoundStream::Rate;
        out.fullFrames = std::max(out.fullFrames, ahead);
    }
}

}  // namespace

int64_t sound::heldFramesLocked() { return deviceHeldFrames(); }

sound::FirstTake sound::firstTakeLocked(std::chrono::steady_clock::time_point& at) {
    const Device& out = device();
    if (out.id == 0) return FirstTake::NoDevice;
    if (out.lastBlockFrames == 0) return FirstTake::NotYet;
    at = out.firstBlockAt;
    return FirstTake::Taken;
}

bool SoundStream::initOutput(int rate) {
    sound::Output& out = output();
    if (out.open) return true;
    if (rate != Rate) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "rulo_p: no audio: %s\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = Rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = DeviceFrames;
    wanted.callback = &deviceCallback;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware wants, we always mix this format.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        std::fprintf(stderr, "rulo_p: cannot open the audio device: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    std::lock_guard<std::mutex> lock(out.mutex);
    Device& d = platform::device();
    d.id = device;
    d.deviceFrames = obtained.samples;
    d.lastBlockFrames = 0;
    d.framesTaken = 0;
    d.fullFrames = 0;
    out.device = true;
    out.open = true;
    return true;
}

bool SoundStream::startOutput() {
    const sound::Output& out = output();
    if (!out.open) return false;
    if (device().id != 0) SDL_PauseAudioDevice(device().id, 0);
    return true;
}

void SoundStream::shutdownOutput() {
    sound::Output& out = output();
    if (!out.open) return;
    if (device().id != 0) {
        // Must not hold our mutex here: closing waits for the callback, which takes it.
        SDL_CloseAudioDevice(device().id);
        device().id = 0;
        out.device = false;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    out.open = false;
}

double SoundStream::outputLatencyMs() {
    std::lock_guard<std::mutex> lock(output().mutex);
    const Device& out = device();
    if (out.id == 0) return 0;
    // Held frames, averaged over the time between two takes; before the first take, SDL's figure.
    const double average = out.lastBlockFrames == 0 ? out.deviceFrames : out.fullFrames - out.lastBlockFrames / 2.0;
    return std::max(0.0, average) * 1000.0 / Rate;
}

}  // namespace platform
