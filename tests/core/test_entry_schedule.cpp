// The show's schedule and frame loop driven by a stepped clock: every part plays at least its
// duration and switches on the first frame that reaches it, a part's time counts from where its
// predecessor's duration ran out (so part times are show times less the earlier durations, at any
// frame rate), the last part is drawn once more, and a close request ends the loop at the next check.
#include <gtest/gtest.h>

#include <vector>

#include "app/FrameLoop.h"
#include "platform/Platform.h"
#include "platform/TickSource.h"

namespace {

// Records what the schedule did to it: activations, the clock reading of every drawn frame and the
// show's tick reading at that frame.
class ProbePart : public Part {
public:
    int activations = 0;
    std::vector<int32_t> drawnAt;
    std::vector<uint32_t> showTicks;
    void onActivate() override { ++activations; }
    void draw() override {
        drawnAt.push_back(Clock::instance().elapsedMs());
        showTicks.push_back(platform::tickSource().now());
    }
};

// Presents by advancing the stepped clock, as the window display does; can ask to close.
class SteppedDisplay : public Display {
public:
    explicit SteppedDisplay(platform::SteppedTickSource& ticks) : ticks_(ticks) {}
    int presents = 0;
    int closeAfter = -1;
    void open() override {}
    void close() override {}
    bool closeRequested() override { return closeAfter >= 0 && presents >= closeAfter; }
    void present() override {
        ++presents;
        ticks_.framePresented();
    }
    bool isFullscreen() override { return false; }
    void setFullscreen(bool) override {}

private:
    platform::SteppedTickSource& ticks_;
};

class FrameLoopTest : public ::testing::Test {
protected:
    platform::SteppedTickSource ticks{0, 500};
    PartManager manager;
    ProbePart parts[5];
    SteppedDisplay display{ticks};

    void SetUp() override {
        platform::setTickSource(&ticks);
        scheduleIndex = 0;
        manager.setFirst(&parts[0]);
        for (int i = 1; i < 5; ++i) manager.add(&parts[i]);
        manager.initialiseAll();
        manager.switchTo(0);
    }
    void TearDown() override { platform::setTickSource(nullptr); }
};

TEST_F(FrameLoopTest, EveryPartPlaysItsDurationAndTheLastIsDrawnOnceMore) {
    int32_t frames = runFrameLoop(display, manager);

    // 500 ms frames: each part switches after the first reading at or past its duration (6000,
    // 91485, 38888, 119460); the last one's 12000 is followed by one more frame. From the clouds
    // on, each part's time began up to a frame before its first frame: the boxes part begins at
    // show time 98000, 515 ms after the clouds' 91485 ran out (at 97485), and reads 515 there.
    const int32_t firstReading[5] = {0, 500, 515, 627, 667};
    const int32_t lastReading[5] = {6000, 91500, 39015, 119627, 12667};
    const size_t drawn[5] = {13, 183, 78, 239, 25};
    int32_t total = 0;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parts[i].activations, 1);
        ASSERT_FALSE(parts[i].drawnAt.empty());
        EXPECT_EQ(parts[i].drawnAt.front(), firstReading[i]);
        EXPECT_EQ(parts[i].drawnAt.back(), lastReading[i]);
        EXPECT_EQ(parts[i].drawnAt.size(), drawn[i]);
        total += static_cast<int32_t>(parts[i].drawnAt.size());
    }
    EXPECT_EQ(scheduleIndex, 5);
    EXPECT_EQ(manager.current(), 4u);
    EXPECT_TRUE(parts[4].isRunning());
    EXPECT_EQ(frames, total);
    EXPECT_EQ(frames, display.presents);
}

// The fault this guards against: a part's clock restarted at the frame that began it, so every
// switch lost the time that frame had run past the boundary while the music played on (one to two
// frames a switch: 66 ms by the finale at 60 frames a second, a third of a second at 10).
TEST_F(FrameLoopTest, PartTimesAreShowTimesLessTheEarlierDurationsAtAnyFrameRate) {
    const int32_t durations[5] = {6000, 91485, 38888, 119460, 12000};
    for (uint32_t step : {1u, 16u, 33u, 100u, 250u, 1000u}) {
        SCOPED_TRACE(testing::Message() << step << " ms frames");
        ProbePart probes[5];
        PartManager own;
        own.setFirst(&probes[0]);
        for (int i = 1; i < 5; ++i) own.add(&probes[i]);
        own.initialiseAll();
        ticks.set(0);
        ticks.setStep(step);
        scheduleIndex = 0;
        own.switchTo(0);
        runFrameLoop(display, own);

        int64_t partStart = 0;
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const ProbePart& p = probes[i];
            ASSERT_FALSE(p.drawnAt.empty());
            for (size_t f = 0; f < p.drawnAt.size(); ++f)
                ASSERT_EQ(p.drawnAt[f], static_cast<int64_t>(p.showTicks[f]) - partStart) << "frame " << f;
            // At least its duration, switching on the frame after the first reading that reached it;
            // the last part is drawn once more after that reading.
            const int32_t frames = i < 4 ? 1 : 2;
            EXPECT_GE(p.drawnAt.back(), durations[i]);
            EXPECT_LT(p.drawnAt.back(), durations[i] + frames * static_cast<int32_t>(step));
            partStart += durations[i];
        }
    }
}

