// The music after steering, measured: the show at real time on the sound device, kept in step by its
// music follower as rulo_p keeps it, steered in turn by seeks to spread show times and by pauses of a
// second; after each, the difference between the music heard and where the pictures expect it (as the
// sync report reads it) at every frame for 12 s: the first 6 s against the settled 6 s after them, where
// the steer is long past. Used by scripts/syncreport --steer.
//   rulo_steersync [xres=W] [yres=H] [steers=N]
// Prints one line a steer: "steer seek|resume SHOW_MS AT_1S MEDIAN LARGEST SETTLED_MEDIAN SETTLED_LARGEST"
// in ms (the median of the sizes and the largest reading from 0.5 to 6 s after the steer, then from 6 to
// 12 s), then "steersync" with the medians over the steers of those four and the largest of the largest.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "DriverStart.h"
#include "SteeredShow.h"
#include "app/FrameLoop.h"
#include "app/MusicFollower.h"
#include "app/ShowTransport.h"
#include "app/SoundtrackMusic.h"
#include "app/StartSkip.h"
#include "app/SyncReport.h"
#include "display/WindowDisplay.h"
#include "parts/PartManager.h"
#include "platform/Platform.h"
#include "platform/SoundStream.h"
#include "platform/TickSource.h"
#include "resources/AudioPlayer.h"
#include "time/Clock.h"

namespace {

// Heard minus expected, as the sync report reads it; nothing while no music plays.
std::optional<double> differenceMs() {
    const std::optional<int32_t> fileMs = partFileMs(scheduleIndex);
    const std::optional<double> heard = AudioPlayer::instance().heardMs(SoundtrackMusic::File);
    if (!fileMs || !heard) return std::nullopt;
    const uint32_t partMs = platform::tickSource().now() - Clock::instance().startTick();
    return *heard - (*fileMs + static_cast<double>(partMs));
}

double median(std::vector<double> values) { return driver::quantile(std::move(values), 0.5); }

// The readings of a stretch of frames: the median of their sizes and the largest by size, signed.
struct Stretch {
    std::vector<double> sizes;
    double largest = 0;
    void add(double d) {
        sizes.push_back(std::abs(d));
        if (std::abs(d) > std::abs(largest)) largest = d;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const Settings settings = driver::commandLine(argc, argv);
    driver::Run run;
    if (!driver::readRun(settings, "rulo_steersync", run)) return 2;
    const int steers = settings.has("steers") ? settings.getInt("steers") : 10;
    if (steers < 1 || steers > 100) {
        std::fprintf(stderr, "rulo_steersync: steers must be 1 to 100\n");
        return 2;
    }

    try {
        driver::SteeredShow steered(run);
        WindowDisplay* window = steered.window;
        // The device as a later start opens it: silence until it has run steadily for a while.
        RealTimeStart::openSteadyDevice();
        SoundtrackMusic music;
        MusicFollower follower(music, steered.clock);
        PartManager& manager = PartManager::instance();
        ShowTransport show(manager, *steered.gate, steered.parts, steered.time, steered.clock, &follower, SoundtrackMusic::File);
        Transport transport(show);

        // Seek targets where music plays (past the lead-in) and 8 s before the end; the same every run.
        std::mt19937 random(11);
        std::uniform_int_distribution<int64_t> anywhere(partDurations[0] + 1000, Transport::lastMs() - 8000);
        // A viewer steers a show that has been playing: the device's first seconds, which come in fits,
        // are the start's, not the steering's, so the show plays 4 s of its lead-in first.
        for (const double began = platform::monotonicMs(); platform::monotonicMs() - began < 4000;) {
            platform::SoundStream::keepOutput();
            if (!runFrame(*window, manager, nullptr, &follower)) throw 1;
        }
        std::vector<double> medians, largests, settledMedians, settledLargests;
        for (int i = 0; i < steers; ++i) {
            const bool seek = i % 2 == 0;
            if (seek) {
                transport.seek(anywhere(random));
            } else {
                transport.pause();
                const double pausedAt = platform::monotonicMs();
                while (platform::monotonicMs() - pausedAt < 1000) {
                    transport.frame(8);
                    platform::sleepMs(15);
                }
                transport.resume();
            }
            // The unseen run of a seek, in the program's slices; then 12 s of frames from the landing.
            while (!transport.frame(8)) {
            }
            const int64_t landedMs = transport.positionMs();
            const double landed = platform::monotonicMs();
            std::optional<double> atOne;
            Stretch after, settled;
            for (double since = 0; since < 12000; since = platform::monotonicMs() - landed) {
                platform::SoundStream::keepOutput();
                platform::SoundStream::decodeAhead(4);
                if (!runFrame(*window, manager, nullptr, &follower)) throw 1;
                const std::optional<double> d = differenceMs();
                if (!d || since < 500) continue;
                if (since >= 1000 && !atOne) atOne = d;
                (since < 6000 ? after : settled).add(*d);
            }
            if (!atOne || settled.sizes.empty()) {
                std::fprintf(stderr, "rulo_steersync: no music was heard after the %s to %lld ms\n",
                             seek ? "seek" : "resume", static_cast<long long>(landedMs));
                return 1;
            }
            std::printf("steer %s %lld %+.1f %.1f %+.1f %.1f %+.1f\n", seek ? "seek" : "resume",
                        static_cast<long long>(landedMs), *atOne, median(after.sizes), after.largest,
                        median(settled.sizes), settled.largest);
            std::fflush(stdout);
            medians.push_back(median(after.sizes));
            largests.push_back(std::abs(after.largest));
            settledMedians.push_back(median(settled.sizes));
            settledLargests.push_back(std::abs(settled.largest));
        }
        std::printf("steersync %.1f %.1f %.1f %.1f %.1f %.1f %d\n", median(medians), median(largests),
                    *std::max_element(largests.begin(), largests.end()), median(settledMedians),
                    median(settledLargests), *std::max_element(settledLargests.begin(), settledLargests.end()), steers);
        std::fflush(stdout);
        std::_Exit(0);
    } catch (...) {
        return driver::failed("rulo_steersync");
    }
}
