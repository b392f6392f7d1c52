// The show following its music: the real schedule on a stepped clock, a double of the sound output
// (a latency, an output clock faster than the system's, a stream that stalls, one that leaps ahead),
// the follower and the sync report. Without the follower each fault shows in the report; with it every line reads within
// a couple of ms of 0, late music is moved forward once, and the show's clock stays smooth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/FrameLoop.h"
#include "app/MusicFollower.h"
#include "app/SyncReport.h"
#include "platform/TickSource.h"
#include "show/CueTables.h"

namespace {

// The output: once started, the stream moves at the output clock's pace (`ppm` faster than real
// time) except while stalled, and the listener hears it `latencyMs` late.
class OutputDouble : public MusicOutput {
public:
    double latencyMs = 0;
    double ppm = 0;
    int64_t stallFromMs = -1;  // real time since the start of the run
    int64_t stallMs = 0;
    double leapMs = 0;  // the stream moves on this much at once when the stall ends
    bool started = false;
    double positionMs = 0;  // file time handed to the output
    int skips = 0;

    std::optional<double> heardMs() override {
        if (!started) return std::nullopt;
        return positionMs - latencyMs;
    }
    void skipAheadMs(double ms) override {
        positionMs += ms;
        ++skips;
    }
    // Real time from `fromMs` to `toMs` has passed.
    void run(int64_t fromMs, int64_t toMs) {
        if (!started) return;
        int64_t span = toMs - fromMs;
        if (stallFromMs >= 0) {
            const int64_t overlap = std::min(toMs, stallFromMs + stallMs) - std::max(fromMs, stallFromMs);
            if (overlap > 0) span -= overlap;
            const int64_t end = stallFromMs + stallMs;
            if (fromMs < end && end <= toMs) positionMs += leapMs;
        }
        positionMs += span * (1.0 + ppm * 1e-6);
    }
};

// The clouds part's start of the music: from its cue offset plus the part's time so far.
class MusicStart : public Part {
public:
    explicit MusicStart(OutputDouble& output) : output_(output) {}
    void onActivate() override {
        output_.started = true;
        output_.positionMs = cues::cloudsPartFileMs + Clock::instance().sinceStartMs();
    }

private:
    OutputDouble& output_;
};

// Presents by moving real time on by a frame and letting the output play that long.
class RealTimeDisplay : public Display {
public:
    RealTimeDisplay(platform::SteppedTickSource& real, OutputDouble& output) : real_(real), output_(output) {}
    std::vector<uint32_t> showTicks;  // the show's clock at each present
    void open() override {}
    void close() override {}
    bool closeRequested() override { return false; }
    void present() override {
        showTicks.push_back(platform::tickSource().now());
        const int64_t from = real_.now();
        real_.framePresented();
        output_.run(from, real_.now());
    }
    bool isFullscreen() override { return false; }
    void setFullscreen(bool) override {}

private:
    platform::SteppedTickSource& real_;
    OutputDouble& output_;
};

struct ShowRun {
    std::vector<int32_t> differences;  // the four switches and the end
    int32_t corrections = 0;
    double correctedMs = 0;
    double slewedMs = 0;
    double jumpedMs = 0;
    double startedAheadMs = 0;
    std::vector<uint32_t> showTicks;
};

ShowRun runShow(OutputDouble output, bool follow, uint32_t frameMs = 16) {
    platform::SteppedTickSource real{0, frameMs};
    platform::SlewedTickSource clock(real);
    platform::setTickSource(&clock);
    PartManager manager;
    Part plain[4];
    MusicStart music(output);
    manager.setFirst(&plain[0]);
    manager.add(&music);
    for (int i = 1; i < 4; ++i) manager.add(&plain[i]);
    manager.initialiseAll();
    scheduleIndex = 0;
    manager.switchTo(0);

    MusicFollower follower(output, clock);
    std::FILE* sink = std::tmpfile();
    SyncReport report(
        [&] {
            SyncReport::Music m;
            m.heardMs = output.heardMs();
            return m;
        },
        sink);
    report.begin();
    RealTimeDisplay display(real, output);
    runFrameLoop(display, manager, &report, follow ? &follower : nullptr);
    report.finish();
    std::fclose(sink);
    platform::setTickSource(nullptr);

    ShowRun run;
    for (const SyncReport::Reading& r : report.readings()) run.differences.push_back(r.differenceMs().value_or(9999));
    run.corrections = follower.corrections();
    run.correctedMs = follower.correctedMs();
    run.slewedMs = clock.slewedMs();
    run.jumpedMs = clock.jumpedMs();
    run.startedAheadMs = follower.startedAheadMs();
    run.showTicks = display.showTicks;
    return run;
}

TEST(MusicFollower, EachFaultOfTheOutputShowsWithoutTheFollowerAndIsGoneWithIt) {
    struct Case {
        const char* name;
        double latencyMs;
        double ppm;
        int64_t stallFromMs;
        int32_t unfollowedFinal;  // the report's final difference without the follower
        int32_t corrections;
    };
    // The stall comes in the tiles part, 200 s into the show.
    const Case cases[] = {
        {"an exact output", 0, 0, -1, 0, 0},
        {"a latency of 93 ms", 93, 0, -1, -93, 0},
        {"an output clock 200 ppm fast", 0, 200, -1, 52, 0},
        {"a stream that stalls for 300 ms", 0, 0, 200000, -300, 1},
        {"all three", 93, 200, 200000, -341, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputDouble output;
        output.latencyMs = c.latencyMs;
        output.ppm = c.ppm;
        output.stallFromMs = c.stallFromMs;
        output.stallMs = 300;

        const ShowRun unfollowed = runShow(output, false);
        ASSERT_EQ(unfollowed.differences.size(), 5u);
        EXPECT_NEAR(unfollowed.differences.back(), c.unfollowedFinal, 2);
        EXPECT_EQ(unfollowed.slewedMs, 0);

        const ShowRun followed = runShow(output, true);
        ASSERT_EQ(followed.differences.size(), 5u);
        for (size_t i = 0; i < followed.differences.size(); ++i)
            EXPECT_LE(std::abs(followed.differences[i]), 2) << "line " << i;
        EXPECT_NEAR(followed.startedAheadMs, c.latencyMs, 1);
        EXPECT_EQ(followed.corrections, c.corrections);
        if (c.corrections) {
            EXPECT_NEAR(followed.correctedMs, 300, 60);
        }
        // The clock follows the output's own rate (200 ppm of the 262 s of music), and makes up what
        // the stall lost beyond the correction.
        const double left = c.corrections ? 300 - followed.correctedMs : 0;
        EXPECT_NEAR(followed.slewedMs, c.ppm * 1e-6 * 261833 - left, 5);
    }
}

TEST(MusicFollower, MusicThatRunsAheadForGoodTakesThePicturesWithIt) {
    struct Case {
        const char* name;
        double latencyMs;  // negative: heard ahead of what was handed over
        int64_t stallMs;
        double leapMs;
        int32_t unfollowedFinal;
    };
    // A browser's audio thread held up for most of a second in the tiles part, whose clock then fills
    // the device's buffer at once; and an output that is heard ahead from the start.
    const Case cases[] = {
        {"a stall of 700 ms that ends in a leap of 1030 ms", 0, 700, 1030, 330},
        {"music heard 300 ms ahead from the start", -300, 0, 0, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputDouble output;
        output.latencyMs = c.latencyMs;
        output.stallFromMs = c.stallMs ? 200000 : -1;
        output.stallMs = c.stallMs;
        output.leapMs = c.leapMs;

        const ShowRun unfollowed = runShow(output, false);
        ASSERT_EQ(unfollowed.differences.size(), 5u);
        EXPECT_NEAR(unfollowed.differences.back(), c.unfollowedFinal, 2);

        const ShowRun followed = runShow(output, true);
        ASSERT_EQ(followed.differences.size(), 5u);
        for (size_t i = 0; i < followed.differences.size(); ++i)
            EXPECT_LE(std::abs(followed.differences[i]), 2) << "line " << i;
        // The pictures jumped to the music (whatever the stall's own corrections took first) instead of
        // being slewed after it for minutes; the show's time never ran backwards.
        EXPECT_GE(followed.corrections, 1);
        EXPECT_GE(followed.jumpedMs, 250);
        EXPECT_LT(std::abs(followed.slewedMs), 20);
        for (size_t i = 1; i < followed.showTicks.size(); ++i)
            ASSERT_GE(static_cast<int32_t>(followed.showTicks[i] - followed.showTicks[i - 1]), 0) << "frame " << i;
    }
}

TEST(MusicFollower, MusicLeftLateUnderTheCatchUpIsInStepSecondsLater) {
    // A device that comes in fits leaves the stream steadily late by less than the catch-up moves on:
    // here 7.5 s before the switch to the third part (as a later start or a seek may). By the switch
    // the slew has taken it up, at more than the 5 ms a second that would leave most of it.
    for (const int64_t stallMs : {60, 90}) {
        SCOPED_TRACE(stallMs);
        OutputDouble output;
        output.stallFromMs = 90000;
        output.stallMs = stallMs;
        const ShowRun unfollowed = runShow(output, false);
        ASSERT_EQ(unfollowed.differences.size(), 5u);
        EXPECT_NEAR(unfollowed.differences[1], -stallMs, 2);

        const ShowRun followed = runShow(output, true);
        ASSERT_EQ(followed.differences.size(), 5u);
        EXPECT_EQ(followed.corrections, 0);
        EXPECT_LE(std::abs(followed.differences[1]), 16);
        EXPECT_LE(std::abs(followed.differences[2]), 2);
    }
}

TEST(MusicFollower, TheClockItSlewsStaysSmoothAndMonotonic) {
    // The stall's correction leaves a few tens of ms for the slew: the show's frame times never
    // step back and never stretch or shrink by more than the slew allows (2 %).
    OutputDouble output;
    output.stallFromMs = 100000;
    output.stallMs = 300;
    output.latencyMs = 40;
    const ShowRun run = runShow(output, true, 10);
    ASSERT_GT(run.showTicks.size(), 20000u);
    // A frame is 10 ms of real time; the clock's reading moves by whole ms around 10 * (1 +- 2 %).
    for (size_t i = 1; i < run.showTicks.size(); ++i) {
        const uint32_t step = run.showTicks[i] - run.showTicks[i - 1];
        ASSERT_GE(step, 9u) << "frame " << i;
        ASSERT_LE(step, 11u) << "frame " << i;
    }
    for (size_t i = 100; i < run.showTicks.size(); i += 100) {
        const uint32_t span = run.showTicks[i] - run.showTicks[i - 100];
        ASSERT_GE(span, 979u) << "frame " << i;
        ASSERT_LE(span, 1021u) << "frame " << i;
    }
}

TEST(SlewedTickSource, MovesByItsRateFromWhenItIsSetAndCarriesOnAcrossAWrap) {
    platform::SteppedTickSource inner{0xFFFFFF00u, 0};
    platform::SlewedTickSource clock(inner);
    EXPECT_EQ(clock.now(), 0xFFFFFF00u);
    // Rates that binary fractions hold exactly (1 +- 1/128), so the sums are exact.
    clock.setRate(1.0078125);
    inner.advance(1000);  // across the wrap of the 32-bit counter
    EXPECT_EQ(clock.now(), 0xFFFFFF00u + 1007u);
    clock.setRate(0.9921875);
    inner.advance(1000);
    EXPECT_EQ(clock.now(), 0xFFFFFF00u + 2000u);
    EXPECT_DOUBLE_EQ(clock.slewedMs(), 0.0);
    // Read every millisecond at half as fast again: steps of 1 and 2, never 0 twice, never back.
    clock.setRate(1.5);
    for (int i = 0; i < 400; ++i) {
        const uint32_t before = clock.now();
        inner.advance(1);
        const uint32_t step = clock.now() - before;
        ASSERT_GE(step, 1u);
        ASSERT_LE(step, 2u);
    }
    EXPECT_EQ(clock.now(), 0xFFFFFF00u + 2600u);
    EXPECT_DOUBLE_EQ(clock.slewedMs(), 200.0);
    // A jump moves it on at once and is kept apart from the slew; a jump back is refused.
    clock.jumpAhead(250);
    clock.jumpAhead(-100);
    EXPECT_EQ(clock.now(), 0xFFFFFF00u + 2850u);
    EXPECT_DOUBLE_EQ(clock.slewedMs(), 200.0);
    EXPECT_DOUBLE_EQ(clock.jumpedMs(), 250.0);
}

}  // namespace
