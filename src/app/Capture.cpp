#include "app/Capture.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "app/Settings.h"
#include "display/Display.h"
#include "display/WindowDisplay.h"
#include "parts/PartManager.h"
#include "platform/Diagnostic.h"
#include "platform/ChildProcess.h"
#include "platform/Exception.h"
#include "platform/Platform.h"
#include "platform/PngWriter.h"
#include "platform/SoundStream.h"
#include "platform/TickSource.h"
#include "platform/WavWriter.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& message) { throw prcore::Exception("", message); }

// Paths handed to ffmpeg are made absolute: an argument starting with '/' can be read neither as
// one of its options (a name like "-y") nor as a protocol (a name like "pipe:1" or "http://...").
std::string absolutePath(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(path), error);
    if (error) fail("Cannot resolve the path '" + shownValue(path) + "': " + error.message());
    return absolute.lexically_normal().string();
}

// A path as messages quote it: never so long that the message outgrows a screen.
std::string shown(const std::string& path) {
    std::string text = "'";
    text += shownValue(path);
    text += '\'';
    return text;
}

std::string randomLetters(int count) {
    std::random_device seed;
    std::mt19937 pick(seed());
    const char* const letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string text;
    for (int i = 0; i < count; ++i) text += letters[pick() % 36];
    return text;
}

// Makes `folder` and the missing folders above it, naming the one that could not be made and the
// system's reason.
void makeFolders(const std::string& option, const fs::path& folder) {
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (fs::is_directory(status)) return;
    // Not found (here or above) is what we are here to mend; anything else is said as it is.
    if (status.type() != fs::file_type::not_found) {
        if (fs::exists(status)) fail(option + ": " + shown(folder.string()) + " is a file, not a folder");
        fail(option + ": cannot reach the folder " + shown(folder.string()) + ": " + error.message());
    }
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) makeFolders(option, parent);
    if (!fs::create_directory(folder, error) && error)
        fail(option + ": cannot make the folder " + shown(folder.string()) + ": " + error.message());
}

// Whether files can be made in `folder`, found out by making one and taking it away again: only the
// real call knows every reason it may not (permissions, a read-only mount, a full disk, a policy).
void checkWritable(const std::string& option, const std::string& folder) {
    const std::string probe = (fs::path(folder) / (".rulo_p-probe-" + randomLetters(8))).string();
    std::FILE* file = std::fopen(probe.c_str(), "wb");
    if (!file) fail(option + ": cannot write in the folder " + shown(folder) + ": " + std::strerror(errno));
    std::fclose(file);
    std::remove(probe.c_str());
}

// The signal that cut the capture short (SIGINT, SIGTERM); 0 while none has come. The handler only
// notes it: the frame loop ends at the next frame and the capture is finished as at a normal end.
volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int signal) {
    stopSignal = signal;
    // A second one (an impatient Ctrl-C) ends the program at once, as it would without a capture.
    std::signal(signal, SIG_DFL);
}

std::string signalName(int signal) {
    if (signal == SIGINT) return "SIGINT";
    if (signal == SIGTERM) return "SIGTERM";
    return "signal " + std::to_string(signal);
}

// The last lines of a log, to say why ffmpeg failed.
std::string logTail(const std::string& path) {
    std::ifstream in(path);
    std::deque<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        lines.push_back(line);
        if (lines.size() > 6) lines.pop_front();
    }
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text.empty() ? std::string(" (it printed nothing)") : text;
}

std::string seconds(uint64_t ms) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llu.%03llu s", static_cast<unsigned long long>(ms / 1000),
                  static_cast<unsigned long long>(ms % 1000));
    return buffer;
}

struct Frame {
    std::vector<uint8_t> pixels;  // rows bottom first, as OpenGL reads them
    int width = 0;
    int height = 0;
    uint64_t index = 0;
};

