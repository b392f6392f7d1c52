// The sync report driven through the real schedule on a stepped clock, with a soundtrack double
// that starts as the clouds part starts it (at the part's time so far), late by a chosen delay, and
// then runs on the same clock: at any frame rate every line's difference is minus that delay (0
// when there is none), and the summary agrees with the lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/FrameLoop.h"
#include "app/SyncReport.h"
#include "platform/TickSource.h"
#include "show/CueTables.h"

namespace {

class SteppedDisplay : public Display {
public:
    explicit SteppedDisplay(platform::SteppedTickSource& ticks) : ticks_(ticks) {}
    void open() override {}
    void close() override {}
    bool closeRequested() override { return false; }
    void present() override { ticks_.framePresented(); }
    bool isFullscreen() override { return false; }
    void setFullscreen(bool) override {}

private:
    platform::SteppedTickSource& ticks_;
};

// The soundtrack as the clouds part starts it: from its cue offset plus the part's time so far,
// `delayMs` after the part's activation (a negative delay starts it early), then in step with the
// show's clock.
class LateMusic : public Part {
public:
    LateMusic(platform::TickSource& ticks, int32_t delayMs) : ticks_(ticks), delayMs_(delayMs) {}
    void onActivate() override {
        started_ = true;
        fileStartMs_ = cues::cloudsPartFileMs + Clock::instance().sinceStartMs();
        startMs_ = static_cast<int64_t>(ticks_.now()) + delayMs_;
    }
    SyncReport::Music heard() const {
        SyncReport::Music music;
        if (started_) music.heardMs = fileStartMs_ + static_cast<double>(static_cast<int64_t>(ticks_.now()) - startMs_);
        return music;
    }

private:
    platform::TickSource& ticks_;
    int32_t delayMs_;
    bool started_ = false;
    int32_t fileStartMs_ = 0;
    int64_t startMs_ = 0;
};

// Everything the report wrote.
class Captured {
public:
    Captured() : file_(std::tmpfile()) {}
    ~Captured() { std::fclose(file_); }
    std::FILE* file() { return file_; }
    std::string text() {
        std::fflush(file_);
        std::rewind(file_);
        std::string all;
        for (int c; (c = std::fgetc(file_)) != EOF;) all += static_cast<char>(c);
        return all;
    }

private:
    std::FILE* file_;
};

struct ShowRun {
    std::vector<SyncReport::Reading> readings;
    std::string text;
};

ShowRun runShow(uint32_t stepMs, int32_t delayMs) {
    platform::SteppedTickSource ticks{1000, stepMs};
    platform::setTickSource(&ticks);
    PartManager manager;
    Part plain[4];
    LateMusic music(ticks, delayMs);
    manager.setFirst(&plain[0]);
    manager.add(&music);
    for (int i = 1; i < 4; ++i) manager.add(&plain[i]);
    manager.initialiseAll();
    manager.switchTo(0);
    scheduleIndex = 0;

    Captured out;
    SyncReport report([&music] { return music.heard(); }, out.file());
    report.begin();
    SteppedDisplay display(ticks);
    runFrameLoop(display, manager, &report);
    report.finish();
    platform::setTickSource(nullptr);
    return {report.readings(), out.text()};
}

// The fault this guards against: every part switch dropped the time its frame ran past the
// boundary, so at 500 ms frames the report read +515, +1127 and +1667 ms by the finale.
TEST(SyncReport, PartSwitchesAddNothingAtAnyFrameRateOnlyTheMusicsOwnDelayShows) {
    const int64_t partStart[5] = {0, 6000, 97485, 136373, 255833};
    const int32_t partFile[5] = {0, cues::cloudsPartFileMs, cues::boxesPartFileMs, cues::tilesPartFileMs,
                                 cues::finalePartFileMs};
    for (uint32_t step : {1u, 16u, 100u, 500u}) {
        for (int32_t delay : {0, 37, -12}) {
            SCOPED_TRACE(testing::Message() << "step " << step << " ms, delay " << delay << " ms");
            const ShowRun run = runShow(step, delay);
            ASSERT_EQ(run.readings.size(), 5u);
            for (size_t i = 0; i < 5; ++i) {
                const SyncReport::Reading& r = run.readings[i];
                SCOPED_TRACE(i);
                EXPECT_EQ(r.part, i < 4 ? static_cast<int32_t>(i) + 1 : 4);
                EXPECT_EQ(r.end, i == 4);
                EXPECT_EQ(r.partMs, r.showMs - partStart[r.part]);
                EXPECT_LT(r.partMs, i < 4 ? 2 * step : 12000 + 3 * step);  // a frame or two past its start
                EXPECT_EQ(r.expectedMs, partFile[r.part] + r.partMs);
                ASSERT_TRUE(r.differenceMs());
                EXPECT_EQ(*r.differenceMs(), -delay);
            }
            if (step == 500) {
                const uint32_t switches[4] = {6500, 98000, 137000, 256500};
                for (size_t i = 0; i < 4; ++i) EXPECT_EQ(run.readings[i].showMs, switches[i]);
                char line[200];
                std::snprintf(line, sizeof line,
                              "sync: part 3 of 5 at show time 98.000 s: music expected at 121.078 s, heard at %.3f s, "
                              "difference %+d ms (latency 0 ms, clock slewed +0 ms, corrections 0)\n",
                              (121078 - delay) / 1000.0, -delay);
                EXPECT_NE(run.text.find(line), std::string::npos) << run.text;
            }
            char summary[200];
            std::snprintf(summary, sizeof summary,
                          "sync: largest difference %+d ms, final %+d ms; corrections 0 (0 ms skipped), "
                          "clock slewed +0 ms\n",
                          -delay, -delay);
            EXPECT_NE(run.text.find(summary), std::string::npos) << run.text;
        }
    }
}

TEST(SyncReport, MusicThatIsNotPlayingIsSaidSoAndLeftOutOfTheSummary) {
    platform::SteppedTickSource ticks{0, 0};
    platform::setTickSource(&ticks);
    Captured out;
    SyncReport::Music music;
    SyncReport report([&music] { return music; }, out.file());
    report.begin();
    ticks.advance(6010);
    report.partStarted(1, 6000);  // the music did not start
    ticks.advance(90);
    // The listener is 40 ms behind after one correction of 250 ms; the clock was slewed by 3 ms.
    music = {cues::cloudsPartFileMs + 60.0, 41.6, -2.6, 1, 250.2};
    report.partStarted(5, 6100);  // past the last part: nothing to say
    report.finish();
    platform::setTickSource(nullptr);

    const std::string text = out.text();
    EXPECT_NE(text.find("sync: part 2 of 5 at show time 6.010 s: music expected at 29.088 s, not playing\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("sync: end (part 2 of 5 at 0.100 s) at show time 6.100 s: music expected at 29.178 s, "
                        "heard at 29.138 s, difference -40 ms (latency 42 ms, clock slewed -3 ms, corrections 1)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("sync: largest difference -40 ms, final -40 ms; corrections 1 (250 ms skipped), clock "
                        "slewed -3 ms\n"),
              std::string::npos)
        << text;
    ASSERT_EQ(report.readings().size(), 2u);

    Captured silent;
    SyncReport never([] { return SyncReport::Music(); }, silent.file());
    never.begin();
    never.finish();
    EXPECT_EQ(silent.text(),
              "sync: end (part 1 of 5 at 0.000 s) at show time 0.000 s: no music expected\n"
              "sync: no difference measured (the music never played)\n");
}

TEST(SyncReport, ALaterStartIsReportedInItsOwnPartAtItsShowTime) {
    // start= ran the parts before the tiles unseen; the tiles part's time began at tick 1000.
    platform::SteppedTickSource ticks{1500, 0};
    platform::setTickSource(&ticks);
    Captured out;
    SyncReport report([] { return SyncReport::Music{cues::tilesPartFileMs + 4000.0 - 20.0}; }, out.file());
    report.begin(3, 1000);
    ticks.set(5000);
    report.finish();
    platform::setTickSource(nullptr);
    const std::string text = out.text();
    EXPECT_NE(text.find("sync: end (part 4 of 5 at 4.000 s) at show time 140.373 s: music expected at 163.451 s, "
                        "heard at 163.431 s, difference -20 ms"),
              std::string::npos)
        << text;
}

}  // namespace
