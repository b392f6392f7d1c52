/*
 * Feeds scan codes to the keyboard hook and checks who hears of them: first a recording callback,
 * then a timeline command reached through the current part's key map. A table test checks the
 * translation from logical keys to scan codes. Held keys, the callback, the tick source and the
 * key map are global state, so each test has to put back what it changed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "display/Keyboard.h"
#include "platform/TickSource.h"
#include "time/Clock.h"
#include "time/Timeline.h"

namespace {

std::vector<int> notified;
void record(int scanCode) { notified.push_back(scanCode); }

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        installKeyboard();
        setKeyCallback(&record);
        notified.clear();
    }
    void TearDown() override {
        // A key left held would swallow its first press in the next test as auto-repeat, so all
        // 128 codes are released.
        for (int scan = 0; scan < 128; ++scan) keyboardHook(scan, false);
        installKeyboard();
    }
};

TEST_F(KeyboardTest, HeldKeyNotifiesOnceUntilReleased) {
    keyboardHook(1, true);
    keyboardHook(1, true);  // auto-repeat
    keyboardHook(1, true);
    EXPECT_EQ(notified, (std::vector<int>{1}));
    keyboardHook(1, false);
    keyboardHook(1, true);
    EXPECT_EQ(notified, (std::vector<int>{1, 1}));
    // Another key is tracked on its own; the extended bit of a scan code is dropped.
    keyboardHook(0x80 | 30, true);
    keyboardHook(30, true);
    EXPECT_EQ(notified, (std::vector<int>{1, 1, 30}));
}

TEST_F(KeyboardTest, PressAndReleaseWithinOneFrameFiresTheKeyTriggerOnceNextFrame) {
    platform::SteppedTickSource ticks;
    platform::setTickSource(&ticks);
    installKeyboard();  // route presses to the current part's key map
    KeyMap keys;
    PartContext::instance().setKeyMap(&keys);
    Timeline timeline;
    auto* command = new Counter([] {});
    const uint8_t escape[] = {1, 0xFF};
    timeline.addKeys(command, escape);

    keyboardHook(1, true);
    keyboardHook(1, false);
    Clock::instance().update();
    // The key is already up here, so looking only at held keys would miss it. The second call
    // shows that one press fires once.
    timeline.process();
    timeline.process();
    EXPECT_EQ(command->count(), 1);

    // The key map and tick source are locals, so the globals must let go of them before the test
    // returns.
    PartContext::instance().setKeyMap(nullptr);
    platform::setTickSource(nullptr);
}

TEST(LogicalKeyTable, MapsLogicalKeysToSetOneScanCodes) {
    const struct {
        int logical;
        int scan;
    } rows[] = {
        {0, 0},   {1, 1},   {2, 2},    {11, 11}, {12, 0},  {16, 30}, {25, 36},  {41, 44},  {42, 0},
        {48, 59}, {57, 68}, {58, 87},  {59, 88}, {64, 82}, {73, 73}, {74, 69},  {79, 28},  {80, 83},
        {81, 0},  {96, 14}, {100, 90}, {104, 92}, {105, 57}, {108, 87}, {113, 71}, {118, 80}, {119, 0},
        {127, 0},
    };
    for (const auto& row : rows) EXPECT_EQ(logicalKeyTable[row.logical], row.scan) << "logical " << row.logical;
}

}  // namespace
