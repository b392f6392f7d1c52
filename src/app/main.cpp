// The program entry: settings, start-up in a fixed order, the frames (driven by the platform), shutdown
// and the closing boxes. The only place where failures become messages for the user and exit statuses.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/Capture.h"
#include "app/EndBoxes.h"
#include "app/FrameBench.h"
#include "app/FrameLoop.h"
#include "app/MusicFollower.h"
#include "app/Settings.h"
#include "app/SoundtrackMusic.h"
#include "app/ShowTransport.h"
#include "app/StartSkip.h"
#include "app/SyncReport.h"
#include "app/Transport.h"
#include "app/TransportOverlay.h"
#include "app/WatchOptions.h"
#include "display/Keyboard.h"
#include "display/WindowDisplay.h"
#include "parts/PartManager.h"
#include "platform/Diagnostic.h"
#include "platform/Entry.h"
#include "platform/Exception.h"
#include "platform/HostTransport.h"
#include "platform/Platform.h"
#include "platform/SoundStream.h"
#include "platform/TickSource.h"
#include "render/GatedRenderer.h"
#include "render/ShowRenderer.h"
#include "render/Tessellator.h"
#include "resources/Archive.h"
#include "resources/AudioPlayer.h"
#include "resources/FileSystem.h"
#include "show/QuitCommand.h"
#include "show/ShowParts.h"
#include "time/Clock.h"
#include "time/Timeline.h"

int32_t screenWidth = 1024;
int32_t screenHeight = 768;

