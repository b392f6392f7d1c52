// Keyframe tracks and the two curve presets: interpolation, extrapolation, holding, keys out of
// order, the one-entry cache and starting against the show clock.
#include <gtest/gtest.h>

#include <memory>

#include <cstdint>

#include "platform/TickSource.h"
#include "time/Clock.h"
#include "time/Track.h"

namespace {

Track started(std::initializer_list<Track::Key> keys, float defaultValue = 0.0f) {
    Track track(defaultValue);
    for (const auto& key : keys) track.addKey(key.value, key.timeMs);
    track.execute(0);
    return track;
}

TEST(Track, InactiveTrackGivesItsDefaultWhateverItsKeys) {
    Track track(7.5f);
    track.addKey(0.0f, 0);
    track.addKey(10.0f, 100);
    for (int32_t t : {-100, -1, 0, 50, 100, 100000}) EXPECT_EQ(track.valueAt(t), 7.5f) << t;
    track.execute(0);
    EXPECT_EQ(track.valueAt(50), 5.0f);
    track.stop();
    EXPECT_EQ(track.valueAt(50), 7.5f);
}

TEST(Track, InterpolatesExtrapolatesBackwardsAndHoldsTheLastValue) {
    Track track = started({{0.0f, 0}, {10.0f, 100}});
    struct Case {
        int32_t t;
        float value;
    };
    for (Case c : {Case{0, 0.0f}, Case{50, 5.0f}, Case{100, 10.0f}, Case{5000, 10.0f}, Case{-50, -5.0f},
                   Case{-1, -0.1f}}) {
        EXPECT_FLOAT_EQ(track.valueAt(c.t), c.value) << c.t;
    }
    // Far extrapolation stays finite and on the line.
    EXPECT_FLOAT_EQ(track.valueAt(INT32_MIN), 0.1f * static_cast<float>(INT32_MIN));
}

TEST(Track, NoKeysGiveTheDefaultAndOneKeyGivesItsValueEverywhere) {
    Track empty = started({}, 3.0f);
    Track single = started({{4.0f, 500}}, 3.0f);
    for (int32_t t : {-10, 0, 500, 9000}) {
        EXPECT_EQ(empty.valueAt(t), 3.0f);
        EXPECT_EQ(single.valueAt(t), 4.0f);
    }
}

TEST(Track, KeysWithTheSameTimeUseTheLaterKeyAndNeverDivideByZero) {
    Track track = started({{0.0f, 0}, {10.0f, 100}, {50.0f, 100}, {60.0f, 200}});
    EXPECT_FLOAT_EQ(track.valueAt(99), 9.9f);
    EXPECT_FLOAT_EQ(track.valueAt(100), 50.0f);
    EXPECT_FLOAT_EQ(track.valueAt(150), 55.0f);
    // Before a first pair that shares its time the zero-length segment gives the second key.
    Track front = started({{10.0f, 100}, {20.0f, 100}, {30.0f, 200}});
    EXPECT_EQ(front.valueAt(50), 20.0f);
}

TEST(Track, KeysAddedOutOfTimeOrderAreNotSorted) {
    Track track = started({{0.0f, 0}, {100.0f, 200}, {0.0f, 100}});
    // The scan stops at the first key later than t, so 150 ms lies on the first segment.
    EXPECT_FLOAT_EQ(track.valueAt(150), 75.0f);
    // Past every key time the last key added is held, not the latest in time.
    EXPECT_FLOAT_EQ(track.valueAt(300), 0.0f);
}

TEST(Track, OneEntryCacheKeepsAnOldAnswerUntilAnotherTimeIsAsked) {
    Track track(0.0f);
    track.addKey(0.0f, 0);
    track.addKey(10.0f, 100);
    track.execute(0);
    // A fresh track computes its first answer even for -1 ms.
    EXPECT_FLOAT_EQ(track.valueAt(-1), -0.1f);
    EXPECT_FLOAT_EQ(track.valueAt(150), 10.0f);
    track.addKey(20.0f, 200);
    EXPECT_FLOAT_EQ(track.valueAt(150), 10.0f) << "adding a key does not clear the cache";
    EXPECT_FLOAT_EQ(track.valueAt(151), 15.1f);
    EXPECT_FLOAT_EQ(track.valueAt(150), 15.0f);
}

TEST(Curve, EaseCurveWorkedValues) {
    std::unique_ptr<Curve> ease(createEaseCurve());
    EXPECT_TRUE(ease->track().isActive());
    EXPECT_EQ(ease->lengthMs(), 1000.0f);
    struct Case {
        float t;
        float value;
    };
    for (Case c : {Case{0, 0}, Case{10, 2}, Case{200, 158}, Case{455, 628}, Case{500, 698}, Case{501, 699.4f},
                   Case{930, 998}, Case{990, 998}, Case{5000, 998}}) {
        EXPECT_FLOAT_EQ(ease->valueAtTime(c.t), c.value) << c.t;
    }
    // Times are truncated toward zero, not rounded and not floored.
    EXPECT_EQ(ease->valueAtTime(500.9f), ease->valueAtTime(500.0f));
    EXPECT_EQ(ease->valueAtTime(-0.9f), 0.0f);
    // Steepest in the middle, flat at the end.
    EXPECT_NEAR(ease->valueAtTime(300) - ease->valueAtTime(299), 2.0f, 1e-3);
}

TEST(Curve, LinearCurveRunsFromZeroToAThousand) {
    std::unique_ptr<Curve> linear(createLinearCurve());
    for (float t : {0.0f, 1.0f, 250.0f, 999.0f, 1000.0f}) EXPECT_FLOAT_EQ(linear->valueAtTime(t), t);
    EXPECT_FLOAT_EQ(linear->valueAtTime(1500.0f), 1000.0f);
}

TEST(Track, StartsAtTheClockTimeAndRunsFromThere) {
    platform::SteppedTickSource ticks;
    platform::setTickSource(&ticks);
    ticks.set(10000);
    Clock::instance().restart();
    ticks.advance(300);
    Clock::instance().update();

    Track track = started({{0.0f, 0}, {10.0f, 100}}, -1.0f);
    EXPECT_EQ(track.startTime(), 300);
    EXPECT_FLOAT_EQ(track.currentValue(), track.valueAt(0));
    ticks.advance(40);
    Clock::instance().update();
    EXPECT_FLOAT_EQ(track.currentValue(), 4.0f);
    // Executing again restarts it from the new time; fire() is execute(0).
    track.fire();
    EXPECT_EQ(track.startTime(), 340);
    EXPECT_FLOAT_EQ(track.currentValue(), 0.0f);
    track.stop();
    EXPECT_FLOAT_EQ(track.currentValue(), -1.0f);
    platform::setTickSource(nullptr);
}

}  // namespace
