/*
 * Drives timelines with a hand-set tick source, so that timed and key triggers can be checked
 * frame by frame. The fixture points the shared clock and part context at its own ticks and keys.
 * A frame then sets the ticks, updates the clock and runs the timeline, whose commands note the
 * frame they ran in. Time reaches a timeline through the clock, so new ticks have no effect until
 * the clock is updated.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/TickSource.h"
#include "time/Clock.h"
#include "time/Timeline.h"

namespace {

// Records the frame number of each execution and the token it was handed.
class Recorder : public Command {
public:
    explicit Recorder(const int* frame) : frame_(frame) {}
    void execute(uintptr_t token) override {
        frames.push_back(*frame_);
        tokens.push_back(token);
    }
    std::vector<int> frames;
    std::vector<uintptr_t> tokens;

private:
    // Read at each execution, so the caller's counter must outlive this command.
    const int* frame_;
};

class TimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The source goes in before the restart, so that the clock counts from these ticks at 0.
        platform::setTickSource(&ticks);
        ticks.set(0);
        Clock::instance().restart();
        PartContext::instance().setKeyMap(&keys);
    }
    void TearDown() override {
        // Both globals hold pointers into this fixture and must drop them before it is destroyed.
        PartContext::instance().setKeyMap(nullptr);
        platform::setTickSource(nullptr);
    }
    // One frame of a part at part time `ms`.
    void frameAt(uint32_t ms, Timeline& timeline) {
        ticks.set(ms);
        Clock::instance().update();
        timeline.process();
        // Counted after processing, so a command run by the first call records 0.
        ++frame;
    }
    platform::SteppedTickSource ticks;
    KeyMap keys;
    int frame = 0;
};

TEST_F(TimelineTest, TimeTriggersFireAtMostOncePerFrame) {
    struct Case {
        const char* what;
        std::vector<int32_t> times;   // ended by -1
        std::vector<uint32_t> frames; // part time of each frame
        std::vector<int> fired;       // frame indices that fired
    };
    // In the stalling case 100 fires at 150 ms; 300 then holds back 200 and 250 until frame 4, and
    // these follow in frames 5 and 6.
    const Case cases[] = {
        {"zero fires in the first frame", {0, -1}, {0, 16, 32}, {0}},
        {"repeated time fires in consecutive frames", {100, 100, 100, -1}, {50, 99, 100, 101, 102, 103}, {2, 3, 4}},
        {"several passed times release one per frame", {10, 20, 30, -1}, {1000, 1001, 1002, 1003}, {0, 1, 2}},
        {"a larger time stalls the later smaller ones",
         {100, 300, 200, 250, -1},
         {150, 210, 260, 299, 300, 301, 302, 303},
         {0, 4, 5, 6}},
        {"the first negative value ends the list", {5, -1, 7, -1}, {10, 11, 12}, {0}},
        {"an empty list never fires", {-1}, {0, 1000}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame = 0;
        // The previous case left the clock late, at 1003 ms for instance, which would release
        // times too early.
        ticks.set(0);
        Clock::instance().restart();
        Timeline timeline;
        auto* recorder = new Recorder(&frame);
        timeline.addTimed(recorder, c.times.data());
        for (uint32_t ms : c.frames) frameAt(ms, timeline);
        EXPECT_EQ(recorder->frames, c.fired);
        for (uintptr_t token : recorder->tokens) EXPECT_NE(token, 0u);
    }
}

TEST_F(TimelineTest, EntriesRunInCreationOrderAndAThrowStopsTheFrame) {
    // Declared before the timeline because the callbacks refer to it.
    std::vector<int> order;
    Timeline timeline;
    const int32_t atZero[] = {0, -1};
    timeline.addTimed(new Callback([&](int32_t v) { order.push_back(v); }, 1), atZero);
    timeline.addTimed(new Callback([&](int32_t) { throw std::runtime_error("boom"); }, 0), atZero);
    timeline.addTimed(new Callback([&](int32_t v) { order.push_back(v); }, 3), atZero);

    ticks.set(0);
    Clock::instance().update();
    EXPECT_THROW(timeline.process(), std::runtime_error);
    EXPECT_EQ(order, (std::vector<int>{1}));
    // The throwing entry's firing was consumed; the later entry runs in the next frame.
    timeline.process();
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
}

TEST_F(TimelineTest, KeyTriggerFiresOnceInTheNextProcessHoweverOftenNotified) {
    Timeline timeline;
    auto* recorder = new Recorder(&frame);
    // The bytes are not scan codes themselves: 16 selects scan code 30. 0xFF ends the list.
    const uint8_t escapeAndA[] = {1, 16, 0xFF};  // scan codes 1 and 30
    timeline.addKeys(recorder, escapeAndA);

    keys.notify(1);
    keys.notify(1);
    keys.notify(30);
    // Notifying only marks the trigger; the command waits for process().
    EXPECT_TRUE(recorder->frames.empty());
    frameAt(10, timeline);
    frameAt(20, timeline);
    EXPECT_EQ(recorder->frames, (std::vector<int>{0}));

    keys.notify(30);
    keys.notify(99);  // unknown scan code: nothing
    frameAt(30, timeline);
    EXPECT_EQ(recorder->frames, (std::vector<int>{0, 2}));
}

TEST_F(TimelineTest, KeysPressedWhileAnotherMapIsCurrentNeverFire) {
    KeyMap first, second;
    Timeline firstTimeline, secondTimeline;
    const uint8_t escape[] = {1, 0xFF};
    // Each timeline adds its keys while its own map is current.
    PartContext::instance().setKeyMap(&first);
    auto* firstRecorder = new Recorder(&frame);
    firstTimeline.addKeys(firstRecorder, escape);
    PartContext::instance().setKeyMap(&second);
    auto* secondRecorder = new Recorder(&frame);
    secondTimeline.addKeys(secondRecorder, escape);

    PartContext::instance().keyMap().notify(1);  // the second part is current
    frameAt(10, secondTimeline);
    PartContext::instance().setKeyMap(&first);
    frameAt(20, firstTimeline);
    // A second frame shows that the press was not merely delayed.
    frameAt(30, firstTimeline);
    EXPECT_EQ(secondRecorder->frames.size(), 1u);
    EXPECT_TRUE(firstRecorder->frames.empty());
}

}  // namespace
