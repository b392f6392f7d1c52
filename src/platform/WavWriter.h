// A WAV file of 16-bit PCM written as it grows: the header's sizes are filled in by close(), so
// an unclosed file still holds all the audio appended so far. Failures raise prcore::Exception.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

class WavWriter {
public:
    // Creates (or truncates) the file and writes a header for `channels` channels at `rate` Hz.
    WavWriter(const std::string& path, int rate, int channels);
    // Closes without raising; a failure then is reported on stderr.
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Appends `frames` frames of interleaved samples (frames * channels values).
    void append(const int16_t* samples, int64_t frames);
    // Patches the header and closes the file; later calls do nothing.
    void close();

    int64_t frames() const { return frames_; }
    const std::string& path() const { return path_; }

private:
    bool writeHeader();
    [[noreturn]] void fail(const std::string& problem);

    std::string path_;
    std::FILE* file_ = nullptr;
    int rate_;
    int channels_;
    int64_t frames_ = 0;
};

}  // namespace platform
