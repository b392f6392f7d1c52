/*
 * Measures how far the music heard is from the file time the pictures call for, printing a line
 * per measurement and a summary at the end. begin() fixes the ticks that show time and part time
 * count from, so it comes before the other calls. partStarted() and finish() both go through
 * measure(), which reads the clock, asks the listener and appends a Reading. finish() then goes
 * over the collected readings for the largest and the last difference.
 */
#include "app/SyncReport.h"

#include <cmath>
#include <cstdlib>

#include "platform/TickSource.h"
#include "show/CueTables.h"
#include "show/ShowParts.h"

namespace {

// Where each part's time 0 lies in the soundtrack file; the lead-in plays no music.
constexpr std::optional<int32_t> fileMsOfPart[5] = {std::nullopt, cues::cloudsPartFileMs, cues::boxesPartFileMs,
                                                    cues::tilesPartFileMs, cues::finalePartFileMs};

uint32_t now() { return platform::tickSource().now(); }

double seconds(double ms) { return ms / 1000.0; }

// Whole milliseconds, so that a figure just under zero does not print as "-0".
int whole(double ms) { return static_cast<int>(std::lround(ms)); }

}  // namespace

std::optional<int32_t> partFileMs(int32_t index) {
    if (index < 0 || index >= 5) return std::nullopt;
    return fileMsOfPart[index];
}

// Rounded to the nearest millisecond: heard at 61020.4 and expected at 61000 gives +20.
std::optional<int32_t> SyncReport::Reading::differenceMs() const {
    if (!music.heardMs) return std::nullopt;
    return static_cast<int32_t>(std::lround(*music.heardMs - expectedMs));
}

SyncReport::SyncReport(Listener listener, std::FILE* out) : listener_(std::move(listener)), out_(out) {
    // Enough for parts 1 to 4 and the end line, as begin() records nothing; more readings would
    // only make the vector grow.
    readings_.reserve(6);
}

void SyncReport::begin(int32_t part, std::optional<uint32_t> partStartTick) {
    // An index outside the show counts as the last part, which keeps part_ a valid index into
    // fileMsOfPart.
    part_ = part >= 0 && part < 5 ? part : 4;
    partStart_ = partStartTick.value_or(now());
    // Show time counts from the first part's start, even when the parts before were run unseen.
    uint32_t before = 0;
    for (int32_t i = 0; i < part_; ++i) before += static_cast<uint32_t>(partDurations[i]);
    // With earlier parts of 30000 and 40000 ms and a part start at tick 100000, show time 0 is
    // tick 30000. A sum greater than the tick wraps, and the unsigned subtraction in measure()
    // still comes out right.
    showStart_ = partStart_ - before;
}

void SyncReport::partStarted(int32_t index, uint32_t startTick) {
    // Part 0 is left to begin(), and has no music to compare.
    if (index <= 0 || index >= 5) return;
    part_ = index;
    partStart_ = startTick;
    // Last, because measure() reads the part and its start tick set above.
    measure(false);
}

void SyncReport::finish() {
    // Adds the end reading first, so readings_ is not empty when back() is taken below.
    measure(true);
    std::optional<int32_t> largest;
    std::optional<int32_t> last;
    const Music& music = readings_.back().music;
    for (const Reading& reading : readings_) {
        const std::optional<int32_t> d = reading.differenceMs();
        if (!d) continue;
        // Compares sizes but keeps the sign, and the earlier of two equals stays: -30, +12, +30
        // gives largest -30 and final +30.
        if (!largest || std::abs(*d) > std::abs(*largest)) largest = d;
        last = d;
    }
    if (!largest) {
        std::fprintf(out_, "sync: no difference measured (the music never played)\n");
    } else {
        std::fprintf(out_,
                     "sync: largest difference %+d ms, final %+d ms; corrections %d (%d ms skipped), "
                     "clock slewed %+d ms\n",
                     *largest, *last, music.corrections, whole(music.correctedMs), whole(music.slewedMs));
    }
    std::fflush(out_);
}

void SyncReport::measure(bool end) {
    // Read once, so that show time and part time describe the same moment.
    const uint32_t t = now();
    Reading reading;
    reading.part = part_;
    reading.end = end;
    reading.showMs = t - showStart_;
    // A part's time counts from where its predecessor's duration ran out, which may be a little
    // before the frame that began it.
    reading.partMs = t - partStart_;
    reading.music = listener_();
    if (fileMsOfPart[part_]) {
        // A part whose time 0 lies at 12000 ms in the file expects 12016 when 16 ms old.
        reading.expectedMs = static_cast<double>(*fileMsOfPart[part_]) + reading.partMs;
    } else {
        // Without an expected time a heard one means nothing; clearing it makes differenceMs()
        // empty, so finish() passes this reading over.
        reading.music.heardMs.reset();
    }
    readings_.push_back(reading);

    char where[64];
    if (end)
        std::snprintf(where, sizeof where, "end (part %d of 5 at %.3f s)", part_ + 1, seconds(reading.partMs));
    else
        std::snprintf(where, sizeof where, "part %d of 5", part_ + 1);
    const Music& m = reading.music;
    if (!fileMsOfPart[part_]) {
        std::fprintf(out_, "sync: %s at show time %.3f s: no music expected\n", where, seconds(reading.showMs));
    } else if (!m.heardMs) {
        std::fprintf(out_, "sync: %s at show time %.3f s: music expected at %.3f s, not playing\n", where,
                     seconds(reading.showMs), seconds(reading.expectedMs));
    } else {
        std::fprintf(out_,
                     "sync: %s at show time %.3f s: music expected at %.3f s, heard at %.3f s, difference %+d ms "
                     "(latency %d ms, clock slewed %+d ms, corrections %d)\n",
                     where, seconds(reading.showMs), seconds(reading.expectedMs), seconds(*m.heardMs),
                     *reading.differenceMs(), whole(m.latencyMs), whole(m.slewedMs), m.corrections);
    }
    std::fflush(out_);
}
