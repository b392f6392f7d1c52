// Frame-exact recording of the show: the stepped frame-rate clock, every presented frame read back
// as a PNG and/or piped to ffmpeg, and the sound a listener would have heard rendered into a WAV.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/TickSource.h"

class Display;
class Settings;

struct CaptureOptions {
    std::string directory;  // capture=DIR: PNG frames and audio.wav go here
    std::string video;      // video=FILE: encoded with ffmpeg
    uint32_t fps = 60;      // capturefps=N
    int64_t fromMs = 0;     // capturefrom=MS: first show time (since the first frame) written; the
                            // frames before it are run unseen, as for a later start
    int64_t toMs = INT64_MAX;  // captureto=MS: last show time written (inclusive); the run ends there

    bool enabled() const { return !directory.empty() || !video.empty(); }
    // Frame k of the run shows time floor(k * 1000 / fps).
    uint64_t frameTime(uint64_t k) const { return k * 1000 / fps; }
    bool writes(uint64_t k) const {
        const uint64_t t = frameTime(k);
        return static_cast<int64_t>(t) >= fromMs && static_cast<int64_t>(t) <= toMs;
    }
};

// The capture keys of the command line. A bad value raises prcore::Exception naming the key.
CaptureOptions readCaptureOptions(const Settings& settings);

// The exit status of a capture cut short by signal `signal` (SIGINT, SIGTERM): 128 + its number,
// as a shell reports a program that signal ended (130 for SIGINT, 143 for SIGTERM).
inline int cutShortStatus(int signal) { return 128 + signal; }

// The sound sample (at 44.1 kHz) where show time `ms` begins: frame k's audio is
// [sampleAt(t_k), sampleAt(t_k+1)).
inline uint64_t sampleAt(uint64_t ms) { return ms * 441 / 10; }

class Capture {
public:
    explicit Capture(CaptureOptions options);
    ~Capture();

    // Before anything reads the clock or touches the sound: checks that ffmpeg is there when a
    // video is wanted and that files can be made in the video's folder, makes the frames' folder and
    // tries a file in it, installs the frame-rate clock, opens the deviceless sound output and the
    // WAV file. Raises prcore::Exception naming the key, the folder and the system's reason.
    void begin();
    // The display for the frame loop: it presents through `inner`, reading the frame back before
    // the swap and rendering the frame's sound after it, and asks to close once the last frame to
    // write (captureto) is written, or after a SIGINT or SIGTERM (from begin() on, these end the
    // frames rather than the process; a second one ends the process at once).
    Display& display(Display& inner);
    // After the last frame: waits for the frame writer, closes the WAV, makes the video and reports.
    // Later calls do nothing. Raises prcore::Exception when the video cannot be made. After SIGINT or
    // SIGTERM (which end the frames, see display()) it says so on stderr and ends the process with
    // cutShortStatus().
    void finish();

    // The run cannot go on (`why`: the display lost) and ends where it stands: what was captured is
    // finished as finish() does, but for the exit status, and a failure is said rather than raised.
    // Also run, with the reason last told, when the process is abandoned (platform::atAbandon).
    void abandon(const std::string& why);

    const CaptureOptions& options() const { return options_; }
    // The frame-rate clock, from begin() on. Frames run on it without being presented (a start
    // further into the show) are neither written nor heard: audio.wav begins at the first presented one.
    platform::FrameRateTickSource& ticks();

private:
    class Impl;
    CaptureOptions options_;
    std::unique_ptr<Impl> impl_;
};
