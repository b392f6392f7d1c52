#include <gtest/gtest.h>

#include <algorithm>

#include "platform/TickSource.h"
#include "time/Clock.h"

namespace {

class ClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setTickSource(&ticks);
        Clock::instance().setScale(71.0f);
    }
    void TearDown() override { platform::setTickSource(nullptr); }
    // Restarts at `start` and returns the clock.
    Clock& restartAt(uint32_t start) {
        ticks.set(start);
        Clock::instance().restart();
        return Clock::instance();
    }
    platform::SteppedTickSource ticks;
};

TEST_F(ClockTest, RestartZeroesElapsedAndFirstUpdateDeltasAreTheTotals) {
    Clock& clock = restartAt(5000);
    ticks.set(5100);
    clock.update();  // some history before the restart
    ticks.set(9000);
    clock.restart();
    EXPECT_EQ(clock.elapsedMs(), 0);
    ticks.set(9250);
    clock.update();
    EXPECT_EQ(clock.elapsedMs(), 250);
    EXPECT_EQ(clock.deltaMs(), 250);
    EXPECT_EQ(clock.deltaTicks(), 17);  // 250 ms at 71 per second = 17.75
}

TEST_F(ClockTest, UpdatesWithinOneMillisecondGiveZeroDeltas) {
    Clock& clock = restartAt(100);
    ticks.set(140);
    clock.update();
    clock.update();
    EXPECT_EQ(clock.elapsedMs(), 40);
    EXPECT_EQ(clock.deltaMs(), 0);
    EXPECT_EQ(clock.deltaTicks(), 0);
}

TEST_F(ClockTest, TickBoundariesAndNoDriftOverUnevenFrames) {
    Clock& clock = restartAt(0);
    ticks.set(14);
    clock.update();
    EXPECT_EQ(clock.deltaTicks(), 0);
    ticks.set(15);
    clock.update();
    EXPECT_EQ(clock.deltaTicks(), 1);

    // Sum the per-frame deltas over uneven frames: ticks derive from the total, so no drift.
    restartAt(0);
    int32_t sumTicks = 0, sumMs = 0;
    const uint32_t steps[] = {1, 7, 13, 16, 17, 33, 3, 50, 2, 9};
    uint32_t now = 0;
    size_t frame = 0;
    auto runTo = [&](uint32_t target) {
        while (now < target) {
            now = std::min(target, now + steps[frame++ % 10]);
            ticks.set(now);
            clock.update();
            sumTicks += clock.deltaTicks();
            sumMs += clock.deltaMs();
        }
    };
    runTo(1000);
    EXPECT_EQ(sumTicks, 71);
    runTo(2000);
    EXPECT_EQ(sumMs, 2000);
    EXPECT_EQ(sumTicks, 142);
}

TEST_F(ClockTest, ElapsedSurvivesAWrapOfTheCounter) {
    Clock& clock = restartAt(0xFFFFFF00u);
    ticks.set(0x00000100u);
    clock.update();
    EXPECT_EQ(clock.elapsedMs(), 512);
    EXPECT_EQ(clock.deltaTicks(), 36);  // 512 ms * 0.071
}

TEST_F(ClockTest, ScaleTakesEffectAtTheNextUpdate) {
    Clock& clock = restartAt(0);
    clock.setScale(1000.0f);
    ticks.set(10);
    clock.update();
    EXPECT_EQ(clock.deltaTicks(), 10);
    clock.setScale(71.0f);
}

TEST_F(ClockTest, ARestartCanBeginAtAnEarlierTickOnceAndSaysWhereItBegan) {
    Clock& clock = restartAt(100);
    clock.startNextAt(1000);  // a part's time begins where the last one's duration ran out
    ticks.set(1300);
    clock.restart();
    EXPECT_EQ(clock.elapsedMs(), 0);  // until the next update, as after any restart
    EXPECT_EQ(clock.startTick(), 1000u);
    EXPECT_EQ(clock.sinceStartMs(), 300);
    ticks.set(1400);
    clock.update();
    EXPECT_EQ(clock.elapsedMs(), 400);
    EXPECT_EQ(clock.deltaMs(), 400);
    EXPECT_EQ(clock.deltaTicks(), 28);  // 400 ms at 71 per second = 28.4

    clock.restart();  // only once: the next restart counts from the reading again
    EXPECT_EQ(clock.startTick(), 1400u);
}

}  // namespace
