// The sound output on Windows: waveOut, fed by a thread of its own that keeps a few blocks queued.
// waveOut says how many samples have been played, so what is held (and so what is heard) is read
// from the device itself rather than estimated from when blocks were taken.
#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Diagnostic.h"
#include "platform/SoundOutput.h"
#include "platform/SoundStream.h"

namespace platform {

namespace {

using sound::output;

// Blocks queued at once and their size: 4 x 1024 frames, the 93 ms that the other desktop output
// asks of its device, so that a show on two busy cores does not run dry.
constexpr int Blocks = 4;
constexpr int BlockFrames = SoundStream::DeviceFrames / Blocks;

// Guarded by the output mutex, but for the handles, which only the opening and closing thread
// touches while the feeder is not running.
struct Device {
    HWAVEOUT handle = nullptr;
    HANDLE wake = nullptr;  // signalled by waveOut whenever a block is done
    std::vector<int16_t> samples = std::vector<int16_t>(static_cast<size_t>(Blocks) * BlockFrames * 2);
    WAVEHDR headers[Blocks] = {};
    std::thread feeder;
    std::atomic<bool> stop{false};
    int64_t framesWritten = 0;
    bool started = false;
    std::chrono::steady_clock::time_point firstBlockAt;
    // What was held just after each block was queued, and just before: their mean is the latency.
    double heldSum = 0;
    int64_t heldCount = 0;
    // The first failure of waveOut in the feeder (the device gone: MMSYSERR_NODRIVER); it then stops.
    std::atomic<MMRESULT> failure{MMSYSERR_NOERROR};
};

Device& device() {
    static Device* instance = new Device;
    return *instance;
}

// Frames queued but not yet played; caller holds the output mutex.
int64_t deviceHeldFrames() {
    Device& out = device();
    if (!out.handle || out.framesWritten == 0) return 0;
    MMTIME played{};
    played.wType = TIME_SAMPLES;
    if (waveOutGetPosition(out.handle, &played, sizeof(played)) != MMSYSERR_NOERROR || played.wType != TIME_SAMPLES)
        return 0;
    // The counter is 32 bits: it wraps after 27 hours, long after the show.
    return std::max<int64_t>(0, out.framesWritten - static_cast<int64_t>(played.u.sample));
}

void queueBlock(Device& out, int index) {
    WAVEHDR& header = out.headers[index];
    {
        std::lock_guard<std::mutex> lock(output().mutex);
        out.heldSum += static_cast<double>(deviceHeldFrames());
        sound::mixLocked(reinterpret_cast<int16_t*>(header.lpData), BlockFrames);
        if (out.framesWritten == 0) out.firstBlockAt = std::chrono::steady_clock::now();
        out.framesWritten += BlockFrames;
        out.heldSum += static_cast<double>(deviceHeldFrames() + BlockFrames);
        out.heldCount += 2;
    }
    header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
    const MMRESULT result = waveOutWrite(out.handle, &header, sizeof(header));
    if (result != MMSYSERR_NOERROR) out.failure = result;
}

void feed() {
    Device& out = device();
    // The feeder's work is tiny but must come on time: the pictures' threads must not keep it waiting.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    for (int i = 0; i < Blocks; ++i) queueBlock(out, i);
    while (!out.stop.load() && out.failure.load() == MMSYSERR_NOERROR) {
        WaitForSingleObject(out.wake, 50);
        for (int i = 0; i < Blocks && !out.stop.load() && out.failure.load() == MMSYSERR_NOERROR; ++i)
            if (out.headers[i].dwFlags & WHDR_DONE) queueBlock(out, i);
    }
}

std::string waveOutError(MMRESULT code) {
    char text[MAXERRORLENGTH] = {};
    if (waveOutGetErrorTextA(code, text, sizeof(text)) != MMSYSERR_NOERROR) return "error " + std::to_string(code);
    return text;
}

}  // namespace

int64_t sound::heldFramesLocked() { return deviceHeldFrames(); }

sound::FirstTake sound::firstTakeLocked(std::chrono::steady_clock::time_point& at) {
    const Device& out = device();
    if (!out.handle) return FirstTake::NoDevice;
    if (out.framesWritten == 0) return FirstTake::NotYet;
    at = out.firstBlockAt;
    return FirstTake::Taken;
}

namespace {

// Opens the default device, its blocks prepared, the feeder not yet running; false when it cannot,
// with the reason told when `say`.
bool openDevice(bool say) {
    Device& d = device();
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = SoundStream::Rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = SoundStream::BytesPerFrame;
    format.nAvgBytesPerSec = SoundStream::Rate * SoundStream::BytesPerFrame;
    d.wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const MMRESULT result = waveOutOpen(&d.handle, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(d.wake), 0,
                                        CALLBACK_EVENT);
    if (result != MMSYSERR_NOERROR) {
        if (say) tell("cannot open the audio device: %s", waveOutError(result).c_str());
        CloseHandle(d.wake);
        d.wake = nullptr;
        d.handle = nullptr;
        return false;
    }
    for (int i = 0; i < Blocks; ++i) {
        WAVEHDR& header = d.headers[i];
        header = WAVEHDR{};
        header.lpData = reinterpret_cast<LPSTR>(d.samples.data() + static_cast<size_t>(i) * BlockFrames * 2);
        header.dwBufferLength = BlockFrames * SoundStream::BytesPerFrame;
        waveOutPrepareHeader(d.handle, &header, sizeof(header));
    }
    std::lock_guard<std::mutex> lock(output().mutex);
    d.framesWritten = 0;
    d.heldSum = 0;
    d.heldCount = 0;
    d.started = false;
    d.failure = MMSYSERR_NOERROR;
    return true;
}

void startFeeder() {
    Device& d = device();
    if (d.handle && !d.started) {
        d.started = true;
        d.stop = false;
        d.feeder = std::thread(feed);
    }
}

// Must not hold our mutex here: the feeder takes it for every block.
void closeDevice() {
    Device& d = device();
    if (!d.handle) return;
    d.stop = true;
    if (d.feeder.joinable()) d.feeder.join();
    waveOutReset(d.handle);
    for (WAVEHDR& header : d.headers) waveOutUnprepareHeader(d.handle, &header, sizeof(header));
    waveOutClose(d.handle);
    CloseHandle(d.wake);
    std::lock_guard<std::mutex> lock(output().mutex);
    d.handle = nullptr;
    d.wake = nullptr;
    d.started = false;
}

// A device that went away fails the feeder's writes, or its position while blocks wait.
const char* deviceLost() {
    static std::string reason;
    MMRESULT failure = device().failure.load();
    MMTIME played{};
    played.wType = TIME_SAMPLES;
    if (failure == MMSYSERR_NOERROR) failure = waveOutGetPosition(device().handle, &played, sizeof(played));
    if (failure == MMSYSERR_NOERROR) return nullptr;
    reason = waveOutError(failure);
    return reason.c_str();
}

bool reopenDevice() {
    if (!openDevice(false)) return false;
    startFeeder();
    return true;
}

}  // namespace

bool SoundStream::initOutput(int rate) {
    sound::Output& out = output();
    if (out.open) return true;
    if (rate != Rate) return false;
    if (!openDevice(true)) return false;
    std::lock_guard<std::mutex> lock(out.mutex);
    out.device = true;
    out.open = true;
    return true;
}

void SoundStream::keepOutput() {
    const sound::Output& out = output();
    if (out.open && out.device) sound::keepDevice({deviceLost, closeDevice, reopenDevice, ""});
}

bool SoundStream::startOutput() {
    const sound::Output& out = output();
    if (!out.open) return false;
    startFeeder();
    return true;
}

void SoundStream::shutdownOutput() {
    sound::Output& out = output();
    if (!out.open) return;
    closeDevice();
    sound::forgetDeviceLoss();
    out.device = false;
    out.open = false;
}

double SoundStream::outputLatencyMs() {
    std::lock_guard<std::mutex> lock(output().mutex);
    const Device& d = device();
    if (!d.handle) return 0;
    // Before the first block: the whole queue, which is what the first frame will wait.
    const double average = d.heldCount == 0 ? Blocks * BlockFrames : d.heldSum / static_cast<double>(d.heldCount);
    return average * 1000.0 / Rate;
}

}  // namespace platform
