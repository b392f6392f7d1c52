// Sound blocks scheduled ahead on an output's own clock (a page's audio context): they go back to
// back up to the lead, a dry output restarts a margin ahead of the clock, and what is held is all that
// lies before the listener up to the end of what was handed over, silence still to come included.
#include <gtest/gtest.h>

#include "platform/AudioSchedule.h"

namespace {

constexpr int Rate = 1000;  // a frame a millisecond keeps the arithmetic readable
constexpr int Block = 100;  // 0.1 s

// Schedules blocks as the output does at clock reading `now`; returns how many.
int topUp(platform::AudioSchedule& schedule, double now) {
    int added = 0;
    while (schedule.wantsMore(now)) {
        schedule.scheduled(schedule.nextStart(now), Block);
        ++added;
    }
    return added;
}

TEST(AudioSchedule, BlocksGoBackToBackUpToTheLead) {
    platform::AudioSchedule schedule(Rate, 0.3, 0.05);
    EXPECT_DOUBLE_EQ(schedule.nextStart(2.0), 2.05);
    EXPECT_EQ(topUp(schedule, 2.0), 3);  // 2.05 .. 2.35 covers 2.0 + 0.3
    EXPECT_EQ(topUp(schedule, 2.0), 0);
    EXPECT_DOUBLE_EQ(schedule.nextStart(2.04), 2.35);
    EXPECT_EQ(topUp(schedule, 2.12), 1);  // the clock moved: one more, right after the last
    EXPECT_EQ(schedule.gaps(), 0);

    // Blocks at 2.05, 2.15, 2.25, 2.35, each 100 frames.
    const struct {
        double heard;
        int64_t held;
    } cases[] = {
        {1.9, 550}, {2.05, 400}, {2.10, 350}, {2.25, 200}, {2.449, 1}, {2.45, 0}, {9.0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(schedule.heldFrames(c.heard), c.held) << "heard at " << c.heard;
}

TEST(AudioSchedule, ADryOutputStartsAgainAMarginAheadAndItsSilenceDelaysTheMusic) {
    platform::AudioSchedule schedule(Rate, 0.3, 0.05);
    topUp(schedule, 0.0);  // 0.05 .. 0.35
    // A frame that took half a second: the clock is past everything scheduled.
    EXPECT_EQ(schedule.heldFrames(0.5), 0);
    EXPECT_DOUBLE_EQ(schedule.nextStart(0.5), 0.55);
    EXPECT_EQ(topUp(schedule, 0.5), 3);  // 0.55 .. 0.85
    EXPECT_EQ(schedule.gaps(), 1);
    // A listener still in the old blocks (a long output latency) hears the new ones only after the
    // silence between: the stream's frames are that much further away.
    EXPECT_EQ(schedule.heldFrames(0.3), 550);
    EXPECT_EQ(schedule.heldFrames(0.45), 400);
    EXPECT_EQ(schedule.heldFrames(0.6), 250);
    // Nearly dry counts as dry: a block must not be handed over for a time the output may have passed.
    EXPECT_DOUBLE_EQ(schedule.nextStart(0.84), 0.89);
    schedule.reset();
    EXPECT_EQ(schedule.heldFrames(0.6), 0);
    EXPECT_EQ(schedule.gaps(), 0);
}

}  // namespace
