#include "platform/WavWriter.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/Exception.h"

static_assert(std::endian::native == std::endian::little, "samples are written in host order as little-endian");

namespace platform {

namespace {

void put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
void put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

constexpr int HeaderSize = 44;

}  // namespace

WavWriter::WavWriter(const std::string& path, int rate, int channels) : path_(path), rate_(rate), channels_(channels) {
    if (rate <= 0 || channels <= 0 || channels > 8) fail("unsupported format");
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) fail(std::strerror(errno));
    if (!writeHeader()) {
        const int error = errno;
        std::fclose(file_);
        file_ = nullptr;
        fail(std::strerror(error));
    }
}

WavWriter::~WavWriter() {
    try {
        close();
    } catch (const prcore::Exception& e) {
        std::fprintf(stderr, "rulo_p: %s\n", e.message().c_str());
    }
}

void WavWriter::fail(const std::string& problem) {
    PRCORE_THROW("Cannot write the sound file '" + path_ + "': " + problem);
}

bool WavWriter::writeHeader() {
    const uint64_t dataBytes = static_cast<uint64_t>(frames_) * static_cast<uint64_t>(channels_) * 2;
    // The format cannot say more than 4 GiB; past that the sizes saturate (readers then take the
    // rest of the file, which is still all there).
    const uint32_t data32 = dataBytes > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : static_cast<uint32_t>(dataBytes);
    uint8_t header[HeaderSize];
    std::memcpy(header, "RIFF", 4);
    put32(header + 4, 36 + data32);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put32(header + 16, 16);
    put16(header + 20, 1);  // integer PCM
    put16(header + 22, static_cast<uint16_t>(channels_));
    put32(header + 24, static_cast<uint32_t>(rate_));
    put32(header + 28, static_cast<uint32_t>(rate_ * channels_ * 2));
    put16(header + 32, static_cast<uint16_t>(channels_ * 2));
    put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    put32(header + 40, data32);
    return std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(header, 1, HeaderSize, file_) == HeaderSize;
}

void WavWriter::append(const int16_t* samples, int64_t frames) {
    if (!file_) fail("already closed");
    if (frames <= 0) return;
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels_);
    if (std::fwrite(samples, sizeof(int16_t), count, file_) != count) fail(std::strerror(errno));
    frames_ += frames;
}

void WavWriter::close() {
    if (!file_) return;
    // The header goes last: its sizes then describe exactly the audio that reached the file.
    bool ok = std::fflush(file_) == 0 && writeHeader() && std::fflush(file_) == 0;
    int error = ok ? 0 : errno;
    if (std::fclose(file_) != 0 && ok) {
        ok = false;
        error = errno;
    }
    file_ = nullptr;
    if (!ok) fail(std::strerror(error ? error : EIO));
}

}  // namespace platform
