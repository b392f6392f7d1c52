// An MP3 stream played from a block of bytes in memory: decoded with libmpg123, heard through
// SDL audio. Positions are in bytes of decoded 16-bit stereo PCM, as the show's player expects.
#pragma once
#include <cstdint>
#include <memory>

namespace platform {

class SoundStream {
public:
    enum class State { Stopped, Playing, Paused };

    // Opens the audio output at `rate` Hz; false when no output can be opened.
    static bool initOutput(int rate);
    // Starts the output running; false on failure.
    static bool startOutput();
    // Shuts the output down (the audio thread stops before this returns).
    static void shutdownOutput();

    // A stream over `size` bytes at `data` (borrowed: the block must outlive the stream).
    // nullptr when the bytes are not a decodable MP3.
    static std::unique_ptr<SoundStream> createFromMemory(const uint8_t* data, int32_t size);

    virtual ~SoundStream() = default;
    // Starts playing from the current position (flush: drop what was queued).
    virtual bool play(bool flush) = 0;
    // Pauses a playing stream; false when it is not playing.
    virtual bool pause() = 0;
    // Resumes a paused or stopped stream; false on failure.
    virtual bool resume() = 0;
    // Moves to a byte position of the decoded stream; false when out of range.
    virtual bool setPosition(int64_t bytes) = 0;
    virtual int64_t position() const = 0;
    virtual int64_t seconds2Bytes(double seconds) const = 0;
    // Total decoded length in bytes.
    virtual int64_t length() const = 0;
    // Playing until paused or until the end of the stream (then Stopped).
    virtual State state() const = 0;
};

}  // namespace platform