// Writes frames on a thread of its own, so that compressing and piping overlap with drawing the
// next frame. A few buffers circulate: reading back never allocates once they exist.
class FrameWriter {
public:
    FrameWriter(std::string directory, std::string encodedPath, std::string logPath, uint32_t fps)
        : directory_(std::move(directory)), encodedPath_(std::move(encodedPath)), logPath_(std::move(logPath)), fps_(fps) {
        for (Frame& frame : pool_) free_.push_back(&frame);
        // Without threads (a browser) each frame is written as it is submitted.
        if (platform::threadsAvailable()) thread_ = std::thread([this] { run(); });
    }
    ~FrameWriter() { close(); }

    // A free buffer; raises the writer's first failure instead once there is one.
    Frame* acquire() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !free_.empty() || !error_.empty(); });
        if (!error_.empty()) fail(error_);
        Frame* frame = free_.front();
        free_.pop_front();
        return frame;
    }
    void submit(Frame* frame) {
        if (!thread_.joinable()) {
            process(frame);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(frame);
        changed_.notify_all();
    }
    // The frames written whole (their PNG complete, their pixels handed to the encoder).
    uint64_t written() {
        std::lock_guard<std::mutex> lock(mutex_);
        return written_;
    }
    // Writes what is queued, ends the encoder and returns the first failure (empty when none).
    std::string close() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
            changed_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
        if (encoder_) {
            const int status = encoder_->wait();
            encoder_.reset();
            if (status != 0 && error_.empty())
                error_ = "ffmpeg failed (status " + std::to_string(status) + ") while encoding the frames into " +
                         shown(encodedPath_) + ":" + logTail(logPath_);
        }
        return error_;
    }
    bool encoderStarted() const { return encoderStarted_; }

private:
    void run() {
        for (;;) {
            Frame* frame = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
                if (queue_.empty()) return;
                frame = queue_.front();
                queue_.pop_front();
            }
            process(frame);
        }
    }

    // Writes the frame unless an earlier one failed, and gives its buffer back.
    void process(Frame* frame) {
        std::string problem;
        bool written = false;
        if (error_.empty()) {
            try {
                write(*frame);
                written = true;
            } catch (const prcore::Exception& e) {
                problem = e.message();
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (written) ++written_;
        if (!problem.empty() && error_.empty()) error_ = problem;
        free_.push_back(frame);
        changed_.notify_all();
    }

    void write(Frame& frame) {
        const size_t stride = static_cast<size_t>(frame.width) * 4;
        std::vector<uint8_t>& p = frame.pixels;
        for (int y = 0; y < frame.height / 2; ++y)
            std::swap_ranges(p.begin() + y * stride, p.begin() + (y + 1) * stride, p.end() - (y + 1) * stride);
        if (!directory_.empty()) {
            char name[40];
            std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(frame.index));
            platform::writePng(directory_ + "/" + name, p.data(), frame.width, frame.height);
        }
        if (encodedPath_.empty()) return;
        if (!encoder_) startEncoder(frame.width, frame.height);
        if (!encoder_->write(p.data(), p.size())) {
            const int status = encoder_->wait();
            encoder_.reset();
            fail("ffmpeg stopped (status " + std::to_string(status) + ") while encoding the frames into " +
                 shown(encodedPath_) + ":" + logTail(logPath_));
        }
    }

    void startEncoder(int width, int height) {
        encoderStarted_ = true;
        encoder_ = std::make_unique<platform::ChildProcess>(
            std::vector<std::string>{
                "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                "-f", "rawvideo", "-pix_fmt", "rgba", "-video_size",
                std::to_string(width) + "x" + std::to_string(height), "-framerate", std::to_string(fps_),
                "-i", "pipe:0",
                // H.264 in 4:2:0 wants even sides; a pad column or row is added when needed. The
                // fastest preset halves the encoder's share of the machine (about 6 ms a 1024 x 768
                // frame instead of 11) for a larger file, so a capture keeps ahead of real time.
                "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "18",
                "-pix_fmt", "yuv420p", encodedPath_},
            logPath_);
    }

    const std::string directory_;
    const std::string encodedPath_;
    const std::string logPath_;
    const uint32_t fps_;
    Frame pool_[3];
    std::deque<Frame*> free_;
    std::deque<Frame*> queue_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool closing_ = false;
    std::string error_;  // guarded by mutex_ once the thread runs
    uint64_t written_ = 0;  // likewise
    std::unique_ptr<platform::ChildProcess> encoder_;  // the writer thread's alone until it is joined
    bool encoderStarted_ = false;
    std::thread thread_;
};

