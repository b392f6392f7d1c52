#include "platform/SoundStream.h"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

class Mp3Stream;

// The one output all streams play through. Our own mutex (not the SDL device lock) guards the
// streams so that the deviceless capture path is just as safe as the device thread.
struct Output {
    std::mutex mutex;
    std::vector<Mp3Stream*> streams;  // every live stream; only the playing ones are heard
    SDL_AudioDeviceID device = 0;     // 0 without a device
    bool open = false;
    // What the device holds, for heardFrame(): the buffer SDL reports, and the size of the last
    // block the callback mixed with the moment it did (no block yet: lastBlockFrames is 0).
    int deviceFrames = 0;
    int lastBlockFrames = 0;
    std::chrono::steady_clock::time_point lastBlockAt;
    // The measurement of how full the device is just after it takes a block: from its first block
    // on, every take is compared with real time, for the first MeasureSeconds.
    std::chrono::steady_clock::time_point firstBlockAt;
    bool held = false;  // the streams are held where they are: the device plays silence
    int64_t framesTaken = 0;
    double fullFrames = 0;  // the most the takes ran ahead of real time
};

// Never destroyed: streams owned by static objects may unregister during exit.
Output& output() {
    static Output* instance = new Output;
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
int64_t heldFramesLocked() {
    const Output& out = output();
    if (out.device == 0) return 0;
    if (out.lastBlockFrames == 0) return out.deviceFrames;
    const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - out.lastBlockAt).count();
    const double left = out.fullFrames - since * SoundStream::Rate;
    return static_cast<int64_t>(std::max(0.0, left));
}

// mpg123 reads the MP3 straight from the borrowed block through these.
struct MemoryReader {
    const uint8_t* data;
    int64_t size;
    int64_t position;
};

mpg123_ssize_t readMemory(void* handle, void* destination, size_t count) {
    auto* reader = static_cast<MemoryReader*>(handle);
    int64_t n = std::min<int64_t>(static_cast<int64_t>(count), reader->size - reader->position);
    if (n <= 0) return 0;
    std::memcpy(destination, reader->data + reader->position, static_cast<size_t>(n));
    reader->position += n;
    return static_cast<mpg123_ssize_t>(n);
}

off_t seekMemory(void* handle, off_t offset, int whence) {
    auto* reader = static_cast<MemoryReader*>(handle);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? reader->position : reader->size;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    int64_t target = base + static_cast<int64_t>(offset);
    if (target < 0 || target > reader->size) return -1;
    reader->position = target;
    return static_cast<off_t>(target);
}

// Decodes an MP3 to interleaved 16-bit stereo at SoundStream::Rate. Gapless decoding drops the
// encoder's delay and padding (given a LAME/Info tag), so sample n of the result is sample n of what
// was encoded. The whole file is decoded once, so that seeks are exact copies: open() checks that the
// bytes decode and keeps the first samples; decodeRest() does the rest, on the stream's own thread,
// so that making a stream costs the show's start-up next to nothing (decoding runs at several
// hundred times real time and is long done when the music starts).
class Mp3Decoder {
public:
    // False when nothing decodable is found.
    bool open(const uint8_t* data, int32_t size) {
        static const bool initialised = mpg123_init() == MPG123_OK;
        if (!initialised) return false;
        int error = MPG123_OK;
        handle_.reset(mpg123_new(nullptr, &error));
        if (!handle_) return false;
        mpg123_handle* mh = handle_.get();
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_STEREO, 0.0);
        mpg123_format_none(mh);
        if (mpg123_format(mh, SoundStream::Rate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK) return false;
        reader_ = MemoryReader{data, size, 0};
        if (mpg123_replace_reader_handle(mh, &readMemory, &seekMemory, nullptr) != MPG123_OK) return false;
        if (mpg123_open_handle(mh, &reader_) != MPG123_OK) return false;

        off_t expected = mpg123_length(mh);  // exact with a LAME tag, an estimate otherwise
        // The tag's frame count is the file's own claim: trust it only as far as the bytes could go.
        // No MP3 frame decodes to more than about 44 output frames per byte (8 kbit/s at 8 kHz).
        const off_t mostFrames = static_cast<off_t>(size) * 64;
        if (expected > mostFrames) expected = mostFrames;
        if (expected > 0) pcm_.reserve(static_cast<size_t>(expected) * 2 + 4096);
        while (used_ == 0 && step()) {
        }
        long rate = 0;
        int channels = 0, encoding = 0;
        const bool formatOk = mpg123_getformat(mh, &rate, &channels, &encoding) == MPG123_OK &&
                              rate == SoundStream::Rate && channels == 2 && encoding == MPG123_ENC_SIGNED_16;
        return formatOk && used_ >= 2;
    }