namespace {

// A capture runs unattended, often on a server: its failures go to stderr, as no one is there to
// close a box.
bool unattended = false;

// Only failures come here. The window goes first: a box over a full-screen mode may be out of
// sight, and the desktop should have its mode back while the user reads it. `told` when the text
// is on stderr already. The box shows as much of it as a screen can; stderr has it whole.
void errorBox(const std::string& text, const std::string& caption, bool told = false) {
    platform::closeWindow();
    if (!told) std::fprintf(stderr, "rulo_p: %s\n", text.c_str());
    // A page's box waits for no one: it is shown as well.
    if (unattended && platform::messageBoxesWait()) return;
    platform::messageBox(fitForBox(text), caption, platform::MbIconError);
}

// The long-lived objects, held from a global that is never destroyed: they stay reachable to the
// very end of the process on every way out (a leak checker at exit sees them kept, not lost).
struct LongLived {
    Archive* archive = nullptr;
    WindowDisplay* display = nullptr;
    BatchRenderer* renderer = nullptr;
    RealTimeStart* start = nullptr;
    GatedRenderer* gate = nullptr;
    platform::SlewedTickSource* clock = nullptr;
    SoundtrackMusic* soundtrack = nullptr;
    MusicFollower* follower = nullptr;
    std::vector<Part*> parts;
    FrameBench* bench = nullptr;
    BenchDisplay* benchDisplay = nullptr;
    PausableTickSource* time = nullptr;  // under the clock, with the keys that steer the show
    ShowTransport* showTransport = nullptr;
    Transport* transport = nullptr;
    TransportOverlay* overlay = nullptr;  // what the keys did, over the picture for a moment
    OverlayDisplay* overlayDisplay = nullptr;
};
LongLived* const longLived = new LongLived;

// Start-up's long pieces run in frames of their own, in this order, each a short slice (a page's
// thread is never held for long): the archive inflated, the renderer's programs made, the parts
// built one a frame, a later start reached. Then the show plays.
enum class Stage { Unpacking, Preparing, Building, Starting, Playing };

// The run between start-up and its end: the frames are driven by the platform (a loop on the
// desktop, the page's animation frames in a browser), so what they share lives here.
struct Run {
    bool credits = false;
    Capture* capture = nullptr;
    Display* display = nullptr;  // the one the frames present through
    std::optional<SyncReport> sync;
    uint32_t startMs = 0;
    int32_t frames = 0;
    bool failed = false;
    int status = 0;
    bool reportSync = false;
    Stage stage = Stage::Unpacking;
    Renderer* partsDraw = nullptr;  // what the parts draw through: the renderer, or the gate in front of it
    int64_t captureSkipMs = 0;      // what a capture runs unseen before its first frame
    bool controls = false;  // the keys steer the show (a viewer's run: no capture, bench or sync report)
};
Run* const run = new Run;

void startFrames();

// The sync report's closing lines, once. Escape ends the run through platform::endProcess, past
// endShow: they are written on that way out too.
void finishSync() {
    static bool finished = false;
    if (finished || !run->sync) return;
    finished = true;
    run->sync->finish();
}

// The slice of a later start each frame runs: a page's animation frame then stays well under the
// 50 ms a browser counts as a long task, and the page can show how far the start has come.
constexpr double StartSliceMs = 8;

// How much of the archive's block a step inflates: a small share of a slice, even in a browser.
constexpr size_t UnpackStepBytes = 256 * 1024;

// What the music's decoding may take of each frame where it runs on the show's own thread (a page).
constexpr double DecodeSliceMs = 4;

// The parts are built; a capture runs its unseen frames at once (nobody watches it), a later start is
// reached by the next frames.
void partsBuilt() {
    if (run->capture && longLived->gate)
        skipFrames(run->captureSkipMs, run->capture->ticks(), PartManager::instance(), *longLived->gate);
    if (longLived->start) {
        run->stage = Stage::Starting;
        return;
    }
    startFrames();
}

// One frame's share of start-up; false never (a failure throws).
bool startUpFrame() {
    platform::SoundStream::decodeAhead(DecodeSliceMs);
    const double until = platform::monotonicMs() + StartSliceMs;
    switch (run->stage) {
        case Stage::Unpacking:
            try {
                while (!longLived->archive->loadSome(UnpackStepBytes))
                    if (platform::monotonicMs() >= until) return true;
            } catch (const prcore::Exception&) {
                // Said where the parts first read the archive, as a failure of theirs.
            }
            run->stage = Stage::Preparing;
            break;
        case Stage::Preparing:
            longLived->renderer->warmUp();
            run->stage = Stage::Building;
            break;
        case Stage::Building:
            if (buildShowParts(run->partsDraw, longLived->parts)) partsBuilt();
            break;
        case Stage::Starting:
            if (longLived->start->advance(PartManager::instance(), *longLived->gate, StartSliceMs)) startFrames();
            break;
        case Stage::Playing: break;
    }
    return true;
}

// The bench's lines, once, at whichever end the run comes to (Escape included).
void printBench() {
    static bool printed = false;
    if (printed || !longLived->bench) return;
    printed = true;
    std::fputs(longLived->bench->report().c_str(), stdout);
    std::fflush(stdout);
}

// Start-up, in a fixed order. Every long-lived object is made here and kept to the end of the process
// on purpose: parts hold plain pointers to them.
void startShow(bool fullscreen, const WatchOptions& watch, bool followHost, bool reportSync) {
    Capture* capture = run->capture;
    // First of all: the capture's clock and sound output must be in place before anything reads them.
    if (capture) capture->begin();
    // Likewise the silent output that a later start plays into until it is reached.
    if (watch.startMs >= 0 && !capture) longLived->start = new RealTimeStart(watch.startMs);
    auto* archive = longLived->archive = new Archive("data.rulo");
    FileSystem::instance().addOpener(archive);
    auto* display = longLived->display = new WindowDisplay(screenWidth, screenHeight);
    display->setPictureOptions({watch.keepAspect, {watch.samples, watch.swapInterval, followHost}});
    auto* renderer = longLived->renderer = makeShowRenderer(screenWidth, screenHeight);
    renderer->setTightSprites(watch.tightSprites);
    installKeyboard();
    Clock::instance().setScale(71.0f);
    display->setFullscreen(fullscreen);
    display->open();
    tessInit();

    // A capture runs the frames before the first it writes unseen, as a later start does: the same
    // frames as in a capture of the whole show, at a fraction of the cost, and audio.wav begins
    // with the first frame written.
    const int64_t skipToMs = capture ? std::max(watch.startMs, capture->options().fromMs) : watch.startMs;
    run->captureSkipMs = skipToMs;
    run->controls = watch.controls && !capture && !longLived->bench && !reportSync;
    // A later start, or a seek, hands the parts a renderer that can hold their drawing back while skipping.
    GatedRenderer* gate = skipToMs > 0 || watch.startMs >= 0 || run->controls
                              ? longLived->gate = new GatedRenderer(*renderer)
                              : nullptr;
    run->partsDraw = gate ? static_cast<Renderer*>(gate) : renderer;
    run->reportSync = reportSync;
    // The rest of start-up is run by the first frames (startUpFrame).
    run->stage = Stage::Unpacking;
}

// The rest of start-up, once the show time to begin at is reached: the clock, the sync report and the
// display the frames present through.
void startFrames() {
    run->stage = Stage::Playing;
    Capture* capture = run->capture;
    // At real time the show's clock follows the music it plays; a capture's clock is its own.
    MusicFollower* follower = nullptr;
    if (!capture) {
        // Steered, the clock runs on time that a pause stops and a seek moves on.
        platform::TickSource& real = platform::tickSource();
        if (run->controls) {
            longLived->time = new PausableTickSource(real);
            // Its 2 s go on while the show is paused.
            longLived->overlay = new TransportOverlay(real);
        }
        longLived->clock = new platform::SlewedTickSource(longLived->time ? *longLived->time : real);
        platform::setTickSource(longLived->clock);
        longLived->soundtrack = new SoundtrackMusic;
        follower = longLived->follower = new MusicFollower(*longLived->soundtrack, *longLived->clock);
    }
    if (longLived->time) {
        longLived->showTransport = new ShowTransport(PartManager::instance(), *longLived->gate, longLived->parts,
                                                     *longLived->time, *longLived->clock, follower, SoundtrackMusic::File);
        longLived->transport = new Transport(*longLived->showTransport);
        // A page around the show steers it as the keys do.
        static const platform::HostSteering steering{
            [](int64_t ms) { longLived->transport->seek(ms); }, [] { longLived->transport->pause(); },
            [] { longLived->transport->resume(); }, [] { longLived->transport->togglePause(); }};
        platform::setHostSteering(&steering);
        // The transport's keys are its own; the rest (Escape) go to the current part as before.
        setKeyCallback([](int scanCode) {
            if (longLived->transport->key(scanCode)) {
                longLived->overlay->keyPressed();
                return;
            }
            // Paused, no part runs the frame that would act on Escape (and the one shown after a seek
            // may switch parts, dropping a key the part before was given): it ends the show here.
            if ((scanCode & 0x7F) == Transport::KeyEscape && longLived->transport->paused()) QuitCommand().execute(0);
            PartContext::instance().keyMap().notify(static_cast<int8_t>(scanCode));
        });
    }
    run->startMs = platform::tickSource().now();
    if (run->reportSync) {
        run->sync.emplace([follower] {
            SyncReport::Music music;
            music.heardMs = AudioPlayer::instance().heardMs(SoundtrackMusic::File);
            music.latencyMs = platform::SoundStream::outputLatencyMs();
            if (follower) {
                music.slewedMs = follower->slewedMs();
                music.corrections = follower->corrections();
                music.correctedMs = follower->correctedMs();
            }
            return music;
        });
        run->sync->begin(scheduleIndex, Clock::instance().startTick());
        platform::atExit(finishSync);
    }
    run->display = capture ? &capture->display(*longLived->display) : longLived->display;
    if (longLived->overlay)
        run->display = longLived->overlayDisplay =
            new OverlayDisplay(*run->display, *longLived->renderer, *longLived->transport, *longLived->overlay,
                               !platform::hostShowsTransport());
    if (longLived->bench) run->display = longLived->benchDisplay = new BenchDisplay(*run->display);
}

// A frame the transport took: a slice of a seek (nothing to show yet), or a paused one, which only
// presents (the parts do not run); false once the window has been closed.
bool steeredFrame() {
    // A seek's unseen run can take longer than the timeline shows: its 2 s count from the landing.
    if (longLived->transport->seeking()) longLived->overlay->keyPressed();
    if (!longLived->transport->paused() || longLived->transport->seeking()) return true;
    if (run->display->closeRequested()) return false;
    longLived->overlayDisplay->presentHeld();
    // Nothing moves: a frame's pace is plenty to answer the keys.
    platform::sleepMs(15);
    return true;
}

// The page around the show, where there is one, steers it as the keys do (at the frame's start, where a
// failure ends the run as any other) and is told where it is.
void steerFromHost() {
    platform::takeHostRequests();
    Transport& transport = *longLived->transport;
    platform::reportTransport({transport.positionMs(), transport.paused(), transport.seeking()});
}

// One frame; false once the window has been closed or the schedule is over.
bool showFrame() {
    if (longLived->transport) steerFromHost();
    if (longLived->transport && !longLived->transport->frame(StartSliceMs)) return steeredFrame();
    PartManager& manager = PartManager::instance();
    FrameBench* bench = longLived->bench;
    const double beganMs = bench ? platform::monotonicMs() : 0;
    platform::SoundStream::keepOutput();
    platform::SoundStream::decodeAhead(DecodeSliceMs);
    if (!runFrame(*run->display, manager, run->sync ? &*run->sync : nullptr, longLived->follower)) return false;
    ++run->frames;
    if (bench) {
        // A page's frame returns before its drawing is done; waiting for it here makes the work
        // comparable with the desktop's, whose swap already waits.
        platform::finishDrawing();
        bench->frameDone(static_cast<int>(manager.current()),
                         {beganMs, longLived->benchDisplay->presentBeganMs(), platform::monotonicMs()});
    }
    return true;
}

// After the last frame of a run that did not fail: shutdown and the closing boxes.
void endShow() {
    uint32_t endMs = platform::tickSource().now();
    // Before shutdown: leaving the last part stops the music.
    finishSync();
    if (run->capture) run->capture->finish();

    PartManager::instance().shutdown();
    longLived->display->close();
    if (run->credits) showCredits();
    showFrameRateBox(run->startMs, endMs, run->frames);
}

// Called inside a catch block: the failure as the user sees it, and the exit status it gives.
int failureStatus() {
    try {
        throw;
    } catch (prcore::Exception* e) {
        errorBox(e ? e->message() : std::string(), "Diver");
        delete e;
        return -2;
    } catch (const prcore::Exception& e) {
        errorBox(e.message(), "Diver");
        return -1;
    } catch (...) {
        // "Diver", then the reason said last (a bare number carries none of its own).
        try {
            throw;
        } catch (const std::exception& e) {
            platform::tell("%s", e.what());
        } catch (...) {
        }
        errorBox(platform::unexplainedFailure("Diver"), "", true);
        return -2;
    }
}

// The end of every run, whichever way it went.
void finishRun() {
    // After a failure this keeps what was captured and makes no video.
    delete run->capture;
    run->capture = nullptr;
    // The music may still be playing (a failure mid-show): stop its thread before exit.
    AudioPlayer::shutdown();
    printBench();
    platform::runEnded(run->status);
}

}  // namespace

