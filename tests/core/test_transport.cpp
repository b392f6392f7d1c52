// The transport without a window: keys and calls become pauses, resumes and seeks to the right show
// times (clamped to the show, onto and across part boundaries), a seek asked for during another
// replaces it, a pause holds through a seek and shows the target once; the pausable time source
// never counts frozen time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Transport.h"
#include "show/ShowParts.h"

namespace {

// The show as a log of what it was told, with a show time the test sets and seeks that take
// `slices` slices each.
class FakeShow : public TransportShow {
public:
    int64_t timeMs = 0;
    int slices = 3;
    std::vector<std::string> log;

    int64_t showTimeMs() override { return timeMs; }
    void beginSeek(int64_t toMs) override {
        log.push_back("begin " + std::to_string(toMs));
        target_ = toMs;
        left_ = slices;
    }
    bool advanceSeek(double) override {
        if (--left_ > 0) return false;
        timeMs = target_;
        return true;
    }
    void endSeek(bool paused) override { log.push_back(paused ? "end paused" : "end"); }
    void pause() override { log.push_back("pause"); }
    void resume() override { log.push_back("resume"); }

private:
    int64_t target_ = 0;
    int left_ = 0;
};

int64_t partStart(int index) {
    int64_t start = 0;
    for (int i = 0; i < index; ++i) start += partDurations[i];
    return start;
}

// Frames until the transport hands one to the show (or `limit` frames).
int framesUntilShown(Transport& transport, int limit = 20) {
    for (int n = 1; n <= limit; ++n)
        if (transport.frame(8)) return n;
    return -1;
}

class TransportTest : public ::testing::Test {
protected:
    FakeShow show;
    Transport transport{show};
};

TEST_F(TransportTest, KeysSeekToTheirTimesClampedToTheShow) {
    const int64_t last = partStart(5) - 1;
    struct Case {
        const char* name;
        int64_t fromMs;
        int scanCode;
        int64_t toMs;  // -1: no seek
    };
    const Case cases[] = {
        {"right", 20000, Transport::KeyRight, 30000},
        {"right across the lead-in's end", 1000, Transport::KeyRight, 11000},
        {"left across the clouds' start", 12000, Transport::KeyLeft, 2000},
        {"left before 0", 4000, Transport::KeyLeft, 0},
        {"right past the end", last - 3000, Transport::KeyRight, last},
        {"left from the last moment", last, Transport::KeyLeft, last - 10000},
        {"home", 150000, Transport::KeyHome, 0},
        {"digit 1", 150000, 2, 0},
        {"digit 2", 0, 3, partStart(1)},
        {"digit 3", 0, 4, partStart(2)},
        {"digit 4", 0, 5, partStart(3)},
        {"digit 5", 0, 6, partStart(4)},
        {"page down in the lead-in", 10, Transport::KeyPageDown, partStart(1)},
        {"page down on a part's first moment", partStart(1), Transport::KeyPageDown, partStart(2)},
        {"page down on a part's last moment", partStart(2) - 1, Transport::KeyPageDown, partStart(2)},
        {"page down in the last part", partStart(4) + 5, Transport::KeyPageDown, -1},
        {"page up in the tiles", partStart(3) + 5000, Transport::KeyPageUp, partStart(2)},
        {"page up on a part's first moment", partStart(2), Transport::KeyPageUp, partStart(1)},
        {"page up in the lead-in", 3000, Transport::KeyPageUp, 0},
        // Cursor keys arrive with the extended flag; the numeric pad's share the codes without it.
        {"extended right", 0, 0x80 | Transport::KeyRight, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeShow fresh;
        fresh.timeMs = c.fromMs;
        Transport steered(fresh);
        EXPECT_TRUE(steered.key(c.scanCode));
        framesUntilShown(steered);
        if (c.toMs < 0) {
            EXPECT_TRUE(fresh.log.empty());
        } else {
            EXPECT_EQ(fresh.log, (std::vector<std::string>{"begin " + std::to_string(c.toMs), "end"}));
            EXPECT_EQ(fresh.timeMs, c.toMs);
        }
    }
}

TEST_F(TransportTest, CallsClampAndOtherKeysGoToTheParts) {
    transport.seek(-5);
    EXPECT_EQ(transport.positionMs(), 0);
    transport.seek(int64_t{1} << 40);
    EXPECT_EQ(transport.positionMs(), Transport::lastMs());
    EXPECT_EQ(Transport::lastMs(), partStart(5) - 1);
    transport.toPart(9);
    EXPECT_EQ(transport.positionMs(), partStart(4));
    // Escape and the letters are the parts' (Escape ends the show from the part's frame).
    for (int scan : {Transport::KeyEscape, 30, 0x48, 0x50, 7}) EXPECT_FALSE(transport.key(scan)) << scan;
}

TEST_F(TransportTest, QuickSeeksAddUpAndTheLastOneWins) {
    show.timeMs = 50000;
    // Three presses before the next frame: one seek, 30 s on.
    for (int i = 0; i < 3; ++i) transport.key(Transport::KeyRight);
    EXPECT_FALSE(transport.frame(8));
    EXPECT_TRUE(transport.seeking());
    // Pressed while that seek runs: counted from its target, and the run begins again for it.
    transport.key(Transport::KeyRight);
    transport.key(4);  // then part 3's start: this one wins
    EXPECT_EQ(transport.positionMs(), partStart(2));
    EXPECT_EQ(framesUntilShown(transport), 4);  // the new run's three slices, then the show
    EXPECT_EQ(show.log, (std::vector<std::string>{"begin 80000", "begin " + std::to_string(partStart(2)), "end"}));
    EXPECT_EQ(show.timeMs, partStart(2));
    EXPECT_FALSE(transport.seeking());
    // Back again, from where the show is now.
    show.log.clear();
    transport.key(Transport::KeyLeft);
    framesUntilShown(transport);
    EXPECT_EQ(show.log, (std::vector<std::string>{"begin " + std::to_string(partStart(2) - 10000), "end"}));
}

TEST_F(TransportTest, PauseHoldsTheFramesUntilResumed) {
    show.timeMs = 70000;
    EXPECT_TRUE(transport.frame(8));
    EXPECT_TRUE(transport.key(Transport::KeySpace));
    EXPECT_TRUE(transport.paused());
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(transport.frame(8));
    transport.pause();  // already paused: nothing more
    EXPECT_TRUE(transport.key(Transport::KeySpace));
    EXPECT_FALSE(transport.paused());
    EXPECT_TRUE(transport.frame(8));
    EXPECT_EQ(show.log, (std::vector<std::string>{"pause", "resume"}));
}

TEST_F(TransportTest, ASeekWhilePausedShowsItsTargetOnceAndStaysPaused) {
    show.timeMs = 70000;
    transport.pause();
    transport.key(Transport::KeyHome);
    EXPECT_EQ(framesUntilShown(transport), 4);  // three slices, then the target's one frame
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(transport.frame(8));
    EXPECT_EQ(show.log, (std::vector<std::string>{"pause", "begin 0", "end paused"}));
    transport.resume();
    EXPECT_TRUE(transport.frame(8));
    EXPECT_EQ(show.log.back(), "resume");
}

TEST_F(TransportTest, PausedOrResumedDuringASeekItEndsThatWay) {
    transport.seek(30000);
    EXPECT_FALSE(transport.frame(8));
    transport.pause();  // the seek keeps the show stopped: nothing to tell it yet
    EXPECT_EQ(framesUntilShown(transport), 3);
    EXPECT_EQ(show.log, (std::vector<std::string>{"begin 30000", "end paused"}));

    show.log.clear();
    transport.seek(40000);
    EXPECT_FALSE(transport.frame(8));
    transport.resume();
    EXPECT_EQ(framesUntilShown(transport), 3);
    EXPECT_EQ(show.log, (std::vector<std::string>{"begin 40000", "end"}));
}

TEST(PausableTickSource, FrozenTimeIsNotCountedAndMovesAreWhole) {
    platform::SteppedTickSource base(1000);
    PausableTickSource time(base);
    EXPECT_EQ(time.now(), 1000u);
    base.advance(50);
    EXPECT_EQ(time.now(), 1050u);
    time.freeze();
    base.advance(5000);
    EXPECT_EQ(time.now(), 1050u);
    time.moveBy(200);  // a seek's unseen run, while frozen
    EXPECT_EQ(time.now(), 1250u);
    time.thaw();
    EXPECT_EQ(time.now(), 1250u);  // no jump on thawing
    base.advance(16);
    EXPECT_EQ(time.now(), 1266u);
    time.moveBy(34);
    EXPECT_EQ(time.now(), 1300u);
    // Across the counter's wrap, as the counter itself.
    time.freeze();
    base.set(0xFFFFFFF0u);
    time.thaw();
    base.advance(0x20);
    EXPECT_EQ(time.now(), 1332u);
    EXPECT_FALSE(time.realTime());  // as its base
}

}  // namespace
