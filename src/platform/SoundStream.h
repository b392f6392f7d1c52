// An MP3 stream played from a block of bytes in memory: decoded with libmpg123, heard through SDL
// audio (or a page's Web Audio). Positions are in bytes of decoded 16-bit stereo PCM, as the show's player expects.
#pragma once
#include <cstdint>
#include <memory>

namespace platform {

class SoundStream {
public:
    enum class State { Stopped, Playing, Paused };

    // Decoded audio is always 16-bit stereo at this rate; an output at any other rate is refused.
    static constexpr int Rate = 44100;
    static constexpr int BytesPerFrame = 4;
    // The device buffer asked of SDL, in frames (93 ms): with two busy loops beside the show on two
    // cores, SDL's audio thread and the sound server may wait tens of milliseconds for a core, and a
    // buffer of 1024 frames (23 ms) then runs dry hundreds of times a show. The latency it adds is
    // measured (outputLatencyMs) and made up for, so it costs the pictures nothing.
    static constexpr int DeviceFrames = 4096;

    // Opens the audio device at `rate` Hz (paused until startOutput); false when no device can be
    // opened (for example none present) or `rate` is not Rate. True when an output is already open.
    static bool initOutput(int rate);
    // Capture seam: opens an output with no device and no audio thread. Nothing is heard and
    // time does not pass by itself; the owner pulls the mixed audio with mix(), deterministically.
    static bool initOutputWithoutDevice(int rate);
    // Starts the device running (no-op without a device); false on failure or when none is open.
    static bool startOutput();
    // Shuts the output down: the audio thread has stopped before this returns. Streams survive and
    // keep their state; a later initOutput can pick them up again.
    static void shutdownOutput();
    // While held, the output mixes silence and no stream moves on (playing streams stay playing).
    static void holdStreams(bool hold);
    // Waits until the started device has been taking blocks for `steadyMs` (at most `timeoutMs`);
    // true when it has, or when there is no device.
    static bool waitForSteadyOutput(int steadyMs, int timeoutMs);
    // What the open device holds now, in frames: mixed but not yet heard. Until the device has taken
    // its first block this is the buffer SDL reports; from then on it follows the output: it is full
    // just after each block the device takes (how full is measured over the device's first seconds,
    // from how far its takes run ahead of real time) and drains at the output rate until the next.
    // What the device already held at its first take (SDL writes silence of its own while a device
    // is paused) and what a sound server holds beyond the device are not seen: through PulseAudio
    // that is about 30 ms more than this says. 0 without a device.
    static int64_t heldFrames();
    // Looks after the output's device, once a frame: a device lost is said once on stderr and closed,
    // and a new one is tried now and then until one is taken up. Nothing for an output without one.
    static void keepOutput();
    // Whether the streams are heard now: false while the output's device is lost (keepOutput) and
    // with no output open; true for an output without a device.
    static bool outputHeard();
    // The output's latency: how long, on average, a frame handed over now waits to be heard, in ms,
    // as measured so far. 0 without a device.
    static double outputLatencyMs();

    // Mixes the next `frames` stereo frames of every playing stream into `out` (2 * frames
    // samples, saturated), advancing them; a stream that runs out becomes Stopped. The device
    // callback is built on this; without a device it is how a capture pulls the audio. Never call
    // it while a device is open (the device thread already consumes the streams). Thread-safe
    // against the stream operations below.
    static void mix(int16_t* out, int frames);

    // Where streams decode on the caller's thread (a page), decodes each up to 40 s past its position
    // for at most about `budgetMs`, once a frame: the music a part seeks to as it begins is then decoded
    // already, and no frame decodes tens of seconds of it at once. Nothing where each stream decodes on
    // a thread of its own.
    static void decodeAhead(double budgetMs);

    // A stream over `size` bytes at `data` (borrowed: the block must outlive the stream).
    // nullptr when the bytes are not a decodable MP3. Only the start is decoded before this returns;
    // the rest follows on a thread of the stream's own, and length(), seeks past the start and the
    // mix wait for it where they need it. Without threads (a page) each of them decodes as far as it
    // needs, on the caller's thread.
    static std::unique_ptr<SoundStream> createFromMemory(const uint8_t* data, int32_t size);

    virtual ~SoundStream() = default;
    // Starts playing from the current position. Streams mix straight from their decoded audio and
    // queue nothing, so `flush` has nothing to drop. At the end of the stream it stays Stopped.
    virtual bool play(bool flush) = 0;
    // Pauses a playing stream; false when it is not playing.
    virtual bool pause() = 0;
    // Resumes a paused or stopped stream (true for one already playing); false on failure.
    virtual bool resume() = 0;
    // Moves to a byte position of the decoded stream (rounded down to a whole frame) without
    // changing the state; false when negative or past the end.
    virtual bool setPosition(int64_t bytes) = 0;
    virtual int64_t position() const = 0;
    // Whole frames in `seconds` (rounded down) times BytesPerFrame.
    virtual int64_t seconds2Bytes(double seconds) const = 0;
    // Total decoded length in bytes.
    virtual int64_t length() const = 0;
    // Playing until paused or until the end of the stream (then Stopped).
    virtual State state() const = 0;
    // The frame a listener hears now: the position the output has consumed, less what it still
    // holds (heldFrames). Without a device nothing is held and this is the position. Meaningful
    // while playing.
    virtual int64_t heardFrame() const = 0;
};

}  // namespace platform
