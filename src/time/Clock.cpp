/*
 * Samples the tick source once per update() and serves that frozen reading to its callers, so
 * users within one frame agree on the time.
 */
#include "time/Clock.h"

#include "platform/TickSource.h"

namespace {
int32_t currentTick() { return static_cast<int32_t>(platform::tickSource().now()); }
}  // namespace

Clock& Clock::instance() {
    static Clock clock;
    return clock;
}

Clock::Clock() : startTick_(currentTick()) { update(); }

void Clock::update() {
    previousMs_ = elapsedMs_;
    previousTicks_ = ticks_;
    // Unsigned subtraction keeps the elapsed time right across a wrap of the 32-bit counter.
    elapsedMs_ = static_cast<int32_t>(static_cast<uint32_t>(currentTick()) - static_cast<uint32_t>(startTick_));
    // The float 0.001f lies just above 0.001, so 1000 ms gives 71.000003 and truncates to 71, not
    // 70.
    ticks_ = static_cast<int32_t>(static_cast<double>(elapsedMs_) * static_cast<double>(0.001f) * scale_);
    deltaMs_ = elapsedMs_ - previousMs_;
    deltaTicks_ = ticks_ - previousTicks_;
}

int32_t Clock::sinceStartMs() const {
    return static_cast<int32_t>(static_cast<uint32_t>(currentTick()) - static_cast<uint32_t>(startTick_));
}

void Clock::restart() {
    startTick_ = hasNextStart_ ? static_cast<int32_t>(nextStart_) : currentTick();
    hasNextStart_ = false;
    // Zeroing elapsedMs_ and ticks_ makes the next update() measure its deltas from the new start
    // instead of from the old part's time.
    previousMs_ = previousTicks_ = elapsedMs_ = ticks_ = 0;
}
