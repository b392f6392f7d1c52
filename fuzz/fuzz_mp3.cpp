// MP3 bytes through the sound layer: decoding from memory, then play, mix, seek, pause and resume
// on the deviceless output. A file that does not decode gives no stream; one that does plays
// without reading outside its block or its decoded samples.
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/SoundStream.h"

using platform::SoundStream;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = SoundStream::initOutputWithoutDevice(SoundStream::Rate);
    if (!ready) std::abort();
    if (size > 0x7fffffff) return 0;

    // The decoder reads the block in place: give it an exact copy so a read past its end is seen.
    std::vector<uint8_t> block(data, data + size);
    std::unique_ptr<SoundStream> stream = SoundStream::createFromMemory(block.data(), static_cast<int32_t>(block.size()));
    if (!stream) return 0;

    const int64_t length = stream->length();
    if (length <= 0 || length % SoundStream::BytesPerFrame != 0) std::abort();
    static std::vector<int16_t> mixed(2 * 4096);
    if (!stream->play(true)) std::abort();
    if (!stream->pause()) std::abort();
    if (stream->pause()) std::abort();  // pausing a paused stream is a failure
    if (!stream->resume()) std::abort();
    SoundStream::mix(mixed.data(), 4096);
    // A stream shorter than what was mixed has played to its end and stopped by itself.
    const bool ended = length / SoundStream::BytesPerFrame <= 4096;
    if ((stream->state() == SoundStream::State::Stopped) != ended) std::abort();
    if (!ended && !stream->pause()) std::abort();

    // Seeks by time, as the player does: in range they land, past the end they are refused.
    const double seconds = size > 0 ? data[0] * 0.05 : 0.0;
    const int64_t bytes = stream->seconds2Bytes(seconds);
    if (bytes < 0) std::abort();
    if (stream->setPosition(bytes) != (bytes <= length)) std::abort();
    if (stream->setPosition(length + SoundStream::BytesPerFrame)) std::abort();
    if (stream->setPosition(-1)) std::abort();
    if (!stream->resume()) std::abort();
    SoundStream::mix(mixed.data(), 4096);
    if (!stream->setPosition(length)) std::abort();
    SoundStream::mix(mixed.data(), 16);
    if (stream->state() != SoundStream::State::Stopped) std::abort();
    return 0;
}
