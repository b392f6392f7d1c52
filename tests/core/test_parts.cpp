/*
 * Drives parts and their manager through their lifecycle with no display. Each part writes its
 * hooks to a log shared by the whole test, so the order of calls, even across several parts, is
 * checked by comparing lists of strings. Time comes from a tick source that the tests set by hand.
 * The tests of single parts cover building, failures, frames and keys; those of the manager cover
 * filling, switching, shutdown and a failed start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "parts/PartManager.h"
#include "platform/Exception.h"
#include "platform/TickSource.h"
#include "time/Clock.h"

namespace {

// A part that logs its hooks as "name:hook" and can be told to fail in build().
class LoggingPart : public Part {
public:
    LoggingPart(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    void build() override {
        log("build");
        // The throw comes after the log entry and before the registrations, so a failed part has
        // logged "build" but has no timed command and no key.
        if (failBuild) PRCORE_THROW("missing data/clouds/cloud1.txt");
        const int32_t atZero[] = {0, -1};
        addTimedCommand(new Callback([this](int32_t) { log("timed"); }, 0), atZero);
        bindKey(new Callback([this](int32_t) { log("key"); }, 0), 1);
    }
    void release() override { log("release"); }
    void onActivate() override { log("activate"); }
    void draw() override { log("draw"); }
    void onDeactivate() override { log("deactivate"); }
    bool failBuild = false;

private:
    void log(const char* hook) { log_->push_back(name_ + ":" + hook); }
    std::string name_;
    std::vector<std::string>* log_;
};

class PartsTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setTickSource(&ticks);
        // The restart has to follow setTickSource, so that part time 0 is taken from the stepped
        // ticks.
        Clock::instance().restart();  // part time 0 now, whatever earlier tests left behind
    }
    // The tick source set here is a member of the fixture, so the global pointer to it must be
    // cleared before the fixture is destroyed.
    void TearDown() override {
        PartContext::instance().setKeyMap(nullptr);
        platform::setTickSource(nullptr);
    }
    platform::SteppedTickSource ticks;
    // Parts keep a raw pointer to this log. As a member of the base fixture it outlives the parts
    // that ManagerTest owns.
    std::vector<std::string> log;
};

// A part whose build leaves pieces for later: built a step at a time, the pieces run in order after
// the build, one a step, and the part counts as initialised only after the last; initialise() runs
// them all at once.
class PiecewisePart : public LoggingPart {
public:
    using LoggingPart::LoggingPart;
    void build() override {
        LoggingPart::build();
        // The pieces run after build() has returned, so each captures its own name by value; a
        // reference to the loop variable would dangle.
        for (const char* piece : {"piece1", "piece2"}) buildLater([this, piece] { pieces.push_back(piece); });
    }
    std::vector<std::string> pieces;
};

TEST_F(PartsTest, BuildPiecesRunOneAStepAfterTheBuild) {
    PiecewisePart stepped("p", &log);
    EXPECT_FALSE(stepped.initialiseSome());
    EXPECT_EQ(log, std::vector<std::string>{"p:build"});
    EXPECT_TRUE(stepped.pieces.empty());
    EXPECT_FALSE(stepped.initialiseSome());
    EXPECT_EQ(stepped.pieces, std::vector<std::string>{"piece1"});
    EXPECT_FALSE(stepped.initialised());
    EXPECT_TRUE(stepped.initialiseSome());
    EXPECT_TRUE(stepped.initialised());
    // A further call on a finished part returns true again and repeats neither the build nor a
    // piece.
    EXPECT_TRUE(stepped.initialiseSome());
    EXPECT_EQ(stepped.pieces, (std::vector<std::string>{"piece1", "piece2"}));
    EXPECT_EQ(log, std::vector<std::string>{"p:build"});

    PiecewisePart whole("w", &log);
    whole.initialise();
    EXPECT_TRUE(whole.initialised());
    EXPECT_EQ(whole.pieces, (std::vector<std::string>{"piece1", "piece2"}));
}

TEST_F(PartsTest, BuildFailureBecomesIntegerZeroAndLeavesThePartUninitialised) {
    LoggingPart part("p", &log);
    part.failBuild = true;
    try {
        part.initialise();
        FAIL() << "initialise() should have thrown";
    } catch (int code) {
        EXPECT_EQ(code, 0);
    }
    EXPECT_FALSE(part.initialised());
}

// The audio player throws its failures by pointer. A lifecycle step reports the message and frees
// it before turning it into the integer 0 (a sanitizer build sees a leak otherwise).
TEST_F(PartsTest, FailureThrownByPointerIsReportedFreedAndBecomesIntegerZero) {
    class SoundlessPart : public Part {
    public:
        void build() override { throw new prcore::Exception("", "Couldn't load 'rulo_p.mp3'", "src/AudioPlayer", 1); }
    } part;
    testing::internal::CaptureStderr();
    try {
        part.initialise();
        // ADD_FAILURE carries on where FAIL would return, so the capture of stderr is still ended
        // below.
        ADD_FAILURE() << "initialise() should have thrown";
    } catch (int code) {
        EXPECT_EQ(code, 0);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Couldn't load 'rulo_p.mp3'"), std::string::npos) << said;
    EXPECT_FALSE(part.initialised());
}

TEST_F(PartsTest, RenderFrameOnAPartThatIsNotRunningFiresCommandsButDoesNotDraw) {
    LoggingPart part("p", &log);
    part.initialise();
    EXPECT_TRUE(part.initialised());
    EXPECT_FALSE(part.isRunning());
    part.renderFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"p:build", "p:timed"}));

    ticks.set(1000);
    part.activate();
    // 40 ms after the activation at 1000, so the part's time reads 1040 - 1000 = 40.
    ticks.set(1040);
    part.renderFrame();
    EXPECT_TRUE(part.activated());
    EXPECT_EQ(Clock::instance().elapsedMs(), 40);  // activation restarted the clock
    EXPECT_EQ(log.back(), "p:draw");

    part.deactivate();
    EXPECT_FALSE(part.isRunning());
}

TEST_F(PartsTest, BoundKeysFireOnlyWhileTheirPartIsCurrent) {
    LoggingPart a("a", &log), b("b", &log);
    a.initialise();
    b.initialise();
    a.activate();
    // Both parts have bound key 1, so only which of them is active decides who gets the press.
    PartContext::instance().keyMap().notify(1);
    a.renderFrame();
    b.renderFrame();  // b's key trigger was never notified
    a.deactivate();
    b.activate();
    // Being activated later doesn't hand b the earlier press.
    b.renderFrame();
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:key"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "b:key"), 0);
}

class ManagerTest : public PartsTest {
protected:
    // setFirst + four add calls, as the entry point does.
    void fill() {
        for (int i = 0; i < 5; ++i) parts.push_back(std::make_unique<LoggingPart>(std::to_string(i), &log));
        manager.setFirst(parts[0].get());
        for (int i = 1; i < 5; ++i) manager.add(parts[i].get());
        manager.initialiseAll();
        // Drops the five "build" entries, so each test sees only the hooks it causes itself.
        log.clear();
    }
    // Declared before the manager, which holds raw pointers to these parts, so they are destroyed
    // after it.
    std::vector<std::unique_ptr<LoggingPart>> parts;
    PartManager manager;
};

TEST_F(ManagerTest, SetFirstReplacesThePlaceholder) {
    fill();
    ASSERT_EQ(manager.count(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(manager.part(i), parts[i].get());
}

TEST_F(ManagerTest, SwitchingDeactivatesFirstAndIgnoresIndicesPastTheEnd) {
    fill();
    manager.switchTo(0);
    // Part 0 is already current before the first switch, so it is deactivated although it was
    // never activated.
    EXPECT_EQ(log, (std::vector<std::string>{"0:deactivate", "0:activate"}));
    log.clear();
    manager.switchTo(4);
    EXPECT_EQ(log, (std::vector<std::string>{"0:deactivate", "4:activate"}));
    log.clear();
    manager.switchTo(5);
    // The largest index, which is what -1 becomes when unsigned, is ignored like 5: no hook runs
    // and part 4 stays current.
    manager.switchTo(0xFFFFFFFFu);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager.current(), 4u);
    EXPECT_TRUE(parts[4]->isRunning());
    manager.renderCurrent();
    EXPECT_EQ(log.back(), "4:draw");
}

TEST_F(ManagerTest, ShutdownDeactivatesOnlyTheCurrentPartThenReleasesAll) {
    fill();
    manager.switchTo(2);
    log.clear();
    manager.shutdown();
    EXPECT_EQ(log, (std::vector<std::string>{"2:deactivate", "0:release", "1:release", "2:release", "3:release",
                                             "4:release"}));
}

TEST_F(ManagerTest, FailedInitialisationLeavesLaterPartsUninitialised) {
    for (int i = 0; i < 3; ++i) parts.push_back(std::make_unique<LoggingPart>(std::to_string(i), &log));
    parts[1]->failBuild = true;
    manager.setFirst(parts[0].get());
    manager.add(parts[1].get());
    manager.add(parts[2].get());
    // The exception leaves initialiseAll() at part 1, so part 2 is never built, while part 0 keeps
    // its initialised state.
    EXPECT_THROW(manager.initialiseAll(), int);
    EXPECT_TRUE(parts[0]->initialised());
    EXPECT_FALSE(parts[1]->initialised());
    EXPECT_FALSE(parts[2]->initialised());
}

}  // namespace
