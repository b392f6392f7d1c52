/*
 * Evaluates keyframe tracks and builds the ready-made curves from them. Keys are turned into
 * slopes as they are added, and a started track finds the segment for a time and interpolates
 * along it, remembering its last answer. Curves use the same evaluation with a time chosen by the
 * caller instead of the clock.
 */
#include "time/Track.h"

#include "time/Clock.h"

void Track::execute(uintptr_t) {
    active_ = true;
    startTime_ = Clock::instance().elapsedMs();
}

void Track::addKey(float value, int32_t timeMs) {
    keys_.push_back({value, timeMs});
    // Segment i joins keys i and i + 1, so there is always one segment fewer than there are keys.
    segments_.clear();
    for (size_t i = 1; i < keys_.size(); ++i) {
        int32_t duration = keys_[i].timeMs - keys_[i - 1].timeMs;
        // A zero duration makes an unused slope (inf or nan); the evaluation never reads it.
        float slope = (keys_[i].value - keys_[i - 1].value) / static_cast<float>(duration);
        segments_.push_back({slope, duration});
    }
}

float Track::valueAt(int32_t t) {
    if (!active_) return defaultValue_;
    if (cacheFilled_ && t == cachedTime_) return cachedValue_;
    float value;
    if (keys_.empty()) {
        value = defaultValue_;
    } else if (keys_.size() == 1) {
        value = keys_[0].value;
    } else {
        // Keys must be in ascending time order, as the scan stops at the first later key. If
        // several share a time, the last one added wins from that time on.
        size_t d = 0;
        while (d < keys_.size() && keys_[d].timeMs <= t) ++d;
        // Before the first key d stays 0, so the first segment is extended backwards: the linear
        // curve gives -100 at -100 ms. At 1500 ms d is the last key, n equals d, and its value
        // 1000 is held.
        if (d > 0) --d;
        size_t n = d + 1 < keys_.size() ? d + 1 : d;
        if (n == d)
            value = keys_[d].value;
        else if (segments_[d].durationMs == 0)
            value = keys_[n].value;
        else
            // The distance is taken in 64 bits: far extrapolation must not overflow.
            value = segments_[d].slope * static_cast<float>(int64_t{t} - keys_[d].timeMs) + keys_[d].value;
    }
    cachedValue_ = value;
    cachedTime_ = t;
    cacheFilled_ = true;
    return value;
}

float Track::currentValue() { return valueAt(Clock::instance().elapsedMs() - startTime_); }

float Curve::valueAtTime(float timeMs) { return track_.valueAt(static_cast<int32_t>(timeMs)); }

std::unique_ptr<Track> makeTrack(float defaultValue, std::initializer_list<Track::Key> keys) {
    auto track = std::make_unique<Track>(defaultValue);
    for (const Track::Key& key : keys) track->addKey(key.value, key.timeMs);
    return track;
}

Curve* createLinearCurve() {
    auto* curve = new Curve;
    curve->track().addKey(0.0f, 0);
    curve->track().addKey(1000.0f, 1000);
    curve->track().execute(0);
    return curve;
}

Curve* createEaseCurve() {
    static const float values[100] = {
        0,   2,   2,   4,   8,   12,  16,  22,  26,  34,  40,  48,  58,  68,  78,  90,  102, 116, 128, 144,
        158, 174, 190, 208, 226, 242, 262, 280, 300, 318, 338, 358, 378, 398, 416, 436, 456, 474, 494, 514,
        532, 550, 568, 586, 604, 620, 636, 652, 666, 682, 698, 712, 726, 740, 754, 766, 778, 790, 802, 814,
        824, 834, 844, 854, 862, 872, 880, 888, 896, 904, 910, 918, 924, 930, 936, 942, 946, 952, 956, 962,
        966, 968, 972, 976, 980, 982, 984, 988, 990, 992, 994, 994, 996, 998, 998, 998, 998, 998, 998, 998};
    auto* curve = new Curve;
    // Keys lie 10 ms apart, the last at 990 ms. At 205 ms the value is halfway between 158 and
    // 174, which is 166.
    for (int i = 0; i < 100; ++i) curve->track().addKey(values[i], i * 10);
    // An unstarted track answers with its default value, so the curve would be flat at 0 without
    // this.
    curve->track().execute(0);
    return curve;
}
