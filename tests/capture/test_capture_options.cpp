/*
 * Checks the timing and the options of frame capture. The first tests drive a tick source that
 * derives time from a frame count and compare it with exact milliseconds and sound sample counts.
 * The others parse setting lines and check defaults, the range of frames to write, and the refusal
 * of bad values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "app/Capture.h"
#include "app/Settings.h"
#include "platform/Exception.h"
#include "platform/TickSource.h"

namespace {

TEST(FrameRateTickSource, FrameTimesAreExactAtAnyRateAndNeverDrift) {
    struct Case {
        uint32_t fps;
        uint64_t frame;
        uint32_t expectedMs;
    };
    // Expected times are frame * 1000 / fps rounded down: 7 fps puts frame 1 at 142.86, so 142.
    // Adding a rounded 16 ms per frame at 60 fps would reach only 960 after 60 frames, not 1000.
    const Case cases[] = {
        {60, 0, 0},         {60, 1, 16},       {60, 2, 33},          {60, 3, 50},     {60, 4, 66},
        {60, 60, 1000},     {60, 216000, 3600000},  // an hour of 60 fps lands on the millisecond
        {7, 1, 142},        {7, 7, 1000},      {1000, 999, 999},     {1, 3, 3000},
    };
    for (const Case& c : cases) {
        // The nonzero start of 5 shows that now() adds the start to the frame time.
        platform::FrameRateTickSource ticks(c.fps, 5);
        for (uint64_t i = 0; i < c.frame; ++i) ticks.framePresented();
        EXPECT_EQ(ticks.frame(), c.frame);
        EXPECT_EQ(ticks.now(), 5 + c.expectedMs) << c.fps << " fps, frame " << c.frame;
        EXPECT_FALSE(ticks.realTime());
    }
}

TEST(FrameRateTickSource, FrameSoundSpansTileTheRunWithoutGapOrOverlap) {
    // Summing the per-frame sample counts must give the samples of the whole run, whatever the rate.
    for (uint32_t fps : {5u, 24u, 30u, 60u, 144u}) {
        platform::FrameRateTickSource ticks(fps);
        uint64_t total = 0;
        const uint64_t frames = static_cast<uint64_t>(fps) * 268;
        // Each span begins at the sample where the previous one ended, so the sum collapses to
        // last minus first. Single spans may differ: at 60 fps the first frame gets 705 samples
        // and the second 1455 - 705 = 750.
        for (uint64_t k = 0; k < frames; ++k) total += sampleAt(ticks.timeOf(k + 1)) - sampleAt(ticks.timeOf(k));
        EXPECT_EQ(total, sampleAt(268000)) << fps << " fps";
        EXPECT_EQ(sampleAt(268000), 268u * 44100u);
    }
    EXPECT_EQ(sampleAt(16), 705u);    // 705.6 samples: the fraction goes to the next frame
    EXPECT_EQ(sampleAt(33), 1455u);  // 1455.3
}

CaptureOptions read(const std::string& line) {
    Settings settings(line.c_str());
    return readCaptureOptions(settings);
}

TEST(CaptureOptions, KeysAndDefaults) {
    CaptureOptions none = read("fullscreen=false capturefps=abc");
    EXPECT_FALSE(none.enabled()) << "without capture or video the other keys are not even read";

    CaptureOptions plain = read("capture=out");
    EXPECT_TRUE(plain.enabled());
    EXPECT_EQ(plain.directory, "out");
    EXPECT_TRUE(plain.video.empty());
    EXPECT_EQ(plain.fps, 60u);
    EXPECT_EQ(plain.fromMs, 0);
    EXPECT_EQ(plain.toMs, INT64_MAX);

    // Equal bounds are a valid range of a single moment; only an end before the start is refused,
    // as tested further down.
    CaptureOptions video = read("video=show.mp4 capturefps=25 capturefrom=6000 captureto=6000");
    EXPECT_TRUE(video.enabled());
    EXPECT_TRUE(video.directory.empty());
    EXPECT_EQ(video.video, "show.mp4");
    EXPECT_EQ(video.fps, 25u);
    EXPECT_EQ(video.fromMs, 6000);
    EXPECT_EQ(video.toMs, 6000);
}

TEST(CaptureOptions, FrameRangeIsInclusiveInShowTime) {
    // At 10 fps frame n is shown at n * 100 ms, so 500 to 700 covers frames 5 to 7, both ends
    // included.
    CaptureOptions o = read("capture=x capturefps=10 capturefrom=500 captureto=700");
    EXPECT_FALSE(o.writes(4));
    EXPECT_TRUE(o.writes(5));
    EXPECT_TRUE(o.writes(7));
    EXPECT_FALSE(o.writes(8));
    // At 60 fps, 1000 ms is frame 60 exactly, and 990 ms falls between frames 59 (983) and 60.
    CaptureOptions sixty = read("capture=x capturefrom=990 captureto=1000");
    EXPECT_FALSE(sixty.writes(59));
    EXPECT_TRUE(sixty.writes(60));
    EXPECT_FALSE(sixty.writes(61));
}

TEST(CaptureOptions, BadValuesAreRefusedNamingTheKey) {
    // The offending key must come last in each line, because the check below takes its name from
    // there. The value 99999999999999 would fit in 64 bits and is still expected to be refused.
    const char* lines[] = {
        "capture=x capturefps=0",        "capture=x capturefps=1001",      "capture=x capturefps=60fps",
        "capture=x capturefps=-5",       "capture=x capturefps=1.5",       "video=v.mp4 capturefrom=-1",
        "video=v.mp4 captureto=abc",     "capture=x capturefrom=99999999999999",
        "capture=x capturefrom=2000 captureto=1000",
    };
    for (const char* line : lines) {
        try {
            read(line);
            ADD_FAILURE() << "accepted: " << line;
        } catch (const prcore::Exception& e) {
            const std::string text = line;
            // Cuts out the text between the last space and the last equals sign: "capture=x
            // capturefps=0" gives "capturefps".
            const std::string key = text.substr(text.rfind(' ') + 1, text.rfind('=') - text.rfind(' ') - 1);
            EXPECT_NE(e.message().find(key), std::string::npos) << e.message();
        }
    }
}

}  // namespace
