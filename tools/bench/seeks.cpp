// Steering the show, timed: the show built as rulo_p builds it, with its transport over real time, paused;
// seeks to spread show times, each from the call to its target's frame drawn and finished; then what a
// paused frame costs and allocates, and what the transport's overlay adds to a frame. Used by
// scripts/seekbench.
//   rulo_seeks [xres=W] [yres=H] [seeks=N]
// Prints one line a measure: "seek MEDIAN P95 WORST" in ms and the seeks' count, "paused CPU_MEDIAN
// ALLOCATIONS FRAMES", "overlay MEDIAN_ADDED P95_ADDED" in ms, and "landed EXACT SEEKS".
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <random>
#include <vector>

#include "DriverStart.h"
#include "SteeredShow.h"
#include "app/FrameLoop.h"
#include "app/ShowTransport.h"
#include "app/SoundtrackMusic.h"
#include "app/TransportOverlay.h"
#include "display/WindowDisplay.h"
#include "parts/PartManager.h"
#include "platform/Platform.h"
#include "platform/TickSource.h"
#include "render/BatchRenderer.h"

// Every allocation of the process is counted, so that a paused frame's can be told.
namespace {
std::atomic<uint64_t> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) * 1e-6;
}

}  // namespace

int main(int argc, char** argv) {
    const Settings settings = driver::commandLine(argc, argv);
    driver::Run run;
    if (!driver::readRun(settings, "rulo_seeks", run)) return 2;
    const int seeks = settings.has("seeks") ? settings.getInt("seeks") : 20;
    if (seeks < 1 || seeks > 1000) {
        std::fprintf(stderr, "rulo_seeks: seeks must be 1 to 1000\n");
        return 2;
    }

    try {
        // As the program steers it: the clock runs on real time that a pause stops and a seek moves on.
        platform::TickSource& real = platform::tickSource();
        driver::SteeredShow steered(run);
        BatchRenderer* renderer = steered.renderer;
        PartManager& manager = PartManager::instance();
        ShowTransport show(manager, *steered.gate, steered.parts, steered.time, steered.clock, nullptr, SoundtrackMusic::File);
        Transport transport(show);
        TransportOverlay overlay(real);
        OverlayDisplay display(*steered.window, *renderer, transport, overlay);
        transport.pause();

        // Show times spread over the whole show, the same every run.
        std::mt19937 random(7);
        std::uniform_int_distribution<int64_t> anywhere(0, Transport::lastMs());
        std::vector<double> seekMs;
        int exact = 0;
        for (int i = 0; i < seeks; ++i) {
            const int64_t target = anywhere(random);
            const double before = platform::monotonicMs();
            transport.seek(target);
            // The slices of the unseen run, as the program's frames take them; then the target's frame.
            while (!transport.frame(8)) {
            }
            runFrame(display, manager);
            platform::finishDrawing();
            seekMs.push_back(platform::monotonicMs() - before);
            if (transport.positionMs() == target) ++exact;
            std::fprintf(stderr, "rulo_seeks: to %lld ms in %.1f ms\n", static_cast<long long>(target), seekMs.back());
        }
        std::printf("seek %.1f %.1f %.1f %d\n", driver::quantile(seekMs, 0.5), driver::quantile(seekMs, 0.95),
                    driver::quantile(seekMs, 1.0), seeks);
        std::printf("landed %d %d\n", exact, seeks);

        // Paused frames as the program runs them (less its 15 ms sleep): the transport's, then the held
        // picture presented again. The first one draws the overlay into the held picture (its buffers
        // are made then); the rest are what pausing costs for as long as it lasts.
        transport.frame(8);
        display.presentHeld();
        constexpr int PausedFrames = 300;
        std::vector<double> pausedCpu;
        pausedCpu.reserve(PausedFrames);
        const uint64_t allocatedBefore = allocations.load();
        for (int i = 0; i < PausedFrames; ++i) {
            const double before = threadCpuMs();
            transport.frame(8);
            display.presentHeld();
            pausedCpu.push_back(threadCpuMs() - before);
        }
        const uint64_t pausedAllocations = allocations.load() - allocatedBefore;
        std::printf("paused %.3f %llu %d\n", driver::quantile(pausedCpu, 0.5), static_cast<unsigned long long>(pausedAllocations),
                    PausedFrames);

        // The overlay's own cost: drawn (the timeline and the pause sign) and finished, against finishing alone.
        constexpr int OverlayFrames = 300;
        std::vector<double> withOverlay, without;
        for (int i = 0; i < OverlayFrames; ++i) {
            double before = platform::monotonicMs();
            platform::finishDrawing();
            without.push_back(platform::monotonicMs() - before);
            before = platform::monotonicMs();
            TransportOverlay::draw(*renderer, transport.positionMs(), true, true);
            platform::finishDrawing();
            withOverlay.push_back(platform::monotonicMs() - before);
        }
        std::printf("overlay %.3f %.3f\n", driver::quantile(withOverlay, 0.5) - driver::quantile(without, 0.5),
                    driver::quantile(withOverlay, 0.95) - driver::quantile(without, 0.95));
        std::fflush(stdout);
        // As rulo_bench: the measures are out; nothing of the teardown is measured.
        std::_Exit(0);
    } catch (...) {
        return driver::failed("rulo_seeks");
    }
}
