// rulo_bench: plays the whole show the way rulo_p does, on the stepped frame-rate clock with no
// pause, and measures each frame; scripts/bench runs it and prints the table.
//   rulo_bench [xres=W yres=H] [fps=N] [drawing=on|off] [order=off] [until=PART] [startup=only]
//              [start=MS] [from=PART] [trace=FILE] [depth=on|off] [tight=on|off]
// (run where data.rulo is)
// order=off lets the renderer put every primitive into the first batch of its state, whatever it
// overlaps, and ends after the clouds part: the clouds' floor, the least any renderer that keeps
// the painter's order could cost for the same triangles. until=PART (1 to 5) ends the run when
// that part ends, for a quick look at the first parts.
// drawing=off hands the parts a renderer that draws nothing, so what remains of a frame is the
// show's own work (run it with GALLIUM_NOOP=1 so the few direct GL calls cost nothing either).
// startup=only ends after the first frame, for timing the start-up alone. start=MS times the skip
// to show time MS that rulo_p's start key makes (on its own stepped clock), then ends. from=PART (1 to
// 5) runs the parts before PART unseen, as a capture's skip does (every frame on the same stepped
// clock, nothing drawn), and measures from the first frame of PART on. trace=FILE
// writes a line per frame (part, show time in ms, whole frame in ms, own work in ms, draw calls).
// depth= and tight= turn the renderer's depth order and tight sprites on or off (the show's own
// choice otherwise: both on).
// Output: one "key value..." line per measure, for the script to read; cpuN is each frame's CPU
// time of the whole process (every thread), which other work on the machine disturbs less than
// the wall time.
#include <GL/gl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "render/NullRenderer.h"
#include "DriverStart.h"
#include "app/FrameLoop.h"
#include "app/Settings.h"
#include "app/StartSkip.h"
#include "display/WindowDisplay.h"
#include "parts/PartManager.h"
#include "platform/Exception.h"
#include "platform/TickSource.h"
#include "render/ShowRenderer.h"
#include "render/GatedRenderer.h"
#include "resources/ImageCache.h"
#include "show/ShowParts.h"
#include "time/Clock.h"

namespace {

using Steady = std::chrono::steady_clock;

double msSince(Steady::time_point from, Steady::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The CPU time of the whole process so far (every thread, the driver's rasterisers too), in ms:
// what a frame costs, less sensitive than its wall time to other work on the machine.
double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// Seconds since this process was started, from the kernel's record of its start (10 ms steps).
double secondsSinceProcessStart() {
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = text.rfind(')');
    if (at == std::string::npos) return -1;
    // Fields after the command name: state is field 3, starttime field 22.
    unsigned long long start = 0;
    const char* p = text.c_str() + at + 2;
    for (int field = 3; field < 22 && *p; ++field) p = std::strchr(p, ' ') ? std::strchr(p, ' ') + 1 : p + std::strlen(p);
    if (std::sscanf(p, "%llu", &start) != 1) return -1;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec + now.tv_nsec * 1e-9 - static_cast<double>(start) / sysconf(_SC_CLK_TCK);
}


// The peak resident memory of this process so far, in MiB (VmHWM), or -1 when unreadable.
double peakMiB() {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == "VmHWM:") {
            double kib = -1;
            in >> kib;
            return kib / 1024.0;
        }
        in.ignore(1 << 12, '\n');
    }
    return -1;
}

// Presents through the window and notes, per frame, the part that drew it, the frame's own work
// (from the end of the previous present to this one: schedule, clock, timeline, drawing calls) and
// the whole frame (up to the end of this present, swap included).
class TimingDisplay : public driver::ForwardingDisplay {
public:
    TimingDisplay(Display& inner, const BatchRenderer& renderer) : ForwardingDisplay(inner), renderer_(renderer) {}
    void present() override {
        const uint32_t part = driver::currentSegment();
        const Steady::time_point drawn = Steady::now();
        inner_.present();
        const Steady::time_point now = Steady::now();
        const double cpu = processCpuMs();
        if (frames_.empty()) {
            firstFrame_ = now;
            startupSeconds_ = secondsSinceProcessStart();
        }
        const uint64_t draws = renderer_.drawCalls();
        frames_.push_back(
            {part, msSince(last_, drawn), msSince(last_, now), static_cast<double>(draws - lastDraws_), cpu - lastCpu_});
        lastDraws_ = draws;
        lastCpu_ = cpu;
        // A part's peak is read once, as the next part begins, and kept out of the frames' times.
        if (part != part_) {
            notePeak();
            part_ = part;
            last_ = Steady::now();
            lastCpu_ = processCpuMs();
        } else {
            last_ = now;
        }
    }
    void restart() {
        last_ = Steady::now();
        lastCpu_ = processCpuMs();
    }