// The one capture of the run, for the exit handler (Escape ends the process at once).
Capture* activeCapture = nullptr;
// Set while the exit handler finishes the capture: the process is already ending.
bool exiting = false;

// The run abandoned where it stands (platform::abandonProcess): the reason is the last one told.
void finishAbandoned() {
    if (activeCapture) activeCapture->abandon(platform::lastTold());
}

void finishAtExit() {
    if (!activeCapture) return;
    exiting = true;
    try {
        activeCapture->finish();
    } catch (const prcore::Exception& e) {
        std::fprintf(stderr, "rulo_p: %s\n", e.message().c_str());
    }
}

}  // namespace

CaptureOptions readCaptureOptions(const Settings& settings) {
    CaptureOptions options;
    if (settings.has("capture")) options.directory = settings.getString("capture");
    if (settings.has("video")) options.video = settings.getString("video");
    if (!options.enabled()) return options;
    if (settings.has("capturefps"))
        options.fps = static_cast<uint32_t>(readWholeNumber(settings, "capturefps", 1, 1000, "frames per second"));
    const int64_t longest = std::numeric_limits<int32_t>::max();
    if (settings.has("capturefrom"))
        options.fromMs = readWholeNumber(settings, "capturefrom", 0, longest, "milliseconds of show time");
    if (settings.has("captureto")) {
        options.toMs = readWholeNumber(settings, "captureto", 0, longest, "milliseconds of show time");
        if (options.toMs < options.fromMs)
            fail("captureto=" + std::to_string(options.toMs) + " comes before capturefrom=" +
                 std::to_string(options.fromMs) + ": no frame would be written");
    }
    return options;
}

class Capture::Impl : public Display {
public:
    explicit Impl(const CaptureOptions& options) : options_(options), ticks_(options.fps) {}

    ~Impl() override {
        if (&platform::tickSource() == &ticks_) platform::setTickSource(nullptr);
        removeTempDirectory();
    }

    void begin() {
        if (!options_.video.empty()) {
            const std::string option = "video=" + shownValue(options_.video);
            if (!platform::ChildProcess::available())
                fail(option + ": a web browser cannot make a video (it cannot run ffmpeg); capture=FOLDER writes the frames as PNG files");
            if (platform::ChildProcess::findProgram("ffmpeg").empty())
                fail(option + ": making a video needs ffmpeg, which is not installed (no 'ffmpeg' on PATH). "
                              "Install it with 'scripts/setup --video' or 'apt-get install ffmpeg'.");
            videoPath_ = absolutePath(options_.video);
            const fs::path target(videoPath_);
            if (!target.has_extension())
                fail(option + ": the file name needs an extension that names the format, such as .mp4 or .mkv");
            const fs::path folder = target.parent_path();
            std::error_code error;
            const fs::file_status folderStatus = fs::status(folder, error);
            if (folderStatus.type() == fs::file_type::not_found)
                fail(option + ": the folder " + shown(folder.string()) + " does not exist");
            if (!fs::exists(folderStatus))
                fail(option + ": cannot reach the folder " + shown(folder.string()) + ": " + error.message());
            if (!fs::is_directory(folderStatus)) fail(option + ": " + shown(folder.string()) + " is a file, not a folder");
            if (fs::is_directory(target, error)) fail(option + ": this is a folder, not a file");
            // Found out now rather than after the whole show has been captured.
            checkWritable(option, folder.string());
            // ffmpeg writes the video beside it under a name of its own, renamed to the one asked
            // for only once ffmpeg has made it whole: the target never holds an unplayable video.
            partialPath_ = (folder / ("." + target.stem().string() + ".part" + target.extension().string())).string();
            makeTempDirectory();
            encodedPath_ = tempDirectory_ + "/frames.mkv";
            logPath_ = tempDirectory_ + "/ffmpeg.log";
        }
        if (!options_.directory.empty()) {
            const std::string option = "capture=" + shownValue(options_.directory);
            directory_ = absolutePath(options_.directory);
            makeFolders(option, directory_);
            checkWritable(option, directory_);
        }
        // The sound goes next to the frames, or with the other intermediate files of a video.
        const std::string soundFolder = directory_.empty() ? tempDirectory_ : directory_;
        wav_ = std::make_unique<platform::WavWriter>(soundFolder + "/audio.wav", platform::SoundStream::Rate, 2);
        if (!platform::SoundStream::initOutputWithoutDevice(platform::SoundStream::Rate))
            fail("Cannot capture the sound: an audio output is already open");
        platform::setTickSource(&ticks_);
        // A server may have no display at all; the offscreen driver then draws just as well.
        WindowDisplay::allowInvisible(true);
        writer_ = std::make_unique<FrameWriter>(directory_, encodedPath_, logPath_, options_.fps);
        // A signal ends the frames, not the process: what was captured is finished as at a normal end.
        // ffmpeg runs in a process group of its own, so a terminal's Ctrl-C leaves it to us to end.
        std::signal(SIGINT, onStopSignal);
        std::signal(SIGTERM, onStopSignal);
#ifdef SIGXFSZ
        // A file size limit (ulimit -f) would kill the program in the middle of a write; ignored, the
        // write fails with EFBIG like any full disk, and what was written before is kept whole.
        std::signal(SIGXFSZ, SIG_IGN);
#endif
        started_ = std::chrono::steady_clock::now();
    }

