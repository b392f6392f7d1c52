// The lead-in part and the quit command: one black clear per frame and nothing else; Escape, seen by
// the keyboard hook, quits with status 0 in the next frame whether or not the music is playing.
#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "display/Keyboard.h"
#include "platform/TickSource.h"
#include "resources/Archive.h"
#include "resources/AudioPlayer.h"
#include "resources/FileSystem.h"
#include "show/LeadInPart.h"
#include "support/RecordingRenderer.h"
#include "time/Clock.h"

namespace {

const std::string dataFile = std::string(RULO_BUILD_DIR) + "/data.rulo";

bool haveData() {
    struct stat info;
    return stat(dataFile.c_str(), &info) == 0;
}

class LeadInTest : public ::testing::Test {
protected:
    platform::SteppedTickSource ticks{0, 0};
    RecordingRenderer renderer;
    LeadInPart part{&renderer};

    void SetUp() override {
        platform::setTickSource(&ticks);
        Clock::instance().restart();
        installKeyboard();
        part.initialise();
        part.activate();
    }
    void TearDown() override { platform::setTickSource(nullptr); }

    void pressEscape() {
        keyboardHook(1, true);
        keyboardHook(1, false);
    }
};

TEST_F(LeadInTest, DrawsOneBlackClearPerFrameAndNothingElse) {
    for (uint32_t ms : {0u, 17u, 3000u, 5999u}) {
        ticks.set(ms);
        renderer.reset();
        part.renderFrame();
        ASSERT_EQ(renderer.calls.size(), 1u) << ms;
        const RecordedCall& call = renderer.calls[0];
        EXPECT_EQ(call.op, "clear");
        EXPECT_EQ(call.a, 0.0f);
        EXPECT_EQ(call.b, 0.0f);
        EXPECT_EQ(call.c, 0.0f);
    }
}

TEST_F(LeadInTest, EscapeQuitsWithStatusZeroBeforeTheMusicStarts) {
    if (!haveData()) GTEST_SKIP() << dataFile << " has not been generated";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FileSystem::instance().addOpener(new Archive(dataFile));
            pressEscape();
            part.renderFrame();
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LeadInTest, EscapeWhileTheMusicPlaysStopsItAndQuitsCleanly) {
    if (!haveData()) GTEST_SKIP() << dataFile << " has not been generated";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FileSystem::instance().addOpener(new Archive(dataFile));
            AudioPlayer::instance().play("rulo_p.mp3");
            if (!AudioPlayer::instance().isPlaying("rulo_p.mp3")) std::_Exit(4);
            // The process ends inside the frame: what the quit left the music in is told on the
            // way out, after the player's own exit work (which closes the output, not the stream).
            std::atexit([] {
                std::fprintf(stderr, "music at exit: %s\n",
                             AudioPlayer::instance().isPlaying("rulo_p.mp3") ? "playing" : "paused");
            });
            pressEscape();
            part.renderFrame();
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "music at exit: paused");
}

TEST_F(LeadInTest, EscapeWithoutTheMusicFileFailsTheFrameNamingTheFile) {
    // No archive registered and no loose file: the quit command's question to the player raises,
    // and the frame reports the generic failure (the entry point's "Diver" box).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            pressEscape();
            try {
                part.renderFrame();
            } catch (int code) {
                std::_Exit(code == 0 ? 9 : 8);
            }
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(9), "Couldn't load 'rulo_p.mp3'");
}

}  // namespace