TEST_F(FrameLoopTest, CloseRequestEndsTheLoopAtTheNextCheck) {
    display.closeAfter = 20;  // during the second part
    int32_t frames = runFrameLoop(display, manager);
    EXPECT_EQ(frames, 20);
    EXPECT_EQ(scheduleIndex, 1);
    EXPECT_EQ(parts[0].drawnAt.size(), 13u);
    EXPECT_EQ(parts[1].drawnAt.size(), 7u);
    EXPECT_EQ(parts[2].activations, 0);
}

// A port drives the frames from outside, one call each, and learns of the end once: the same frames
// and the same ending as the loop, whether the schedule runs out or the window is closed midway.
TEST_F(FrameLoopTest, FramesDrivenByThePlatformEndAsTheLoopDoes) {
    for (int closeAfter : {-1, 20}) {
        SCOPED_TRACE(closeAfter);
        ProbePart probes[5];
        PartManager own;
        own.setFirst(&probes[0]);
        for (int i = 1; i < 5; ++i) own.add(&probes[i]);
        own.initialiseAll();
        ticks.set(0);
        scheduleIndex = 0;
        display.presents = 0;
        display.closeAfter = closeAfter;
        own.switchTo(0);
        int32_t frames = 0;
        int ends = 0;
        int32_t framesAtEnd = -1;
        platform::runFrames(
            [&] {
                EXPECT_EQ(ends, 0) << "a frame after the end";
                if (!runFrame(display, own)) return false;
                ++frames;
                return true;
            },
            [&] {
                ++ends;
                framesAtEnd = frames;
            });
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(framesAtEnd, frames);
        EXPECT_EQ(display.presents, frames);
        const size_t drawn[5] = {13, 183, 78, 239, 25};
        const size_t drawnClosed[5] = {13, 7, 0, 0, 0};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(probes[i].drawnAt.size(), closeAfter < 0 ? drawn[i] : drawnClosed[i]) << "part " << i;
        EXPECT_EQ(scheduleIndex, closeAfter < 0 ? 5 : 1);
    }
}

TEST_F(FrameLoopTest, SlowFrameCarriesWhatItRanPastTheBoundaryIntoTheNextPart) {
    // One long frame far past the lead-in's end: the next part begins at the lead-in's 6000 ms and
    // is already 44000 ms in at its first frame; the parts after it still get a frame each.
    advanceSchedule(manager);
    manager.renderCurrent();
    ticks.advance(50000);
    advanceSchedule(manager);  // still reads the previous frame: 0
    manager.renderCurrent();
    EXPECT_EQ(parts[0].drawnAt, (std::vector<int32_t>{0, 50000}));
    advanceSchedule(manager);
    EXPECT_EQ(scheduleIndex, 1);
    manager.renderCurrent();
    EXPECT_EQ(parts[1].drawnAt, std::vector<int32_t>{44000});
    EXPECT_EQ(parts[2].activations, 0);

    ticks.advance(300000);  // a stall past the end of the show: one frame for each part left
    for (int i = 0; i < 4; ++i) {
        advanceSchedule(manager);
        manager.renderCurrent();
    }
    EXPECT_EQ(parts[1].drawnAt.back(), 344000);
    EXPECT_EQ(parts[2].drawnAt, std::vector<int32_t>{350000 - 97485});
    EXPECT_EQ(parts[3].drawnAt, std::vector<int32_t>{350000 - 136373});
    EXPECT_EQ(parts[4].drawnAt, std::vector<int32_t>{350000 - 255833});
    advanceSchedule(manager);
    EXPECT_EQ(scheduleIndex, 5);  // the finale is drawn once more, then the loop ends
}

}  // namespace
