// Inside the sound layer: the streams' shared list, the lock that guards it and the mix, shared by
// the stream code and the output below it (SDL's audio device, or a page's Web Audio).
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform::sound {

class Mp3Stream;

// The one output all streams play through. Our own mutex (not a device lock) guards the streams so
// that the deviceless capture path is just as safe as a device thread.
struct Output {
    std::mutex mutex;
    std::vector<Mp3Stream*> streams;  // every live stream; only the playing ones are heard
    bool open = false;
    bool device = false;  // a real output consumes the streams (the capture's has none)
    bool held = false;    // the streams are held where they are: the output plays silence
};

// Never destroyed: streams owned by static objects may unregister during exit.
Output& output();
// Mixes the next `frames` stereo frames of every playing stream into `out` (silence while held).
// Caller holds the output mutex.
void mixLocked(int16_t* out, int frames);
// Frames mixed for the output but not yet heard; 0 without a device. Caller holds the output mutex.
// Each output defines it.
int64_t heldFramesLocked();
// Whether the output's device has taken its first block, and when (`at`), for waitForSteadyOutput.
// An output with nothing to wait for (no device, or a page's, which must never block) says NoDevice.
// Caller holds the output mutex. Each output defines it.
enum class FirstTake { NoDevice, NotYet, Taken };
FirstTake firstTakeLocked(std::chrono::steady_clock::time_point& at);

// How an output with a device keeps it (SoundStream::keepOutput, once a frame): `lost` says why the
// device went away, or nothing while it plays; `drop` closes the lost one; `reopen` opens and starts
// a new one, quietly, true when it did; `name` is the output's name for the lines, like " (pulseaudio)"
// (may be empty). Made once a frame: nothing in it allocates.
struct DeviceKeeper {
    const char* (*lost)();
    void (*drop)();
    bool (*reopen)();
    const char* name;
};
// Whether the streams are heard now: a loss is said once and the lost device dropped; while there is
// none a new one is tried every RetryEvery, and its return said.
constexpr auto RetryEvery = std::chrono::seconds(2);
void keepDevice(const DeviceKeeper& keeper);
// After the output is shut down: no loss is remembered.
void forgetDeviceLoss();

}  // namespace platform::sound
