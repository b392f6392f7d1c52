// The show's single time base: milliseconds since the current part's activation and ticks derived
// from them (71 per second). Sampled once per frame; reads time only through platform::tickSource().
#pragma once
#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    static Clock& instance();

    void update();
    void restart();
    // The next restart() counts from `tick` instead of the current reading (once): a part that
    // follows another begins where the other's duration ran out, not at the frame that noticed it.
    void startNextAt(uint32_t tick) {
        nextStart_ = tick;
        hasNextStart_ = true;
    }
    void setScale(float ticksPerSecond) { scale_ = ticksPerSecond; }

    int32_t elapsedMs() const { return elapsedMs_; }
    int32_t deltaMs() const { return deltaMs_; }
    int32_t deltaTicks() const { return deltaTicks_; }
    // The tick reading where the current part's time is 0.
    uint32_t startTick() const { return static_cast<uint32_t>(startTick_); }
    // Milliseconds from the start to the tick source's reading now (elapsedMs() is the frame's).
    int32_t sinceStartMs() const;

private:
    Clock();
    int32_t startTick_ = 0;
    int32_t elapsedMs_ = 0;
    int32_t ticks_ = 0;
    int32_t deltaMs_ = 0;
    int32_t deltaTicks_ = 0;
    int32_t previousMs_ = 0;
    int32_t previousTicks_ = 0;
    float scale_ = 71.0f;
    uint32_t nextStart_ = 0;
    bool hasNextStart_ = false;
};
