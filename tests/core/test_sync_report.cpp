// The sync report driven through the real schedule on a stepped clock, with a soundtrack double
// that starts late by a chosen delay and then runs on the same clock: every line's difference is
// the show time the switches dropped less that delay, and the summary agrees with the lines.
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

// The soundtrack as the clouds part starts it: from its cue offset, `delayMs` after the part's
// activation (a negative delay starts it early), then in step with the show's clock.
class LateMusic : public Part {
public:
    LateMusic(platform::TickSource& ticks, int32_t delayMs) : ticks_(ticks), delayMs_(delayMs) {}
    void onActivate() override {
        started_ = true;
        startMs_ = static_cast<int64_t>(ticks_.now()) + delayMs_;
    }
    std::optional<double> heard() const {
        if (!started_) return std::nullopt;
        return cues::cloudsPartFileMs + static_cast<double>(static_cast<int64_t>(ticks_.now()) - startMs_);
    }

private:
    platform::TickSource& ticks_;
    int32_t delayMs_;
    bool started_ = false;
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

TEST(SyncReport, TheDifferenceIsWhatTheSwitchesDroppedLessTheMusicsDelay) {
    // A part begins one frame after the frame whose reading reached its duration: with 1 ms frames
    // every switch drops 1 ms; with 500 ms frames the clouds, boxes and tiles parts run 92000,
    // 39500 and 120000 ms for their 91485, 38888 and 119460.
    struct Case {
        uint32_t stepMs;
        int32_t delayMs;
        uint32_t showMs[5];   // of the switches to parts 2 to 5, and of the end
        int32_t dropped[5];   // so far, at the same moments
        uint32_t endPartMs;   // the finale's time at the end: one frame past its reading of 12000 ms
    };
    const Case cases[] = {
        {1, 0, {6001, 97487, 136376, 255837, 267839}, {0, 1, 2, 3, 3}, 12002},
        {1, 37, {6001, 97487, 136376, 255837, 267839}, {0, 1, 2, 3, 3}, 12002},
        {1, -12, {6001, 97487, 136376, 255837, 267839}, {0, 1, 2, 3, 3}, 12002},
        {500, 0, {6500, 98500, 138000, 258000, 271000}, {0, 515, 1127, 1667, 1667}, 13000},
        {500, 250, {6500, 98500, 138000, 258000, 271000}, {0, 515, 1127, 1667, 1667}, 13000},
    };
    const int32_t partFile[5] = {cues::cloudsPartFileMs, cues::boxesPartFileMs, cues::tilesPartFileMs,
                                 cues::finalePartFileMs, cues::finalePartFileMs};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.stepMs << " ms, delay " << c.delayMs << " ms");
        const ShowRun run = runShow(c.stepMs, c.delayMs);
        ASSERT_EQ(run.readings.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            const SyncReport::Reading& r = run.readings[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(r.part, i < 4 ? static_cast<int32_t>(i) + 1 : 4);
            EXPECT_EQ(r.end, i == 4);
            EXPECT_EQ(r.showMs, c.showMs[i]);
            EXPECT_EQ(r.partMs, i == 4 ? c.endPartMs : 0u);
            EXPECT_EQ(r.droppedMs, c.dropped[i]);
            EXPECT_EQ(r.expectedMs, partFile[i] + r.partMs);
            ASSERT_TRUE(r.differenceMs());
            EXPECT_EQ(*r.differenceMs(), c.dropped[i] - c.delayMs);
        }

        char line[200];
        std::snprintf(line, sizeof line,
                      "sync: part 3 of 5 at show time %.3f s: music expected at 120.563 s, heard at %.3f s, "
                      "difference %+d ms (switches dropped %+d ms, output %+d ms)\n",
                      c.showMs[1] / 1000.0, (120563 + c.dropped[1] - c.delayMs) / 1000.0, c.dropped[1] - c.delayMs,
                      c.dropped[1], -c.delayMs);
        EXPECT_NE(run.text.find(line), std::string::npos) << run.text;
        int32_t largest = 0;
        for (const SyncReport::Reading& r : run.readings)
            if (std::abs(*r.differenceMs()) > std::abs(largest)) largest = *r.differenceMs();
        std::snprintf(line, sizeof line, "sync: largest difference %+d ms, final %+d ms\n", largest,
                      c.dropped[4] - c.delayMs);
        EXPECT_NE(run.text.find(line), std::string::npos) << run.text;
    }
}

TEST(SyncReport, MusicThatIsNotPlayingIsSaidSoAndLeftOutOfTheSummary) {
    platform::SteppedTickSource ticks{0, 0};
    platform::setTickSource(&ticks);
    Captured out;
    std::optional<double> heard;
    SyncReport report([&heard] { return heard; }, out.file());
    report.begin();
    ticks.advance(6000);
    report.partStarted(1);  // the music did not start
    ticks.advance(100);
    heard = cues::cloudsPartFileMs + 60.0;  // the listener is 40 ms behind
    report.partStarted(5);  // past the last part: nothing to say
    report.finish();
    platform::setTickSource(nullptr);

    const std::string text = out.text();
    EXPECT_NE(text.find("sync: part 2 of 5 at show time 6.000 s: music expected at 29.078 s, not playing\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("sync: end (part 2 of 5 at 0.100 s) at show time 6.100 s: music expected at 29.178 s, "
                        "heard at 29.138 s, difference -40 ms"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("sync: largest difference -40 ms, final -40 ms"), std::string::npos) << text;
    ASSERT_EQ(report.readings().size(), 2u);

    Captured silent;
    SyncReport never([] { return std::optional<double>(); }, silent.file());
    never.begin();
    never.finish();
    EXPECT_EQ(silent.text(),
              "sync: end (part 1 of 5 at 0.000 s) at show time 0.000 s: no music expected\n"
              "sync: no difference measured (the music never played)\n");
}

}  // namespace
