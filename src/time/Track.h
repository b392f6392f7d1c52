// A keyframe track: (value, ms) keys joined by straight segments, extrapolated before the first
// key and held after the last. Executing it starts it at the clock's time; a Curve is a fixed shape.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "time/Command.h"

class Track : public Command {
public:
    struct Key {
        float value;
        int32_t timeMs;
    };
    struct Segment {
        float slope;
        int32_t durationMs;
    };

    explicit Track(float defaultValue) : defaultValue_(defaultValue) {}

    void execute(uintptr_t argument) override;
    virtual void stop() { active_ = false; }
    // Appends a key (no sorting) and rebuilds the segments. Does not clear the cache.
    virtual void addKey(float value, int32_t timeMs);
    virtual float valueAt(int32_t timeMs);
    // valueAt(Clock::elapsedMs() - startTime).
    virtual float currentValue();

    bool isActive() const { return active_; }
    int32_t startTime() const { return startTime_; }
    const std::vector<Key>& keys() const { return keys_; }

private:
    bool active_ = false;
    float defaultValue_;
    float cachedValue_ = 0.0f;
    int32_t cachedTime_ = -1;
    // Without it a fresh track would answer its first query for -1 ms from an empty cache.
    bool cacheFilled_ = false;
    int32_t startTime_ = 0;
    std::vector<Key> keys_;
    std::vector<Segment> segments_;
};

// A track with `keys` added in the order given, not started.
std::unique_ptr<Track> makeTrack(float defaultValue, std::initializer_list<Track::Key> keys);

// A ready-made 0..1000 ms track shape.
class Curve {
public:
    Curve() : track_(0.0f) {}
    // Truncates the time toward zero to whole milliseconds.
    float valueAtTime(float timeMs);
    float lengthMs() const { return 1000.0f; }
    Track& track() { return track_; }

private:
    Track track_;
};

// 0 at 0 ms to 1000 at 1000 ms, started.
Curve* createLinearCurve();
// Slow start, steepest around 200..450 ms, flat at 998 from 930 ms; started.
Curve* createEaseCurve();
