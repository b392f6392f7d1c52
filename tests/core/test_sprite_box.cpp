// The box of a sprite that can show, and a sprite quad cut down to it: texels above alpha 0 with
// the linear filter's reach and a sixteenth of a texel more around them, the whole square along an axis whose edge
// texels show, and a quad cut along its own sides only when it is a one-coloured parallelogram
// over the unit square.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/Image.h"
#include "render/SpriteBox.h"

namespace {

// A 16 x 16 image clear but for the texels given as (x, y), at alpha 1 in 255.
std::vector<uint32_t> texels(std::initializer_list<std::pair<int, int>> lit) {
    std::vector<uint32_t> pixels(256, 0x00FFFFFF);
    for (const auto& [x, y] : lit) pixels[static_cast<size_t>(y * 16 + x)] = 0x01FFFFFF;
    return pixels;
}

TEST(SpriteBox, KeepsTheTexelsAboveAlphaZeroAndWhatFilteringReadsBesideThem) {
    const struct {
        const char* name;
        std::vector<uint32_t> pixels;
        float s0, t0, s1, t1;
    } cases[] = {
        {"a block inside", texels({{5, 3}, {9, 11}}), 4.4375f / 16, 2.4375f / 16, 10.5625f / 16, 12.5625f / 16},
        {"one texel", texels({{7, 7}}), 6.4375f / 16, 6.4375f / 16, 8.5625f / 16, 8.5625f / 16},
        {"the left edge shows: the whole width", texels({{0, 7}, {3, 8}}), 0, 6.4375f / 16, 1, 9.5625f / 16},
        {"the bottom edge shows: the whole height", texels({{7, 15}}), 6.4375f / 16, 0, 8.5625f / 16, 1},
        {"nothing shows: the whole square", texels({}), 0, 0, 1, 1},
    };
    for (const auto& c : cases) {
        const Image image(c.pixels.data(), 16, 16, false);
        const SpriteBox box = spriteBoxOf(image);
        EXPECT_FLOAT_EQ(box.s0, c.s0) << c.name;
        EXPECT_FLOAT_EQ(box.t0, c.t0) << c.name;
        EXPECT_FLOAT_EQ(box.s1, c.s1) << c.name;
        EXPECT_FLOAT_EQ(box.t1, c.t1) << c.name;
    }
}

BatchVertex corner(float x, float y, float s, float t) { return {x, y, 1, s, t, 0, 0, 0, 1}; }

TEST(SpriteBox, CutsAOneColouredParallelogramAlongItsOwnSides) {
    const SpriteBox box{0.25f, 0.5f, 0.75f, 1.0f};
    // A square turned a quarter round in the ants' corner order: (0,0) (0,1) (1,1) (1,0).
    std::vector<BatchVertex> quad{corner(100, 50, 0, 0), corner(60, 50, 0, 1), corner(60, 90, 1, 1),
                                  corner(100, 90, 1, 0)};
    ASSERT_TRUE(cutToBox(quad, box));
    const float expected[4][4] = {{80, 60, 0.25f, 0.5f}, {60, 60, 0.25f, 1}, {60, 80, 0.75f, 1}, {80, 80, 0.75f, 0.5f}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quad[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(quad[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(quad[i].s, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(quad[i].t, expected[i][3]) << i;
    }
}

TEST(SpriteBox, LeavesAnythingElseAsItIs) {
    const SpriteBox box{0.25f, 0.25f, 0.75f, 0.75f};
    const std::vector<BatchVertex> square{corner(0, 0, 0, 0), corner(0, 10, 0, 1), corner(10, 10, 1, 1),
                                          corner(10, 0, 1, 0)};
    struct Case {
        const char* name;
        std::vector<BatchVertex> quad;
    };
    std::vector<Case> cases{{"a trapezoid", square}, {"two colours", square}, {"coordinates past 1", square},
                            {"a corner twice", square}, {"three corners", {square[0], square[1], square[2]}}};
    cases[0].quad[2].x = 14;
    cases[1].quad[3].g = 1;
    cases[2].quad[2].s = 2;
    cases[3].quad[3].t = 1;
    for (Case& c : cases) {
        const std::vector<BatchVertex> before = c.quad;
        EXPECT_FALSE(cutToBox(c.quad, box)) << c.name;
        for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(c.quad[i].x, before[i].x) << c.name;
    }
    std::vector<BatchVertex> whole = square;
    EXPECT_FALSE(cutToBox(whole, SpriteBox{})) << "the whole square";
}

}  // namespace