    platform::FrameRateTickSource& ticks() { return ticks_; }

    Display& wrap(Display& inner) {
        inner_ = &inner;
        return *this;
    }

    // Display, presenting through the real window.
    void open() override { inner_->open(); }
    void close() override { inner_->close(); }
    // Once the last frame to write is written there is nothing more to record: the run ends. So it
    // does after a signal, which is noted to be told.
    bool closeRequested() override {
        if (stopSignal != 0 && !done_ && cutShortBy_ == 0) cutShortBy_ = stopSignal;
        return done_ || cutShortBy_ != 0 || inner_->closeRequested();
    }
    bool isFullscreen() override { return inner_->isFullscreen(); }
    void setFullscreen(bool fullscreen) override { inner_->setFullscreen(fullscreen); }

    void present() override {
        const uint64_t k = ticks_.frame();
        if (!presented_) {
            presented_ = true;
            soundStart_ = sampleAt(ticks_.timeOf(k));
        }
        if (options_.writes(k)) readBack(k);
        inner_->present();
        renderSound(k);
        report(k);
        if (static_cast<int64_t>(ticks_.timeOf(k + 1)) > options_.toMs) done_ = true;
    }

    void finish(bool makeVideo) {
        if (finished_ || !writer_) return;
        finished_ = true;
        std::string problem = writer_->close();
        try {
            wav_->close();
        } catch (const prcore::Exception& e) {
            if (problem.empty()) problem = e.message();
        }
        const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        const uint64_t showMs = ticks_.timeOf(ticks_.frame());
        bool videoMade = false;
        if (problem.empty() && makeVideo && !videoPath_.empty()) {
            if (submitted_ > 0) {
                problem = muxVideo();
                videoMade = problem.empty();
            } else if (cutShortBy_ == 0) {
                problem = "video=" + shownValue(options_.video) +
                          ": no frame was captured, so no video was made (check capturefrom and captureto)";
            }
        }
        std::fprintf(stderr, "capture: %llu frames in %s of show time, %llu written%s%s; sound %s%s%s; took %.1f s (%.2fx real time)\n",
                     static_cast<unsigned long long>(ticks_.frame()), seconds(showMs).c_str(),
                     static_cast<unsigned long long>(writer_->written()), directory_.empty() ? "" : " to ", directory_.c_str(),
                     seconds(static_cast<uint64_t>(wav_->frames()) * 10 / 441).c_str(), directory_.empty() ? "" : " in ",
                     directory_.empty() ? "" : wav_->path().c_str(), wallSeconds,
                     wallSeconds > 0 ? showMs / 1000.0 / wallSeconds : 0.0);
        // Here too, not only in the destructor: Escape ends the run through endProcess(), which runs
        // this but destroys nothing.
        removeTempDirectory();
        if (cutShortBy_ != 0)
            std::fprintf(stderr, "capture: cut short by %s at frame %llu: %s (exit status %d)\n",
                         signalName(cutShortBy_).c_str(), static_cast<unsigned long long>(ticks_.frame()),
                         problem.empty() ? "what was written is complete, up to where it stopped" : "see below",
                         cutShortStatus(cutShortBy_));
        if (!abandonedBy_.empty())
            std::fprintf(stderr, "capture: cut short at frame %llu (%s): %s\n", static_cast<unsigned long long>(ticks_.frame()),
                         abandonedBy_.c_str(),
                         problem.empty() ? "what was written is complete, up to where it stopped" : "see below");
        if (!problem.empty()) fail(problem);
        if (videoMade) std::fprintf(stderr, "capture: video written to %s\n", videoPath_.c_str());
    }