    struct Frame {
        uint32_t part;
        double workMs;
        double totalMs;
        double draws;  // draw calls the renderer made for the frame
        double cpuMs;  // the process's CPU time over the frame (every thread)
    };
    const std::vector<Frame>& frames() const { return frames_; }
    // The peak resident memory (MiB) by the end of each part; the running part's is read now.
    const double* peaks() {
        notePeak();
        return peaks_;
    }
    Steady::time_point firstFrame() const { return firstFrame_; }
    double startupSeconds() const { return startupSeconds_; }

private:
    const BatchRenderer& renderer_;
    uint64_t lastDraws_ = 0;
    double lastCpu_ = 0;
    void notePeak() {
        if (part_ < 6) peaks_[part_] = peakMiB();
    }

    uint32_t part_ = 6;  // the part of the latest frame; none yet
    double peaks_[6] = {-1, -1, -1, -1, -1, -1};
    std::vector<Frame> frames_;
    Steady::time_point last_ = Steady::now();
    Steady::time_point firstFrame_;
    double startupSeconds_ = -1;
};

// The crowd's floor: the least its 6000 ants can cost here. The same number of quads of their size
// (growing as theirs do over `frames` frames), one ant picture, black, blended and smoothed as they
// are, spread over their box, in one vertex array and one draw a frame; cleared white and presented
// like a frame of the show. Returns each frame's time, and puts each frame's CPU time in `cpu`.
std::vector<double> crowdFloor(BatchRenderer& renderer, Display& window, int fps, size_t frames, std::vector<double>& cpu) {
    constexpr int Ants = 6000;
    struct Ant {
        float x, y, c, s;
    };
    std::vector<Ant> ants(Ants);
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (Ant& ant : ants) {
        const float angle = next() * 6.2831853f;
        ant = {50 + next() * 540, 50 + next() * 380, std::cos(angle), std::sin(angle)};
    }
    struct Vertex {
        float x, y, s, t;
    };
    std::vector<Vertex> vertices(static_cast<size_t>(Ants) * 6);

    // The ants' state, set through the renderer: texturing, smoothing (and blending), the picture.
    renderer.setTexturing(true);
    renderer.setSmooth(true);
    renderer.bindTexture(ImageCache::instance().get("data/test_ants/frame1.png"));
    renderer.colour(0, 0, 0, 1);
    renderer.begin(PrimitivePolygon);
    for (int i = 0; i < 3; ++i) renderer.vertex(-10, -10, 1);
    renderer.end();
    renderer.flush();
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(0, 0, 0, 1);
    // The old floor: every texel blended, as before the renderer dropped clear ones.
    glDisable(GL_ALPHA_TEST);

    std::vector<double> times;
    Steady::time_point last = Steady::now();
    double lastCpu = processCpuMs();
    for (size_t k = 0; k < frames; ++k) {
        // The finale's growth: 1 for two seconds, then towards 2 at twenty.
        const float t = static_cast<float>(k) * 1000.0f / static_cast<float>(fps);
        const float g = t < 2000 ? 1.0f : 1.0f + (t - 2000) / 18000.0f;
        const float S = 6.0f * g;
        Vertex* v = vertices.data();
        for (const Ant& a : ants) {
            const Vertex corners[4] = {{a.x + S * (a.s - a.c), a.y - S * (a.s + a.c), 0, 0},
                                       {a.x - S * (a.c + a.s), a.y + S * (a.c - a.s), 0, 1},
                                       {a.x + S * (a.c - a.s), a.y + S * (a.s + a.c), 1, 1},
                                       {a.x + S * (a.c + a.s), a.y + S * (a.s - a.c), 1, 0}};
            for (int i : {1, 2, 0, 2, 3, 0}) *v++ = corners[i];
        }
        renderer.clear(1, 1, 1);
        glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].x);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].s);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
        window.present();
        const Steady::time_point now = Steady::now();
        times.push_back(msSince(last, now));
        last = now;
        const double nowCpu = processCpuMs();
        cpu.push_back(nowCpu - lastCpu);
        lastCpu = nowCpu;
    }
    glEnableClientState(GL_COLOR_ARRAY);
    return times;
}

