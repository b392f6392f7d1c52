#include "app/MusicFollower.h"

#include <algorithm>
#include <cmath>

MusicFollower::MusicFollower(MusicOutput& output, platform::SlewedTickSource& clock) : output_(output), clock_(clock) {}

void MusicFollower::update(std::optional<int32_t> fileMs, uint32_t partStart) {
    const std::optional<double> heard = fileMs ? output_.heardMs() : std::nullopt;
    if (!heard) {
        // Nothing to follow: the clock goes at its own pace until the music plays again.
        if (playing_) clock_.setRate(1.0);
        playing_ = false;
        return;
    }
    const uint32_t now = clock_.now();
    const double expected = *fileMs + static_cast<double>(static_cast<int32_t>(now - partStart));
    double difference = *heard - expected;  // negative: the music is late
    if (!playing_) {
        // The music has just started where the pictures are: what the output still holds of the
        // moment before is heard first, so the stream starts ahead by that much (its latency).
        playing_ = true;
        if (difference < 0) {
            output_.skipAheadMs(-difference);
            startedAheadMs_ = -difference;
            difference = 0;
        } else if (difference > AheadMs) {
            // Heard ahead from the first: the pictures start where it is.
            jumpPictures(difference);
            difference = 0;
        }
        smoothed_ = difference;
        lastTick_ = now;
        clock_.setRate(1.0);
        return;
    }
    const double dt = static_cast<double>(static_cast<int32_t>(now - lastTick_));
    lastTick_ = now;
    smoothed_ += (difference - smoothed_) * std::min(1.0, std::max(0.0, dt) / SmoothMs);
    if (smoothed_ < -CatchUpMs) {
        // Fallen behind for good (the output ran dry): the late audio is dropped, as a video
        // player would, and the stream goes on from where the pictures are.
        output_.skipAheadMs(-difference);
        ++corrections_;
        correctedMs_ += -difference;
        smoothed_ = 0;
        clock_.setRate(1.0);
        return;
    }
    if (smoothed_ > AheadMs && difference > 0) {
        // The music leapt ahead for good: the pictures go to where it is heard, at once.
        jumpPictures(difference);
        smoothed_ = 0;
        clock_.setRate(1.0);
        return;
    }
    // Music ahead of the pictures: the clock runs faster to catch it, and slower when it is behind.
    const double slew = std::clamp(smoothed_ * SlewPerMs, -MaxSlew, MaxSlew);
    clock_.setRate(1.0 + slew);
}

void MusicFollower::jumpPictures(double ms) {
    clock_.jumpAhead(ms);
    ++corrections_;
    correctedMs_ += ms;
}

void MusicFollower::restart() {
    playing_ = false;
    smoothed_ = 0;
    clock_.setRate(1.0);
}