    // Decodes to the end (or until `cancel` is set) and hands over the samples.
    std::vector<int16_t> decodeRest(const std::atomic<bool>& cancel) {
        while (!cancel.load(std::memory_order_relaxed) && step()) {
        }
        mpg123_close(handle_.get());
        used_ -= used_ % 2;
        pcm_.resize(used_);
        return std::move(pcm_);
    }

private:
    // One read; false at the end of the data or at an error (whatever decoded before is kept, as
    // for a truncated file).
    bool step() {
        const size_t chunkSamples = 16384;
        if (pcm_.size() < used_ + chunkSamples) pcm_.resize(used_ + chunkSamples);
        size_t done = 0;
        const int result =
            mpg123_read(handle_.get(), reinterpret_cast<unsigned char*>(pcm_.data() + used_), chunkSamples * 2, &done);
        used_ += done / 2;
        return result == MPG123_OK || result == MPG123_NEW_FORMAT;
    }

    std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)> handle_{nullptr, &mpg123_delete};
    MemoryReader reader_{};
    std::vector<int16_t> pcm_;
    size_t used_ = 0;
};

class Mp3Stream : public SoundStream {
public:
    // Decoding goes on in the background; anything that needs the whole stream waits for it.
    explicit Mp3Stream(std::unique_ptr<Mp3Decoder> decoder) {
        decoder_ = std::thread([this, decoder = std::move(decoder)] {
            std::vector<int16_t> pcm = decoder->decodeRest(cancel_);
            std::lock_guard<std::mutex> lock(decodeMutex_);
            pcm_ = std::move(pcm);
            frames_ = static_cast<int64_t>(pcm_.size() / 2);
            decoded_.store(true, std::memory_order_release);
            decodedSignal_.notify_all();
        });
        std::lock_guard<std::mutex> lock(output().mutex);
        output().streams.push_back(this);
    }
    ~Mp3Stream() override {
        {
            std::lock_guard<std::mutex> lock(output().mutex);
            auto& list = output().streams;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
        cancel_ = true;
        decoder_.join();
    }

    bool play(bool) override {
        std::lock_guard<std::mutex> lock(output().mutex);
        state_ = atStart() || frame_ < frames() ? State::Playing : State::Stopped;
        return true;
    }
    bool pause() override {
        std::lock_guard<std::mutex> lock(output().mutex);
        if (state_ != State::Playing) return false;
        state_ = State::Paused;
        return true;
    }
    bool resume() override {
        std::lock_guard<std::mutex> lock(output().mutex);
        state_ = atStart() || frame_ < frames() ? State::Playing : State::Stopped;
        return true;
    }
    bool setPosition(int64_t bytes) override {
        // The start is always there: rewinding never has to wait for the decoding.
        if (bytes < 0 || (bytes >= BytesPerFrame && bytes / BytesPerFrame > frames())) return false;
        std::lock_guard<std::mutex> lock(output().mutex);
        frame_ = bytes / BytesPerFrame;
        if (state_ == State::Playing && !atStart() && frame_ >= frames()) state_ = State::Stopped;
        return true;
    }
    int64_t position() const override {
        std::lock_guard<std::mutex> lock(output().mutex);
        return frame_ * BytesPerFrame;
    }
    int64_t seconds2Bytes(double seconds) const override {
        double frames = std::floor(seconds * Rate);
        if (!std::isfinite(frames) || std::fabs(frames) > 1e15) return -1;
        return static_cast<int64_t>(frames) * BytesPerFrame;
    }
    int64_t length() const override { return frames() * BytesPerFrame; }
    State state() const override {
        std::lock_guard<std::mutex> lock(output().mutex);
        return state_;
    }
    int64_t heardFrame() const override {
        std::lock_guard<std::mutex> lock(output().mutex);
        return frame_ - heldFramesLocked();
    }

    // Caller holds the output mutex.
    void mixInto(int16_t* out, int frames) {
        if (state_ != State::Playing) return;
        const int64_t total = this->frames();
        int64_t n = std::min<int64_t>(frames, total - frame_);
        const int16_t* source = pcm_.data() + frame_ * 2;
        for (int64_t i = 0; i < n * 2; ++i) {
            int sum = out[i] + source[i];
            out[i] = static_cast<int16_t>(std::clamp(sum, -32768, 32767));
        }
        frame_ += n;
        if (frame_ >= total) state_ = State::Stopped;
    }

private:
    // The stream's length in frames, once the decoding has finished (waits for it until then).
    int64_t frames() const {
        if (!decoded_.load(std::memory_order_acquire)) {
            std::unique_lock<std::mutex> lock(decodeMutex_);
            decodedSignal_.wait(lock, [this] { return decoded_.load(std::memory_order_acquire); });
        }
        return frames_;
    }
    // At the first frame, which open() found decodable: no need to know the length yet.
    bool atStart() const { return frame_ == 0 && !decoded_.load(std::memory_order_acquire); }

    std::vector<int16_t> pcm_;  // written once by the decoder, read only after decoded_
    int64_t frames_ = 0;
    std::atomic<bool> decoded_{false};
    std::atomic<bool> cancel_{false};
    mutable std::mutex decodeMutex_;
    mutable std::condition_variable decodedSignal_;
    std::thread decoder_;
    int64_t frame_ = 0;
    State state_ = State::Stopped;
};

// Caller holds the output mutex.
void mixLocked(int16_t* out, int frames) {
    std::memset(out, 0, static_cast<size_t>(frames) * SoundStream::BytesPerFrame);
    if (output().held) return;
    for (Mp3Stream* stream : output().streams) stream->mixInto(out, frames);
}

void deviceCallback(void*, Uint8* buffer, int bytes) {
    std::lock_guard<std::mutex> lock(output().mutex);
    const int frames = bytes / SoundStream::BytesPerFrame;
    mixLocked(reinterpret_cast<int16_t*>(buffer), frames);
    Output& out = output();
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

bool SoundStream::initOutput(int rate) {
    Output& out = output();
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
    out.device = device;
    out.deviceFrames = obtained.samples;
    out.lastBlockFrames = 0;
    out.framesTaken = 0;
    out.fullFrames = 0;
    out.open = true;
    return true;
}

bool SoundStream::initOutputWithoutDevice(int rate) {
    Output& out = output();
    if (out.open) return out.device == 0;
    if (rate != Rate) return false;
    out.open = true;
    return true;
}

bool SoundStream::startOutput() {
    Output& out = output();
    if (!out.open) return false;
    if (out.device != 0) SDL_PauseAudioDevice(out.device, 0);
    return true;
}

void SoundStream::shutdownOutput() {
    Output& out = output();
    if (!out.open) return;
    if (out.device != 0) {
        // Must not hold our mutex here: closing waits for the callback, which takes it.
        SDL_CloseAudioDevice(out.device);
        out.device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    out.open = false;
}

void SoundStream::holdStreams(bool hold) {
    std::lock_guard<std::mutex> lock(output().mutex);
    output().held = hold;
}

bool SoundStream::waitForSteadyOutput(int steadyMs, int timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        {
            std::lock_guard<std::mutex> lock(output().mutex);
            const Output& out = output();
            if (out.device == 0) return true;
            if (out.lastBlockFrames != 0 && now - out.firstBlockAt >= std::chrono::milliseconds(steadyMs)) return true;
        }
        if (now - start >= std::chrono::milliseconds(timeoutMs)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int64_t SoundStream::heldFrames() {
    std::lock_guard<std::mutex> lock(output().mutex);
    return heldFramesLocked();
}

double SoundStream::outputLatencyMs() {
    std::lock_guard<std::mutex> lock(output().mutex);
    const Output& out = output();
    if (out.device == 0) return 0;
    // Held frames, averaged over the time between two takes; before the first take, SDL's figure.
    const double average = out.lastBlockFrames == 0 ? out.deviceFrames : out.fullFrames - out.lastBlockFrames / 2.0;
    return std::max(0.0, average) * 1000.0 / Rate;
}

void SoundStream::mix(int16_t* out, int frames) {
    if (frames <= 0) return;
    if (output().device != 0) {
        // The device thread owns the streams' progress; pulling here would steal its audio.
        std::memset(out, 0, static_cast<size_t>(frames) * BytesPerFrame);
        return;
    }
    std::lock_guard<std::mutex> lock(output().mutex);
    mixLocked(out, frames);
}

std::unique_ptr<SoundStream> SoundStream::createFromMemory(const uint8_t* data, int32_t size) {
    if (!data || size <= 0) return nullptr;
    auto decoder = std::make_unique<Mp3Decoder>();
    if (!decoder->open(data, size)) return nullptr;
    return std::make_unique<Mp3Stream>(std::move(decoder));
}

}  // namespace platform
