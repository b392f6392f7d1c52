#include "platform/AudioSchedule.h"

#include <algorithm>

namespace platform {

AudioSchedule::AudioSchedule(int rate, double leadSeconds, double marginSeconds)
    : rate_(rate), lead_(leadSeconds), margin_(marginSeconds) {}

bool AudioSchedule::wantsMore(double now) const {
    if (count_ == 0) return true;
    return end(blocks_[(first_ + count_ - 1) % MaxBlocks]) < now + lead_;
}

double AudioSchedule::nextStart(double now) const {
    if (count_ == 0) return now + margin_;
    const double last = end(blocks_[(first_ + count_ - 1) % MaxBlocks]);
    return last < now + margin_ / 2 ? now + margin_ : last;
}

void AudioSchedule::scheduled(double start, int frames) {
    if (count_ > 0 && start > end(blocks_[(first_ + count_ - 1) % MaxBlocks])) ++gaps_;
    if (count_ == MaxBlocks) {
        first_ = (first_ + 1) % MaxBlocks;
        --count_;
    }
    blocks_[(first_ + count_) % MaxBlocks] = Block{start, frames};
    ++count_;
}

int64_t AudioSchedule::heldFrames(double heardTime) const {
    double held = 0;
    for (int i = 0; i < count_; ++i) {
        const Block& block = blocks_[(first_ + i) % MaxBlocks];
        const double blockEnd = end(block);
        if (heardTime >= blockEnd) continue;
        held += heardTime <= block.start ? block.frames : (blockEnd - heardTime) * rate_;
    }
    return static_cast<int64_t>(held + 0.5);
}

void AudioSchedule::reset() {
    first_ = 0;
    count_ = 0;
    gaps_ = 0;
}

}  // namespace platform
