/*
 * Derives every answer from the end of the last block on the output's clock. Callers ask
 * wantsMore, take nextStart, then report through scheduled, which moves that end.
 */
#include "platform/AudioSchedule.h"

namespace platform {

AudioSchedule::AudioSchedule(int rate, double leadSeconds, double marginSeconds)
    : rate_(rate), lead_(leadSeconds), margin_(marginSeconds) {}

bool AudioSchedule::wantsMore(double now) const { return !any_ || end_ < now + lead_; }

// With margin 0.1, end 5.00 and now 4.97, 5.00 < 5.02, so the block starts at 5.07 and scheduled
// counts a gap.
double AudioSchedule::nextStart(double now) const {
    if (!any_) return now + margin_;
    // Half the margin is the least a block is handed over ahead of its time.
    return end_ < now + margin_ / 2 ? now + margin_ : end_;
}

void AudioSchedule::scheduled(double start, int frames) {
    if (any_ && start > end_) ++gaps_;
    any_ = true;
    end_ = start + frames / rate_;
}

int64_t AudioSchedule::heldFrames(double heardTime) const {
    if (!any_) return 0;
    const double left = end_ - heardTime;
    return left > 0 ? static_cast<int64_t>(left * rate_ + 0.5) : 0;
}

void AudioSchedule::reset() {
    any_ = false;
    end_ = 0;
    gaps_ = 0;
}

}  // namespace platform
