// Line segments as triangles, without a window: widths measured in window pixels whatever the
// window's scale, the coverage each smoothed band's vertices carry, and what draws nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "render/LineStroke.h"

namespace {

BatchVertex at(float x, float y, float alpha = 1.0f) { return {x, y, 0, 0, 0, 1, 1, 1, alpha}; }

struct Band {
    std::vector<BatchVertex> vertices;
    std::vector<uint32_t> indices;
    // The band's extent across and along, in window pixels.
    float spanX() const { return span(&BatchVertex::x); }
    float spanY() const { return span(&BatchVertex::y); }
    float span(float BatchVertex::*axis) const {
        const auto [lo, hi] = std::minmax_element(vertices.begin(), vertices.end(),
                                                  [axis](const BatchVertex& p, const BatchVertex& q) { return p.*axis < q.*axis; });
        return (*hi).*axis - (*lo).*axis;
    }
};

Band stroke(const BatchVertex& a, const BatchVertex& b, StrokeStyle style) {
    Band band;
    strokeSegment(a, b, style, band.vertices, band.indices);
    return band;
}

TEST(LineStroke, WidthsAreWindowPixelsWhateverTheScale) {
    struct Case {
        const char* name;
        float across, down, width;
        bool smooth, vertical;
        float pixelsWide;  // the band's extent across the line, in window pixels
    };
    const Case cases[] = {
        {"smoothed, 1024 x 768", 1.6f, 1.6f, 2.0f, true, false, 3.0f},
        {"smoothed, stretched wide, across a vertical line", 3.0f, 1.0f, 2.0f, true, true, 3.0f},
        {"smoothed, under a pixel counts as one", 1.0f, 1.0f, 0.3f, true, false, 2.0f},
        {"aliased, a whole number of pixels", 1.6f, 1.6f, 2.4f, false, false, 2.0f},
        {"aliased, stretched tall, across a horizontal line", 1.0f, 2.5f, 3.0f, false, false, 3.0f},
    };
    for (const Case& c : cases) {
        const BatchVertex b = c.vertical ? at(100.3f, 200.7f) : at(200.7f, 100.3f);
        const Band band = stroke(at(100.3f, 100.3f), b, {c.across, c.down, c.width, c.smooth});
        ASSERT_FALSE(band.indices.empty()) << c.name;
        const float wide = c.vertical ? band.spanX() * c.across : band.spanY() * c.down;
        EXPECT_NEAR(wide, c.pixelsWide, 1e-3f) << c.name;
        EXPECT_EQ(band.indices.size() % 3, 0u) << c.name;
        for (uint32_t index : band.indices) EXPECT_LT(index, band.vertices.size()) << c.name;
    }
}

TEST(LineStroke, ASmoothedBandFadesToNothingAtItsSidesAndKeepsItsColourInside) {
    const Band band = stroke(at(10, 10, 0.8f), at(90, 10, 0.8f), {1, 1, 3, true});
    float lowest = 1e9f, highest = -1e9f;
    for (const BatchVertex& v : band.vertices) {
        const float offset = std::fabs(v.y - 10.0f);
        EXPECT_FLOAT_EQ(v.a, offset > 1.6f ? 0.0f : 0.8f) << "vertex " << offset << " from the centre";
        lowest = std::min(lowest, v.x);
        highest = std::max(highest, v.x);
    }
    EXPECT_FLOAT_EQ(lowest, 10.0f) << "the ends are square at the end points";
    EXPECT_FLOAT_EQ(highest, 90.0f);

    // An alpha that changes along the line: pieces short enough that each changes it by 1/32.
    const Band fading = stroke(at(10, 10, 1.0f), at(90, 10, 0.5f), {1, 1, 1, true});
    EXPECT_EQ(fading.vertices.size(), 17u * 3u) << "16 pieces, 3 offsets across";
}

TEST(LineStroke, SegmentsOfNoLengthOrNoNumberDrawNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const bool smooth : {true, false}) {
        EXPECT_TRUE(stroke(at(5, 5), at(5, 5), {1, 1, 2, smooth}).indices.empty());
        EXPECT_TRUE(stroke(at(5, 5), at(nan, 5), {1, 1, 2, smooth}).indices.empty());
        EXPECT_TRUE(stroke(at(-inf, 5), at(5, 5), {1, 1, 2, smooth}).indices.empty());
    }
    // An aliased line inside one pixel's diamond lights nothing, as OpenGL's does.
    EXPECT_TRUE(stroke(at(5.45f, 5.5f), at(5.55f, 5.5f), {1, 1, 1, false}).indices.empty());
}

}  // namespace