    // The signal that cut the frames short; 0 when none did.
    int cutShortBy() const { return cutShortBy_; }

    // The run cannot go on (`why`: the display lost): what was captured is finished as at a normal
    // end, which needs no display (the frames read back are written, audio.wav closed, the video
    // made from the frames so far), and the failure said, not raised.
    void abandon(const std::string& why) {
        abandonedBy_ = why;
        try {
            finish(true);
        } catch (const prcore::Exception& e) {
            std::fprintf(stderr, "rulo_p: %s\n", e.message().c_str());
        }
    }

private:
    void removeTempDirectory() {
        if (tempDirectory_.empty()) return;
        std::error_code ignored;
        fs::remove_all(tempDirectory_, ignored);
        tempDirectory_.clear();
    }

    // A folder of our own in the system's temporary folder (TMPDIR, or TMP on Windows): made, not
    // found, so no other process can have put anything in it.
    void makeTempDirectory() {
        std::error_code error;
        const fs::path base = fs::temp_directory_path(error);
        if (error) fail("Cannot find the temporary folder for the video: " + error.message());
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = "rulo_p-capture-" + randomLetters(8);
            if (fs::create_directory(base / name, error)) {
                tempDirectory_ = absolutePath((base / name).string());
                return;
            }
            if (error) break;
        }
        fail("Cannot make a temporary folder in " + shown(base.string()) + " for the video" +
             (error ? ": " + error.message() : std::string()));
    }

    void readBack(uint64_t k) {
        int width = 0, height = 0;
        platform::drawableSize(width, height);
        if (width <= 0 || height <= 0) return;
        if (width_ == 0) {
            width_ = width;
            height_ = height;
        }
        // Every frame of one capture has the first frame's size; a video cannot change it midway.
        Frame* frame = writer_->acquire();
        frame->width = width_;
        frame->height = height_;
        frame->index = k;
        frame->pixels.resize(static_cast<size_t>(width_) * height_ * 4);
#ifndef __EMSCRIPTEN__
        // WebGL has no read buffer to choose: it reads the drawing buffer, which is the back one.
        glReadBuffer(GL_BACK);
#endif
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, frame->pixels.data());
        writer_->submit(frame);
        if (submitted_ == 0) firstWritten_ = k;
        lastWritten_ = k;
        ++submitted_;
    }

    // Frame k lasts from t_k to t_k+1: exactly the samples of that span are mixed, so the sound stays
    // in step with the frames to the sample however long the run.
    void renderSound(uint64_t k) {
        const uint64_t count = sampleAt(ticks_.timeOf(k + 1)) - sampleAt(ticks_.timeOf(k));
        sound_.resize(count * 2);
        platform::SoundStream::mix(sound_.data(), static_cast<int>(count));
        wav_->append(sound_.data(), static_cast<int64_t>(count));
    }

    void report(uint64_t k) {
        const uint32_t part = PartManager::instance().current();
        const uint64_t t = ticks_.timeOf(k);
        // A line when a part begins and at the first frame of every ten seconds of show time.
        const bool mark = k > 0 && t / 10000 != ticks_.timeOf(k - 1) / 10000;
        if (part == reportedPart_ && !mark) return;
        reportedPart_ = part;
        std::fprintf(stderr, "capture: frame %llu, show time %s, part %u of 5%s\n", static_cast<unsigned long long>(k),
                     seconds(t).c_str(), part + 1, options_.writes(k) ? "" : " (not written)");
    }

    std::string muxVideo() {
        // The sound of exactly the frames written: from the first one's start to the last one's end.
        const uint64_t from = sampleAt(ticks_.timeOf(firstWritten_)) - soundStart_;
        const uint64_t to = sampleAt(ticks_.timeOf(lastWritten_ + 1)) - soundStart_;
        platform::ChildProcess mux(
            {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-i", encodedPath_, "-i", wav_->path(),
             "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-af",
             "atrim=start_sample=" + std::to_string(from) + ":end_sample=" + std::to_string(to) + ",asetpts=PTS-STARTPTS",
             "-c:a", "aac", "-b:a", "192k", partialPath_},
            logPath_);
        const int status = mux.wait();
        std::error_code ignored;
        if (status != 0) {
            fs::remove(partialPath_, ignored);
            return "ffmpeg failed (status " + std::to_string(status) + ") to write the video " + shown(videoPath_) +
                   " (as " + shown(partialPath_) + ", now removed):" + logTail(logPath_);
        }
        std::error_code error;
        fs::rename(partialPath_, videoPath_, error);
#ifdef _WIN32
        // Where a rename does not replace a file, an older video of that name goes first.
        if (error && fs::remove(videoPath_, ignored)) fs::rename(partialPath_, videoPath_, error);
#endif
        if (error) {
            fs::remove(partialPath_, ignored);
            return "Cannot write the video " + shown(videoPath_) + ": renaming " + shown(partialPath_) +
                   " to it failed: " + error.message();
        }
        return {};
    }

    CaptureOptions options_;
    platform::FrameRateTickSource ticks_;
    Display* inner_ = nullptr;
    std::string directory_;
    std::string tempDirectory_;
    std::string videoPath_;
    std::string partialPath_;  // where ffmpeg writes the video until it is whole
    std::string encodedPath_;
    std::string logPath_;
    std::unique_ptr<platform::WavWriter> wav_;
    std::unique_ptr<FrameWriter> writer_;
    std::vector<int16_t> sound_;
    int width_ = 0;
    int height_ = 0;
    uint64_t submitted_ = 0;  // frames read back and handed to the writer
    uint64_t firstWritten_ = 0;
    uint64_t lastWritten_ = 0;
    uint32_t reportedPart_ = std::numeric_limits<uint32_t>::max();
    bool presented_ = false;
    uint64_t soundStart_ = 0;  // the sample of the show where audio.wav begins
    bool finished_ = false;
    bool done_ = false;  // the frame at captureto has been written
    int cutShortBy_ = 0;  // the signal that ended the frames
    std::string abandonedBy_;  // why the run was abandoned, when it was
    std::chrono::steady_clock::time_point started_;
};

Capture::Capture(CaptureOptions options) : options_(std::move(options)), impl_(std::make_unique<Impl>(options_)) {}

Capture::~Capture() {
    if (activeCapture == this) activeCapture = nullptr;
    try {
        // Reached without finish() only when the show failed: keep what was written, make no video.
        impl_->finish(false);
    } catch (const prcore::Exception& e) {
        std::fprintf(stderr, "rulo_p: %s\n", e.message().c_str());
    }
}

void Capture::begin() {
    impl_->begin();
    static const bool registered = (platform::atExit(finishAtExit), platform::atAbandon(finishAbandoned), true);
    (void)registered;
    activeCapture = this;
}

Display& Capture::display(Display& inner) { return impl_->wrap(inner); }

platform::FrameRateTickSource& Capture::ticks() { return impl_->ticks(); }

void Capture::abandon(const std::string& why) { impl_->abandon(why); }

void Capture::finish() {
    impl_->finish(true);
    // A capture cut short ends with a status of its own, so a script can tell it from a whole one.
    if (impl_->cutShortBy() != 0 && !exiting) platform::endProcess(cutShortStatus(impl_->cutShortBy()));
}