int platform::runProgram(const std::string& commandLine) {
    // Must precede the first touch of the video layer (the "Fullscreen?" box may be that).
    platform::setAppName("Ostra");

    Settings settings(commandLine.c_str());
    for (const std::string& line : settings.ignoredWords(Settings::showKeys()))
        std::fprintf(stderr, "rulo_p: %s\n", line.c_str());
    unattended = settings.has("capture") || settings.has("video");
    // Checked before the "Fullscreen?" question: a typing slip is better told before anything else.
    WatchOptions watch;
    bool sizeGiven = false;
    try {
        watch = readWatchOptions(settings);
        sizeGiven = readWindowSize(settings, screenWidth, screenHeight);
    } catch (const prcore::Exception& e) {
        errorBox(e.message(), "Diver");
        platform::runEnded(-1);
        return -1;
    }
    bool fullscreen;
    if (settings.has("fullscreen"))
        fullscreen = settings.getBool("fullscreen");
    else if (unattended)
        fullscreen = false;
    else
        fullscreen = platform::messageBox("Fullscreen?", "", platform::MbYesNo) == platform::IdYes;
    run->credits = !unattended;
    if (settings.has("credits")) run->credits = settings.getBool("credits");
    if (settings.has("showcredits")) run->credits = settings.getBool("showcredits");
    if (settings.has("showfps")) showFrameRate = settings.getBool("showfps");
    const bool reportSync = settings.getBool("syncreport");
    if (settings.getBool("bench")) {
        longLived->bench = new FrameBench;
        platform::atExit(printBench);
    }

    try {
        if (unattended) run->capture = new Capture(readCaptureOptions(settings));
        startShow(fullscreen, watch, !sizeGiven, reportSync);
    } catch (...) {
        run->status = failureStatus();
        finishRun();
        return run->status;
    }
    platform::runFrames(
        [] {
            try {
                return run->stage == Stage::Playing ? showFrame() : startUpFrame();
            } catch (...) {
                run->status = failureStatus();
                run->failed = true;
                return false;
            }
        },
        [] {
            if (!run->failed) {
                try {
                    endShow();
                } catch (...) {
                    run->status = failureStatus();
                }
            }
            finishRun();
        });
    // Where the platform runs the frames later (a browser), the page learns the status from runEnded.
    return run->status;
}
