// Eased point paths: the keys a two-point way makes with the linear and the ease curve, the held end,
// a one-point path, and starting against the show clock.
#include <gtest/gtest.h>

#include <memory>

#include "platform/TickSource.h"
#include "time/Clock.h"
#include "time/EasedPath.h"

namespace {

TEST(EasedPath, LinearWayGivesKeysOneMillisecondShortOfTheTwentyGrid) {
    EasedPath path;
    // The test owns the curve and the path gets only a bare pointer, so the curve is kept alive
    // past build().
    std::unique_ptr<Curve> linear(createLinearCurve());
    path.addPoint({0, 0}, 0, linear.get());
    path.addPoint({100, 50}, 1000, linear.get());
    path.build();

    const auto& xs = path.xTrack().keys();
    const auto& ys = path.yTrack().keys();
    ASSERT_EQ(xs.size(), 50u);
    ASSERT_EQ(ys.size(), 50u);
    struct Case {
        size_t index;
        int32_t timeMs;
        float x, y;
    };
    // The listed keys after the first lie at 20 * index - 1 ms. Key 48 is 48/50 of the way, at 96,
    // but key 49 has 97.9 and not 98.
    for (Case c : {Case{0, 0, 0, 0}, Case{1, 19, 2, 1}, Case{2, 39, 4, 2}, Case{48, 959, 96, 48},
                   Case{49, 979, 97.9f, 48.95f}}) {
        EXPECT_EQ(xs[c.index].timeMs, c.timeMs) << c.index;
        EXPECT_EQ(ys[c.index].timeMs, c.timeMs) << c.index;
        EXPECT_FLOAT_EQ(xs[c.index].value, c.x) << c.index;
        EXPECT_FLOAT_EQ(ys[c.index].value, c.y) << c.index;
    }
    // At 29 ms the x track is halfway between key 1 (19 ms, 2) and key 2 (39 ms, 4), which gives
    // 3.
    path.startTracks();
    // Between keys the tracks interpolate; after the last key they hold short of the end point.
    EXPECT_FLOAT_EQ(path.xTrack().valueAt(29), 3.0f);
    EXPECT_FLOAT_EQ(path.xTrack().valueAt(5000), 97.9f);
    EXPECT_FLOAT_EQ(path.yTrack().valueAt(5000), 48.95f);
}

TEST(EasedPath, EaseWayFollowsTheEaseCurveAndStopsAtNinetyNinePointEight) {
    EasedPath path;
    std::unique_ptr<Curve> ease(createEaseCurve());
    path.addPoint({100, 400}, 0, ease.get());
    path.addPoint({600, 0}, 2000, ease.get());
    path.build();
    const auto& xs = path.xTrack().keys();
    ASSERT_EQ(xs.size(), 50u);
    // Key 25: u = 0.5 exactly, the curve at 500 ms is 698; the time is 1000 ms.
    EXPECT_EQ(xs[25].timeMs, 1000);
    // The curve's 698 counts as thousandths of the way: x = 100 + 349 = 449, and y falls from 400
    // to 120.8.
    EXPECT_FLOAT_EQ(xs[25].value, 100 + 0.698f * 500);
    EXPECT_FLOAT_EQ(path.yTrack().keys()[25].value, 400 - 0.698f * 400);
    EXPECT_FLOAT_EQ(xs[49].value, 100 + 0.998f * 500);
    EXPECT_EQ(xs[49].timeMs, 1959);
}

TEST(EasedPath, OnePointBuildsNoKeysAndGivesZero) {
    EasedPath path;
    std::unique_ptr<Curve> linear(createLinearCurve());
    path.addPoint({300, 200}, 0, linear.get());
    path.build();
    // Keys are made for the way between two points. With a single point there is none, and the
    // current values are 0, not the point's own 300 and 200.
    EXPECT_TRUE(path.xTrack().keys().empty());
    path.startTracks();
    EXPECT_EQ(path.currentX(), 0.0f);
    EXPECT_EQ(path.currentY(), 0.0f);
}

TEST(EasedPath, LaterWaysSpanTheirOwnTimes) {
    EasedPath path;
    std::unique_ptr<Curve> linear(createLinearCurve());
    path.addPoint({0, 0}, 0, linear.get());
    path.addPoint({100, 0}, 1000, linear.get());
    path.addPoint({100, 100}, 3000, linear.get());
    path.build();
    const auto& ys = path.yTrack().keys();
    // Each way gets 50 keys whatever its length. Key 75 is halfway through the second way, 1000 +
    // 2000 / 2 = 2000 ms, where y is 50.
    ASSERT_EQ(ys.size(), 100u);
    EXPECT_EQ(ys[50].timeMs, 1000);
    EXPECT_EQ(ys[75].timeMs, 2000);
    EXPECT_EQ(ys[99].timeMs, 2959);
    EXPECT_FLOAT_EQ(ys[75].value, 50.0f);
}

TEST(EasedPath, CurrentValuesRunFromTheStartOnTheShowClock) {
    platform::SteppedTickSource ticks;
    platform::setTickSource(&ticks);
    ticks.set(500);
    Clock::instance().restart();
    // The show is well under way before the path starts, so a path timed from the start of the
    // show would already be at its end.
    ticks.advance(1234);
    Clock::instance().update();

    EasedPath path;
    std::unique_ptr<Curve> linear(createLinearCurve());
    path.addPoint({10, 20}, 0, linear.get());
    path.addPoint({110, 220}, 1000, linear.get());
    path.build();
    EXPECT_EQ(path.currentX(), 0.0f) << "not started yet";
    path.startTracks();
    EXPECT_FLOAT_EQ(path.currentX(), 10.0f);
    EXPECT_FLOAT_EQ(path.currentY(), 20.0f);
    // 39 ms after startTracks is the time of key 2, at 2/50 of the way: 10 + 4 = 14 and 20 + 8 =
    // 28.
    ticks.advance(39);
    Clock::instance().update();
    EXPECT_FLOAT_EQ(path.currentX(), 14.0f);
    EXPECT_FLOAT_EQ(path.currentY(), 28.0f);
    // The tick source is a local object, so it is detached before it goes out of scope.
    platform::setTickSource(nullptr);
}

}  // namespace
