// The show's schedule and frame loop driven by a stepped clock: every part plays at least its
// duration and switches on the first frame that reaches it, the last part is drawn once more, and a
// close request ends the loop at the next check.
#include <gtest/gtest.h>

#include <vector>

#include "app/FrameLoop.h"
#include "platform/TickSource.h"

namespace {

// Records what the schedule did to it: activations and the clock reading of every drawn frame.
class ProbePart : public Part {
public:
    int activations = 0;
    std::vector<int32_t> drawnAt;
    void onActivate() override { ++activations; }
    void draw() override { drawnAt.push_back(Clock::instance().elapsedMs()); }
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

    // 500 ms frames: each part switches after the first reading at or past its duration
    // (6000, 91485, 38888, 119460); the last one's 12000 is followed by one more frame.
    const int32_t lastReading[5] = {6000, 91500, 39000, 119500, 12500};
    int32_t total = 0;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parts[i].activations, 1);
        ASSERT_FALSE(parts[i].drawnAt.empty());
        EXPECT_EQ(parts[i].drawnAt.front(), 0);  // the clock restarted at the switch
        EXPECT_EQ(parts[i].drawnAt.back(), lastReading[i]);
        EXPECT_EQ(static_cast<int32_t>(parts[i].drawnAt.size()), lastReading[i] / 500 + 1);
        total += static_cast<int32_t>(parts[i].drawnAt.size());
    }
    EXPECT_EQ(scheduleIndex, 5);
    EXPECT_EQ(manager.current(), 4u);
    EXPECT_TRUE(parts[4].isRunning());
    EXPECT_EQ(frames, total);
    EXPECT_EQ(frames, display.presents);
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

TEST_F(FrameLoopTest, SlowFrameDoesNotCarryTimeIntoTheNextPart) {
    // One long frame far past the lead-in's end: the next part still starts at 0 and plays whole.
    advanceSchedule(manager);
    manager.renderCurrent();
    ticks.advance(50000);
    advanceSchedule(manager);  // still reads the previous frame: 0
    manager.renderCurrent();
    EXPECT_EQ(parts[0].drawnAt, (std::vector<int32_t>{0, 50000}));
    advanceSchedule(manager);
    EXPECT_EQ(scheduleIndex, 1);
    manager.renderCurrent();
    EXPECT_EQ(parts[1].drawnAt, std::vector<int32_t>{0});
    EXPECT_EQ(parts[2].activations, 0);
}

}  // namespace
