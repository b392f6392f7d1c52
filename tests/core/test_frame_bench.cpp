// The bench's frame times: each presented frame's distance from the one before counts for the part
// it shows, figures are nearest-rank median and p95 to 0.01 ms, and the report has one line a part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/FrameBench.h"

namespace {

// Presents frames of `part` at the given gaps after the frame before.
void present(FrameBench& bench, double& at, int part, const std::vector<double>& gaps) {
    for (double gap : gaps) {
        at += gap;
        bench.framePresented(part, at);
    }
}

TEST(FrameBench, FrameTimesCountForThePartOfTheFrameThatEndsThem) {
    FrameBench bench;
    double at = 1000;
    bench.framePresented(0, at);  // the first frame only starts the count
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
    bench.framePresented(3, at);
    std::vector<double> gaps;
    for (int i = 1; i <= 100; ++i) gaps.push_back(i);  // 1 .. 100 ms
    present(bench, at, 3, gaps);
    present(bench, at, 3, {60000});      // a page in the background: counted as the longest kept
    bench.framePresented(3, at - 5);     // a clock that stepped back gives no frame time
    const FrameBench::Figures tiles = bench.figures(3);
    EXPECT_EQ(tiles.frames, 101u);
    EXPECT_DOUBLE_EQ(tiles.medianMs, 51);  // rank 51 of 101
    EXPECT_DOUBLE_EQ(tiles.p95Ms, 96);     // rank 96 of 101
    present(bench, at, 3, std::vector<double>(100, 5000));
    EXPECT_NEAR(bench.figures(3).p95Ms, (FrameBench::Bins - 1) * FrameBench::BinMs, 1e-9);
}

TEST(FrameBench, ReportHasOneLinePerPart) {
    FrameBench bench;
    double at = 0;
    bench.framePresented(0, at);
    present(bench, at, 0, {16.5, 16.5});
    present(bench, at, 4, {33.333});
    EXPECT_EQ(bench.report(),
              "bench: part 1 lead-in frames 2 median 16.50 ms p95 16.50 ms\n"
              "bench: part 2 clouds frames 0 median n/a p95 n/a\n"
              "bench: part 3 boxes frames 0 median n/a p95 n/a\n"
              "bench: part 4 tiles frames 0 median n/a p95 n/a\n"
              "bench: part 5 finale frames 1 median 33.33 ms p95 33.33 ms\n");
}

}  // namespace
