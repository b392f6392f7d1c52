// A WAV file of 16-bit PCM written as it grows: the header's sizes are kept up to within a second
// and made exact by close() from what reached the file. Failures raise prcore::Exception.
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
    // Closes the file and makes its header say how many whole sample frames it holds (a partial one
    // at the end, from a write cut short, is cut off). Raises the first failure since the file was
    // opened, after completing the header; later calls do nothing.
    void close();

    // The sample frames appended so far; after close(), those the file holds.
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
    int64_t headerFrames_ = 0;  // the sample frames the header on the disk speaks of
};

}  // namespace platform
