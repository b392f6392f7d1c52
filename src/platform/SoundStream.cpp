#include "platform/Diagnostic.h"
#include "platform/SoundStream.h"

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

#include "platform/Platform.h"
#include "platform/SoundOutput.h"

namespace platform {

namespace sound {

Output& output() {
    static Output* instance = new Output;
    return *instance;
}

namespace {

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

    // Where there are no threads: decodes one more piece; false once the end is reached (the samples
    // are then complete).
    bool decodeMore() {
        if (finished_) return false;
        if (step()) return true;
        mpg123_close(handle_.get());
        used_ -= used_ % 2;
        finished_ = true;
        return false;
    }
    bool finished() const { return finished_; }
    int64_t decodedFrames() const { return static_cast<int64_t>(used_ / 2); }
    const int16_t* samples() const { return pcm_.data(); }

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
    bool finished_ = false;
};

}  // namespace

class Mp3Stream : public SoundStream {
public:
    // Decoding goes on in the background; anything that needs the whole stream waits for it. Without
    // threads the stream decodes in pieces, as far as each use needs, on the caller's thread.
    explicit Mp3Stream(std::unique_ptr<Mp3Decoder> decoder) {
        if (!threadsAvailable()) {
            inline_ = std::move(decoder);
            std::lock_guard<std::mutex> lock(output().mutex);
            output().streams.push_back(this);
            return;
        }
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
        if (decoder_.joinable()) decoder_.join();
    }

    bool play(bool) override {
        std::lock_guard<std::mutex> lock(output().mutex);
        state_ = atStart() || frame_ < framesThrough(frame_ + 1) ? State::Playing : State::Stopped;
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
        state_ = atStart() || frame_ < framesThrough(frame_ + 1) ? State::Playing : State::Stopped;
        return true;
    }
    bool setPosition(int64_t bytes) override {
        if (bytes < 0) return false;
        // The start is always there: rewinding never has to wait for the decoding. A decoding thread
        // is waited for without the lock (the device goes on meanwhile); decoding inline needs it.
        std::unique_lock<std::mutex> lock(output().mutex, std::defer_lock);
        if (inline_) lock.lock();
        if (bytes >= BytesPerFrame && bytes / BytesPerFrame > framesThrough(bytes / BytesPerFrame)) return false;
        if (!inline_) lock.lock();
        frame_ = bytes / BytesPerFrame;
        if (state_ == State::Playing && !atStart() && frame_ >= framesThrough(frame_ + 1)) state_ = State::Stopped;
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
    int64_t length() const override {
        if (!inline_) return frames() * BytesPerFrame;
        std::lock_guard<std::mutex> lock(output().mutex);
        return framesThrough(INT64_MAX) * BytesPerFrame;
    }
    State state() const override {
        std::lock_guard<std::mutex> lock(output().mutex);
        return state_;
    }
    int64_t heardFrame() const override {
        std::lock_guard<std::mutex> lock(output().mutex);
        return frame_ - heldFramesLocked();
    }

    // Decodes inline up to `aheadFrames` past the position, until the end or `until`; caller holds the
    // output mutex.
    void decodeAhead(int64_t aheadFrames, std::chrono::steady_clock::time_point until) {
        if (!inline_) return;
        while (inline_->decodedFrames() < frame_ + aheadFrames && std::chrono::steady_clock::now() < until &&
               inline_->decodeMore()) {
        }
    }

    // Caller holds the output mutex.
    void mixInto(int16_t* out, int frames) {
        if (state_ != State::Playing) return;
        const int64_t n = framesThrough(frame_ + frames) - frame_;
        const int16_t* source = samples() + frame_ * 2;
        for (int64_t i = 0; i < n * 2; ++i) {
            int sum = out[i] + source[i];
            out[i] = static_cast<int16_t>(std::clamp(sum, -32768, 32767));
        }
        frame_ += n;
        if (frame_ >= framesThrough(frame_ + 1)) state_ = State::Stopped;
    }

private:
    // The decoded frames up to `wanted`: min(wanted, the stream's length). With a decoding thread this
    // waits for the whole stream; inline, it decodes only as far as `wanted`. Caller holds the output
    // mutex when decoding inline.
    int64_t framesThrough(int64_t wanted) const {
        if (!inline_) return std::min(wanted, frames());
        while (inline_->decodedFrames() < wanted && inline_->decodeMore()) {
        }
        return std::min(wanted, inline_->decodedFrames());
    }
    const int16_t* samples() const { return inline_ ? inline_->samples() : pcm_.data(); }

    // The stream's length in frames, once the decoding has finished (waits for it until then).
    int64_t frames() const {
        if (!decoded_.load(std::memory_order_acquire)) {
            std::unique_lock<std::mutex> lock(decodeMutex_);
            decodedSignal_.wait(lock, [this] { return decoded_.load(std::memory_order_acquire); });
        }
        return frames_;
    }
    // At the first frame, which open() found decodable: no need to know the length yet.
    bool atStart() const { return frame_ == 0 && !decoded_.load(std::memory_order_acquire) && !inline_; }

    std::vector<int16_t> pcm_;  // written once by the decoder, read only after decoded_
    int64_t frames_ = 0;
    std::atomic<bool> decoded_{false};
    std::atomic<bool> cancel_{false};
    mutable std::mutex decodeMutex_;
    mutable std::condition_variable decodedSignal_;
    std::thread decoder_;
    std::unique_ptr<Mp3Decoder> inline_;  // the decoder, where there is no thread to run it
    int64_t frame_ = 0;
    State state_ = State::Stopped;
};

void mixLocked(int16_t* out, int frames) {
    std::memset(out, 0, static_cast<size_t>(frames) * SoundStream::BytesPerFrame);
    if (output().held) return;
    for (Mp3Stream* stream : output().streams) stream->mixInto(out, frames);
}

}  // namespace sound

using sound::Mp3Decoder;
using sound::Mp3Stream;
using sound::Output;
using sound::output;

bool SoundStream::initOutputWithoutDevice(int rate) {
    Output& out = output();
    if (out.open) return !out.device;
    if (rate != Rate) return false;
    out.open = true;
    return true;
}

void SoundStream::holdStreams(bool hold) {
    std::lock_guard<std::mutex> lock(output().mutex);
    output().held = hold;
}

void SoundStream::mix(int16_t* out, int frames) {
    if (frames <= 0) return;
    if (output().device) {
        // The device (its thread, or a page's audio clock) owns the streams' progress; pulling here would steal its audio.
        std::memset(out, 0, static_cast<size_t>(frames) * BytesPerFrame);
        return;
    }
    std::lock_guard<std::mutex> lock(output().mutex);
    sound::mixLocked(out, frames);
}

void SoundStream::decodeAhead(double budgetMs) {
    // 40 s: past where the clouds' music starts (29 s in), which the lead-in's frames decode before it is asked for.
    constexpr int64_t AheadFrames = int64_t{40} * Rate;
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double, std::milli>(budgetMs));
    std::lock_guard<std::mutex> lock(output().mutex);
    for (Mp3Stream* stream : output().streams) stream->decodeAhead(AheadFrames, until);
}

