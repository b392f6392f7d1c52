// The bench's frame times: each frame's distance from the one drawn before, its work until drawn and
// the show's own share of it count for the part it shows; figures are nearest-rank median and p95 to
// 0.01 ms, and the report has one line a part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/FrameBench.h"

namespace {

// A frame of `part` drawn at `at`, whose work is too small to count.
void drawn(FrameBench& bench, int part, double at) { bench.frameDone(part, {at, at, at}); }

// Frames of `part` drawn at the given gaps after the frame before.
void present(FrameBench& bench, double& at, int part, const std::vector<double>& gaps) {
    for (double gap : gaps) {
        at += gap;
        drawn(bench, part, at);
    }
}

TEST(FrameBench, FrameTimesCountForThePartOfTheFrameThatEndsThem) {
    FrameBench bench;
    double at = 1000;
    drawn(bench, 0, at);  // the first frame only starts the count
    present(bench, at, 0, {10, 30, 20});
    // The switch: the clouds' first frame time is the one from the lead-in's last frame.
    present(bench, at, 1, {50, 16.666, 16.674, 16.671, 17, 100});

    const FrameBench::Figures leadIn = bench.figures(0);
    EXPECT_EQ(leadIn.frames, 3u);
    EXPECT_DOUBLE_EQ(leadIn.medianMs, 20);
    EXPECT_DOUBLE_EQ(leadIn.p95Ms, 30);

    // Sorted to 0.01 ms: 16.67 16.67 16.67 17 50 100; rank 3 of 6 and rank 6 of 6.
    const FrameBench::Figures clouds = bench.figures(1);
    EXPECT_EQ(clouds.frames, 6u);
    EXPECT_NEAR(clouds.medianMs, 16.67, 1e-9);
    EXPECT_NEAR(clouds.p95Ms, 100, 1e-9);
    EXPECT_EQ(bench.figures(2).frames, 0u);
}

TEST(FrameBench, NearestRankOverManyFramesAndGapsItCannotTake) {
    FrameBench bench;
    double at = 0;
    drawn(bench, 3, at);
    std::vector<double> gaps;
    for (int i = 1; i <= 100; ++i) gaps.push_back(i);  // 1 .. 100 ms
    present(bench, at, 3, gaps);
    present(bench, at, 3, {60000});      // a page in the background: counted as the longest kept
    drawn(bench, 3, at - 5);             // a clock that stepped back gives no frame time
    const FrameBench::Figures tiles = bench.figures(3);
    EXPECT_EQ(tiles.frames, 101u);
    EXPECT_DOUBLE_EQ(tiles.medianMs, 51);  // rank 51 of 101
    EXPECT_DOUBLE_EQ(tiles.p95Ms, 96);     // rank 96 of 101
    present(bench, at, 3, std::vector<double>(100, 5000));
    EXPECT_NEAR(bench.figures(3).p95Ms, (FrameBench::Bins - 1) * FrameBench::BinMs, 1e-9);
}

TEST(FrameBench, WorkAndOwnShareAreKeptApartFromTheTimeBetweenFrames) {
    FrameBench bench;
    // Paced frames: 16.7 ms apart whatever they cost, so only the work tells the parts apart.
    double at = 0;
    for (double work : {2.0, 3.0, 4.0}) {
        at += 16.7;
        bench.frameDone(1, {at - work, at - work + 0.5, at});
    }
    bench.frameDone(4, {100, 101, 112.5});
    bench.frameDone(4, {200, 201, 199});  // a clock that stepped back: no work counted
    EXPECT_EQ(bench.figures(1, FrameBench::Work).frames, 3u);  // the first frame's work counts too
    EXPECT_DOUBLE_EQ(bench.figures(1, FrameBench::Work).medianMs, 3);
    EXPECT_DOUBLE_EQ(bench.figures(1, FrameBench::Work).p95Ms, 4);
    EXPECT_DOUBLE_EQ(bench.figures(1, FrameBench::Own).medianMs, 0.5);
    EXPECT_NEAR(bench.figures(1).medianMs, 16.7, 1e-9);
    EXPECT_EQ(bench.figures(4, FrameBench::Work).frames, 1u);
    EXPECT_EQ(bench.figures(4, FrameBench::Own).frames, 2u);
    EXPECT_DOUBLE_EQ(bench.figures(4, FrameBench::Work).medianMs, 12.5);
}

TEST(FrameBench, ReportHasOneLinePerPart) {
    FrameBench bench;
    double at = 0;
    drawn(bench, 0, at);
    present(bench, at, 0, {16.5});
    bench.frameDone(0, {at + 15.25, at + 15.75, at + 16.5});
    at += 16.5;
    present(bench, at, 4, {33.333});
    EXPECT_EQ(bench.report(),
              "bench: part 1 lead-in frames 2 median 16.50 ms p95 16.50 ms work median 0.00 ms p95 1.25 ms own "
              "median 0.00 ms p95 0.50 ms\n"
              "bench: part 2 clouds frames 0 median n/a p95 n/a work median n/a p95 n/a own median n/a p95 n/a\n"
              "bench: part 3 boxes frames 0 median n/a p95 n/a work median n/a p95 n/a own median n/a p95 n/a\n"
              "bench: part 4 tiles frames 0 median n/a p95 n/a work median n/a p95 n/a own median n/a p95 n/a\n"
              "bench: part 5 finale frames 1 median 33.33 ms p95 33.33 ms work median 0.00 ms p95 0.00 ms own "
              "median 0.00 ms p95 0.00 ms\n");
}

}  // namespace