void printStats(const char* label, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("%s 0 0 0 0\n", label);
        return;
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * (ms.size() - 1) + 0.5))]; };
    std::printf("%s %zu %.2f %.2f %.2f\n", label, ms.size(), at(0.5), at(0.95), ms.back());
}

}  // namespace

int main(int argc, char** argv) {
    const Steady::time_point mainEntered = Steady::now();
    const Settings settings = driver::commandLine(argc, argv);
    driver::Run run;
    if (!driver::readRun(settings, "rulo_bench", run)) return 2;
    const bool drawing = !settings.has("drawing") || settings.getBool("drawing");
    const bool startupOnly = settings.getString("startup") == "only";
    const bool orderOff = settings.getString("order") == "off";
    if (orderOff) run.untilPart = 2;
    const int width = run.width, height = run.height, fps = run.fps, untilPart = run.untilPart;
    const int startMs = settings.has("start") ? settings.getInt("start") : -1;
    const int fromPart = settings.has("from") ? settings.getInt("from") : 1;
    if (fromPart < 1 || fromPart > untilPart) {
        std::fprintf(stderr, "rulo_bench: from=%d: expected a part from 1 to %d\n", fromPart, untilPart);
        return 2;
    }
    const std::string tracePath = settings.getString("trace");

    try {
        platform::FrameRateTickSource ticks(static_cast<uint32_t>(fps));
        WindowDisplay* window = driver::startWindow(run, ticks);
        BatchRenderer* glRenderer = makeShowRenderer(width, height);
        glRenderer->setKeepOrder(!orderOff);
        if (settings.has("depth")) glRenderer->setDepthOrder(settings.getBool("depth"));
        if (settings.has("tight")) glRenderer->setTightSprites(settings.getBool("tight"));
        Renderer* renderer = drawing ? static_cast<Renderer*>(glRenderer) : new NullRenderer;
        GatedRenderer* gate = startMs >= 0 || fromPart > 1 ? new GatedRenderer(*renderer) : nullptr;
        if (gate) renderer = gate;
        std::vector<Part*> parts;
        driver::startParts(*window, renderer, parts);
        PartManager& manager = PartManager::instance();

        if (startMs >= 0) {
            SkipTickSource stepped(platform::tickSource().now(), static_cast<uint32_t>(startMs));
            platform::setTickSource(&stepped);
            timespec cpuBefore{}, cpuAfter{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuBefore);
            const Steady::time_point before = Steady::now();
            const uint64_t frames = skipFrames(startMs, stepped, manager, *gate);
            const double wall = msSince(before, Steady::now()) / 1000.0;
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuAfter);
            const double cpu = (cpuAfter.tv_sec - cpuBefore.tv_sec) + (cpuAfter.tv_nsec - cpuBefore.tv_nsec) * 1e-9;
            // Wall time, and the CPU time of this thread: the skip itself, without the soundtrack decoding
            // that runs beside it (the first frame with music waits for that to finish).
            std::printf("start %d %llu %.3f %.3f part %d\n", startMs, static_cast<unsigned long long>(frames), wall, cpu,
                        scheduleIndex + 1);
            std::fflush(stdout);
            std::_Exit(0);
        }
        if (fromPart > 1) {
            int64_t partStartMs = 0;
            for (int p = 0; p + 1 < fromPart; ++p) partStartMs += partDurations[p];
            skipFrames(partStartMs, ticks, manager, *gate);
        }
        TimingDisplay display(*window, *glRenderer);
        display.restart();
        const Steady::time_point loopStart = Steady::now();
        if (startupOnly) {
            advanceSchedule(manager);
            manager.renderCurrent();
            display.present();
            std::printf("startup %.3f %.3f\n", display.startupSeconds(),
                        msSince(mainEntered, display.firstFrame()) / 1000.0);
            std::fflush(stdout);
            std::_Exit(0);
        }
        if (untilPart < 5) {
            for (;;) {
                advanceSchedule(manager);
                if (scheduleIndex >= untilPart) break;
                manager.renderCurrent();
                display.present();
            }
        } else {
            runFrameLoop(display, manager);
        }
        const Steady::time_point loopEnd = Steady::now();
        // Before the floor's frames below add theirs.
        const double* peaks = display.peaks();

        if (!tracePath.empty()) {
            FILE* trace = std::fopen(tracePath.c_str(), "w");
            if (!trace) throw prcore::Exception("rulo_bench: cannot write " + tracePath);
            uint64_t k = 0;
            for (const TimingDisplay::Frame& frame : display.frames())
                std::fprintf(trace, "%u %llu %.3f %.3f %.0f\n", frame.part + 1,
                             static_cast<unsigned long long>(ticks.timeOf(k++)), frame.totalMs, frame.workMs, frame.draws);
            std::fclose(trace);
        }
        std::vector<double> total[6], work[6], draws[6], cpu[6];
        for (const TimingDisplay::Frame& frame : display.frames())
            if (frame.part < 6) {
                total[frame.part].push_back(frame.totalMs);
                work[frame.part].push_back(frame.workMs);
                draws[frame.part].push_back(frame.draws);
                cpu[frame.part].push_back(frame.cpuMs);
            }

        // The floor under every frame: clearing and swapping an empty picture, in this same window.
        std::vector<double> empty;
        if (drawing) {
            Steady::time_point last = Steady::now();
            for (int i = 0; i < 600; ++i) {
                glRenderer->clear(0, 0, 0);
                window->present();
                const Steady::time_point now = Steady::now();
                empty.push_back(msSince(last, now));
                last = now;
            }
        }

        std::vector<double> floor, floorCpu;
        if (drawing && untilPart == 5) floor = crowdFloor(*glRenderer, *window, fps, total[4].size(), floorCpu);

        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("resolution %dx%d\n", width, height);
        std::printf("drawing %s\n", drawing ? "on" : "off");
        std::printf("renderer %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
        for (int p = 0; p < 6; ++p) {
            printStats(("frame" + std::to_string(p + 1)).c_str(), total[p]);
            printStats(("work" + std::to_string(p + 1)).c_str(), work[p]);
            printStats(("draws" + std::to_string(p + 1)).c_str(), draws[p]);
            printStats(("cpu" + std::to_string(p + 1)).c_str(), cpu[p]);
        }
        if (drawing) printStats("empty", empty);
        if (drawing) printStats("floor", floor);
        if (drawing) printStats("floorcpu", floorCpu);
        for (int p = 0; p < 6; ++p) std::printf("peak%d %.1f\n", p + 1, peaks[p]);
        // To the end of the first present: from the process start (the kernel's record, 10 ms steps)
        // and from the entry of main().
        std::printf("startup %.3f %.3f\n", display.startupSeconds(), msSince(mainEntered, display.firstFrame()) / 1000.0);
        std::printf("peakrss %.1f\n", usage.ru_maxrss / 1024.0);
        std::printf("show %zu %.3f %.3f\n", display.frames().size(), msSince(loopStart, loopEnd) / 1000.0,
                    static_cast<double>(ticks.timeOf(display.frames().size())) / 1000.0);
        std::fflush(stdout);
    } catch (...) {
        return driver::failed("rulo_bench");
    }
    // The parts hold the window and the sound to the end of the process, as in rulo_p.
    std::_Exit(0);
}
