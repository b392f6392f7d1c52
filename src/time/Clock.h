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
    void setScale(float ticksPerSecond) { scale_ = ticksPerSecond; }

    int32_t elapsedMs() const { return elapsedMs_; }
    int32_t deltaMs() const { return deltaMs_; }
    int32_t deltaTicks() const { return deltaTicks_; }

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
};