std::unique_ptr<SoundStream> SoundStream::createFromMemory(const uint8_t* data, int32_t size) {
    if (!data || size <= 0) return nullptr;
    auto decoder = std::make_unique<Mp3Decoder>();
    if (!decoder->open(data, size)) return nullptr;
    return std::make_unique<Mp3Stream>(std::move(decoder));
}

bool SoundStream::waitForSteadyOutput(int steadyMs, int timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        {
            std::lock_guard<std::mutex> lock(output().mutex);
            std::chrono::steady_clock::time_point firstTake;
            switch (sound::firstTakeLocked(firstTake)) {
                case sound::FirstTake::NoDevice: return true;
                case sound::FirstTake::Taken:
                    if (now - firstTake >= std::chrono::milliseconds(steadyMs)) return true;
                    break;
                case sound::FirstTake::NotYet: break;
            }
        }
        if (now - start >= std::chrono::milliseconds(timeoutMs)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

namespace {

struct DeviceLoss {
    bool lost = false;
    std::chrono::steady_clock::time_point lastTry;
};

DeviceLoss& deviceLoss() {
    static DeviceLoss* instance = new DeviceLoss;
    return *instance;
}

}  // namespace

void sound::keepDevice(const DeviceKeeper& keeper) {
    DeviceLoss& loss = deviceLoss();
    const auto now = std::chrono::steady_clock::now();
    if (!loss.lost) {
        const char* why = keeper.lost();
        if (!why) return;
        tell("the sound output%s was lost: %s; the show goes on silent by its own clock and takes the sound up "
             "again when an output opens",
             keeper.name, why);
        keeper.drop();
        loss.lost = true;
        loss.lastTry = now;
        return;
    }
    if (now - loss.lastTry < RetryEvery) return;
    loss.lastTry = now;
    if (!keeper.reopen()) return;
    loss.lost = false;
    tell("the sound output%s is back; the music goes on from where the show is", keeper.name);
}

void sound::forgetDeviceLoss() { deviceLoss().lost = false; }

bool SoundStream::outputHeard() {
    const sound::Output& out = output();
    if (!out.open || !out.device) return out.open;
    return !deviceLoss().lost;
}

int64_t SoundStream::heldFrames() {
    std::lock_guard<std::mutex> lock(output().mutex);
    return sound::heldFramesLocked();
}

}  // namespace platform
