// The sound output on the desktop: an SDL audio device whose callback takes the mix, and the
// measurement of how much audio the device holds.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/Diagnostic.h"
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
    // " (DRIVER)": SDL's audio driver that opened the last device, named in the lines of its loss
    // (kept here: the audio layer is shut down while the device is lost).
    char driverName[64] = " (no driver)";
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

namespace {

// Opens the default device for the mix, paused; 0 when it cannot, with the reason told when `say`.
SDL_AudioDeviceID openDevice(int& deviceFrames, bool say) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (say) tell("no audio: %s", SDL_GetError());
        return 0;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = SoundStream::Rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = SoundStream::DeviceFrames;
    wanted.callback = &deviceCallback;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware wants, we always mix this format.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        if (say) tell("cannot open the audio device: %s", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    deviceFrames = obtained.samples;
    return device;
}

// Takes `id` up as the output's device, measured anew.
void adoptDevice(SDL_AudioDeviceID id, int deviceFrames) {
    std::lock_guard<std::mutex> lock(output().mutex);
    Device& d = device();
    d.id = id;
    if (const char* driver = SDL_GetCurrentAudioDriver()) std::snprintf(d.driverName, sizeof d.driverName, " (%s)", driver);
    d.deviceFrames = deviceFrames;
    d.lastBlockFrames = 0;
    d.framesTaken = 0;
    d.fullFrames = 0;
}

// Closes the device and the audio layer under it. Must not hold our mutex: closing waits for the
// callback, which takes it.
void dropDevice() {
    const SDL_AudioDeviceID id = device().id;
    if (id == 0) return;
    SDL_CloseAudioDevice(id);
    {
        std::lock_guard<std::mutex> lock(output().mutex);
        device().id = 0;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// SDL marks a device it lost as stopped (its thread then paces the callback by itself, to no one:
// the streams would move on unheard).
const char* deviceLost() {
    return SDL_GetAudioDeviceStatus(device().id) == SDL_AUDIO_STOPPED ? "its device or sound server went away" : nullptr;
}

bool reopenDevice() {
    int deviceFrames = 0;
    const SDL_AudioDeviceID id = openDevice(deviceFrames, false);
    if (id == 0) return false;
    adoptDevice(id, deviceFrames);
    SDL_PauseAudioDevice(id, 0);
    return true;
}

}  // namespace

bool SoundStream::initOutput(int rate) {
    sound::Output& out = output();
    if (out.open) return true;
    if (rate != Rate) return false;
    int deviceFrames = 0;
    const SDL_AudioDeviceID id = openDevice(deviceFrames, true);
    if (id == 0) return false;
    adoptDevice(id, deviceFrames);
    std::lock_guard<std::mutex> lock(out.mutex);
    out.device = true;
    out.open = true;
    return true;
}

void SoundStream::keepOutput() {
    const sound::Output& out = output();
    if (out.open && out.device) sound::keepDevice({deviceLost, dropDevice, reopenDevice, device().driverName});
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
    if (out.device) {
        dropDevice();
        out.device = false;
        sound::forgetDeviceLoss();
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
