#include "platform/WavWriter.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
    errno = 0;
    if (std::fwrite(samples, sizeof(int16_t), count, file_) != count) fail(std::strerror(errno != 0 ? errno : EIO));
    frames_ += frames;
    // Once a second of sound the header is made to say what has reached the file so far: a process
    // that ends without closing it (SIGKILL, a crash) then leaves a file that plays up to there.
    if (frames_ - headerFrames_ >= rate_) {
        errno = 0;
        if (std::fflush(file_) != 0 || !writeHeader() || std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_END) != 0)
            fail(std::strerror(errno != 0 ? errno : EIO));
        headerFrames_ = frames_;
    }
}

void WavWriter::close() {
    if (!file_) return;
    // Whatever failed on the way (a full disk takes part of the buffered tail), the header is made
    // to describe the whole sample frames that reached the file, found from the file's own size.
    errno = 0;
    int error = std::fflush(file_) == 0 ? 0 : (errno != 0 ? errno : EIO);
    errno = 0;
    if (std::fclose(file_) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    file_ = nullptr;

    std::error_code sizeError;
    // Only a file has a size to go by (a device such as /dev/null keeps what it was given).
    if (!std::filesystem::is_regular_file(path_, sizeError)) {
        if (error != 0) fail(std::strerror(error));
        return;
    }
    const uint64_t size = std::filesystem::file_size(path_, sizeError);
    if (sizeError) fail("cannot read its size to complete the header: " + sizeError.message());
    const uint64_t blockAlign = static_cast<uint64_t>(channels_) * 2;
    if (size < HeaderSize) {
        // Not even the header reached the disk: no sound file is better than a damaged one.
        std::remove(path_.c_str());
        frames_ = 0;
        fail(std::string(std::strerror(error ? error : EIO)) + " (the file was removed)");
    }
    const uint64_t whole = (size - HeaderSize) / blockAlign;
    if (HeaderSize + whole * blockAlign != size) {
        std::error_code ignored;  // the header's size is what readers go by; a stray byte is harmless
        std::filesystem::resize_file(path_, HeaderSize + whole * blockAlign, ignored);
    }
    frames_ = static_cast<int64_t>(whole);
    // Rewriting the header takes no new space: its 44 bytes are already on the disk.
    file_ = std::fopen(path_.c_str(), "r+b");
    if (!file_) fail("cannot reopen it to complete the header: " + std::string(std::strerror(errno)));
    errno = 0;
    bool ok = writeHeader() && std::fflush(file_) == 0;
    int headerError = ok ? 0 : (errno != 0 ? errno : EIO);
    if (std::fclose(file_) != 0 && ok) {
        ok = false;
        headerError = errno != 0 ? errno : EIO;
    }
    file_ = nullptr;
    if (!ok) fail("cannot complete the header: " + std::string(std::strerror(headerError)));
    if (error != 0)
        fail(std::string(std::strerror(error)) + " (the file holds the first " + std::to_string(frames_) +
             " sample frames, and its header says so)");
}

}  // namespace platform
