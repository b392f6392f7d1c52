#include "app/SyncReport.h"

#include <cmath>
#include <cstdlib>

#include "platform/TickSource.h"
#include "show/CueTables.h"
#include "show/ShowParts.h"

namespace {

// Where each part's time 0 lies in the soundtrack file; the lead-in plays no music.
constexpr std::optional<int32_t> partFileMs[5] = {std::nullopt, cues::cloudsPartFileMs, cues::boxesPartFileMs,
                                                  cues::tilesPartFileMs, cues::finalePartFileMs};
constexpr int32_t MusicPart = 1;

uint32_t now() { return platform::tickSource().now(); }

double seconds(double ms) { return ms / 1000.0; }

}  // namespace

std::optional<int32_t> SyncReport::Reading::differenceMs() const {
    if (!heardMs) return std::nullopt;
    return static_cast<int32_t>(std::lround(*heardMs - expectedMs));
}

SyncReport::SyncReport(Listener listener, std::FILE* out) : listener_(std::move(listener)), out_(out) {
    readings_.reserve(6);
}

void SyncReport::begin() {
    showStart_ = partStart_ = now();
    part_ = 0;
}

void SyncReport::partStarted(int32_t index) {
    if (index <= 0 || index >= 5) return;
    const uint32_t start = now();
    // The music runs on while the schedule restarts the clock: what the last part played past its
    // duration is lost to the pictures for good.
    if (musicBegun_) droppedMs_ += static_cast<int32_t>(start - partStart_) - partDurations[part_];
    part_ = index;
    partStart_ = start;
    if (index == MusicPart) musicBegun_ = true;
    measure(false);
}

void SyncReport::finish() {
    measure(true);
    std::optional<int32_t> largest;
    std::optional<int32_t> last;
    for (const Reading& reading : readings_) {
        const std::optional<int32_t> d = reading.differenceMs();
        if (!d) continue;
        if (!largest || std::abs(*d) > std::abs(*largest)) largest = d;
        last = d;
    }
    if (!largest) {
        std::fprintf(out_, "sync: no difference measured (the music never played)\n");
    } else {
        std::fprintf(out_, "sync: largest difference %+d ms, final %+d ms\n", *largest, *last);
    }
    std::fflush(out_);
}

void SyncReport::measure(bool end) {
    const uint32_t t = now();
    Reading reading;
    reading.part = part_;
    reading.end = end;
    reading.showMs = t - showStart_;
    reading.partMs = t - partStart_;
    reading.droppedMs = droppedMs_;
    if (partFileMs[part_]) {
        reading.expectedMs = static_cast<double>(*partFileMs[part_]) + reading.partMs;
        reading.heardMs = listener_();
    }
    readings_.push_back(reading);

    char where[64];
    if (end)
        std::snprintf(where, sizeof where, "end (part %d of 5 at %.3f s)", part_ + 1, seconds(reading.partMs));
    else
        std::snprintf(where, sizeof where, "part %d of 5", part_ + 1);
    if (!partFileMs[part_]) {
        std::fprintf(out_, "sync: %s at show time %.3f s: no music expected\n", where, seconds(reading.showMs));
    } else if (!reading.heardMs) {
        std::fprintf(out_, "sync: %s at show time %.3f s: music expected at %.3f s, not playing\n", where,
                     seconds(reading.showMs), seconds(reading.expectedMs));
    } else {
        std::fprintf(out_,
                     "sync: %s at show time %.3f s: music expected at %.3f s, heard at %.3f s, difference %+d ms "
                     "(switches dropped %+d ms, output %+d ms)\n",
                     where, seconds(reading.showMs), seconds(reading.expectedMs), seconds(*reading.heardMs),
                     *reading.differenceMs(), reading.droppedMs, *reading.differenceMs() - reading.droppedMs);
    }
    std::fflush(out_);
}
