// The drawing helpers: what strokeOutline and fillConvex emit through a recording renderer, and the
// number helpers with their single-precision constants, rounding and order of random draws.
#include <gtest/gtest.h>

#include <set>

#include "platform/Random.h"
#include "render/DrawHelpers.h"
#include "support/RecordingRenderer.h"

namespace {

// Collects the recorded vertices in call order. The depth check is an EXPECT, so a wrong depth
// fails the test but the positions are still returned for the caller's own checks.
std::vector<Point2> vertices(const RecordingRenderer& r) {
    std::vector<Point2> out;
    for (const auto& call : r.only("vertex")) {
        EXPECT_EQ(call.c, 1.0f) << "helpers draw at depth 1";
        out.push_back({call.a, call.b});
    }
    return out;
}

// Vertices are left out so that the state changes around them can be compared with one exact list,
// whatever the number of points.
std::vector<std::string> ops(const RecordingRenderer& r) {
    std::vector<std::string> out;
    for (const auto& call : r.calls)
        if (call.op != "vertex") out.push_back(call.op);
    return out;
}

// The first corner is not repeated at the end, so an outline that comes back to it was closed by
// strokeOutline itself.
const PointList rectangle{{10, 20}, {30, 20}, {30, 60}, {10, 60}};

TEST(StrokeOutline, RectangleBecomesFourSeparateSegmentsAndSmoothingIsRestored) {
    // Both starting values are needed: a helper that simply switched smoothing off at the end
    // would pass with false and fail only with true.
    for (bool before : {false, true}) {
        RecordingRenderer r;
        r.smooth = before;
        strokeOutline(r, rectangle, Colour{0.1f, 0.2f, 0.3f, 0.4f});
        // The second setSmooth has to come after end, and the colour is set once for the whole
        // batch rather than once per segment.
        EXPECT_EQ(ops(r), (std::vector<std::string>{"setSmooth", "begin", "colour", "end", "setSmooth"}));
        EXPECT_EQ(r.calls.front().a, 1.0f) << "strokes are anti-aliased";
        EXPECT_EQ(r.only("begin")[0].a, float(PrimitiveLines));
        EXPECT_EQ(r.only("colour")[0].d, 0.4f);
        EXPECT_EQ(r.smooth, before);
        const auto v = vertices(r);
        ASSERT_EQ(v.size(), 8u);
        // Each pair of indices is one segment: 0-1, 1-2, 2-3, then 3-0 to close the shape. Inner
        // corners appear twice because separate lines share no vertices.
        const int order[8] = {0, 1, 1, 2, 2, 3, 3, 0};
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(v[i].x, rectangle[order[i]].x) << i;
            EXPECT_EQ(v[i].y, rectangle[order[i]].y) << i;
        }
    }
}

TEST(StrokeOutline, ScaleThenOffsetAndTinyLists) {
    RecordingRenderer r;
    // The third argument after the colour scales and the one before it shifts: x = 1 * 2 + 100 =
    // 102 and y = 2 * -1 + 200 = 198. Shifting first would give x = 202. Two points still make a
    // closed outline, there and back, hence four vertices.
    strokeOutline(r, {{1, 2}, {3, 4}}, Colour{}, Point2{100, 200}, Point2{2, -1});
    auto v = vertices(r);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].x, 102.0f);
    EXPECT_EQ(v[0].y, 198.0f);
    EXPECT_EQ(v[1].x, 106.0f);
    EXPECT_EQ(v[1].y, 196.0f);

    r.reset();
    strokeOutline(r, {{5, 6}}, Colour{});
    v = vertices(r);
    ASSERT_EQ(v.size(), 2u) << "one point makes one zero-length segment";
    EXPECT_EQ(v[0].x, v[1].x);

    r.reset();
    // An empty list has no first point to close back to, so no vertex may come out, and smoothing
    // must still end as it began.
    strokeOutline(r, {}, Colour{});
    EXPECT_TRUE(r.only("vertex").empty());
    EXPECT_FALSE(r.smooth);
}

TEST(FillConvex, OnePolygonInOrderWithoutTouchingTheSmoothingFlag) {
    RecordingRenderer r;
    // Starts as true, so a fill that switched line smoothing off and left it off would show in the
    // last check of the flag.
    r.smooth = true;
    fillConvex(r, rectangle, Colour{1, 0, 0, 0.5f}, Point2{5, 5}, Point2{0.5f, 2});
    EXPECT_EQ(ops(r), (std::vector<std::string>{"setPolygonSmooth", "begin", "colour", "end"}));
    EXPECT_EQ(r.only("setPolygonSmooth")[0].a, 0.0f) << "a fill's edges are never smoothed";
    EXPECT_EQ(r.only("begin")[0].a, float(PrimitivePolygon));
    EXPECT_TRUE(r.smooth);
    const auto v = vertices(r);
    ASSERT_EQ(v.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        // Exact comparison works because factors of 0.5 and 2 lose nothing in a float: the corner
        // (10, 20) becomes (10, 45).
        EXPECT_EQ(v[i].x, rectangle[i].x * 0.5f + 5);
        EXPECT_EQ(v[i].y, rectangle[i].y * 2 + 5);
    }
}

TEST(NumberHelpers, ColourClampAndZoomUseTheirConstants) {
    Colour white = colourFromBytes(255, 255, 255);
    EXPECT_FLOAT_EQ(white.r, 1.0f);
    EXPECT_FLOAT_EQ(white.b, 1.0f);
    EXPECT_EQ(white.a, 1.0f);
    Colour c = colourFromBytes(0, 51, 128);
    EXPECT_EQ(c.r, 0.0f);
    EXPECT_FLOAT_EQ(c.g, 0.2f);
    // The factor is close to 1/255, so 51 gives about 0.2. The scaled channels are compared with a
    // tolerance, while alpha is not scaled and must be exactly 1.
    EXPECT_FLOAT_EQ(c.b, 128 * 0.003921569f);
    EXPECT_EQ(c.a, 1.0f);

    struct Clamp {
        float lo, hi, x, result;
    };
    // With reversed bounds the upper one wins, as when x is first raised to lo and then cut to hi:
    // -100 becomes 8, then 3. The opposite order would give 8.
    for (Clamp k : {Clamp{0, 10, -1, 0}, Clamp{0, 10, 11, 10}, Clamp{0, 10, 5, 5}, Clamp{8, 3, 5, 3}, Clamp{8, 3, 100, 3},
                    Clamp{8, 3, -100, 3}}) {
        EXPECT_EQ(clampToRange(k.lo, k.hi, k.x), k.result) << k.lo << " " << k.hi << " " << k.x;
    }

    // The centre of the zoom is a fixed point for any factor, so zero and a negative one are tried
    // as well.
    for (float f : {0.0f, 0.5f, 2.0f, -3.0f}) {
        Point2 centre{320, 240};
        zoomAboutCentre(centre, f);
        EXPECT_EQ(centre.x, 320.0f);
        EXPECT_EQ(centre.y, 240.0f);
    }
    Point2 p{420, 340};
    zoomAboutCentre(p, 2);
    // The point lies 100 right of and 100 below the centre: 320 + 100 * 2 = 520, and 240 + 100 * 2
    // * 1.333333 = 506.6666.
    EXPECT_EQ(p.x, 520.0f);
    EXPECT_NEAR(p.y, 506.6666f, 1e-3);
    // The vertical factor is the float nearest 1.333333, not 4/3: far from the centre it shows.
    Point2 far{320, 240 + 30000};
    zoomAboutCentre(far, 1);
    EXPECT_NEAR(far.y, 40239.9905f, 0.005f);
    // A factor of 4/3 would give 40240, which this bound excludes. At 30000 from the centre the
    // difference is about 0.0095, more than the spacing of floats of this size.
    EXPECT_LT(far.y, 40239.995f);
}

// A seed whose first draw, taken modulo 10001, lies in [lo, hi].
uint32_t seedForDraw(int lo, int hi) {
    // Tries seeds in turn and looks only at the first number of each. The search leaves the
    // generator one number on, so a caller has to seed again with the result before using it.
    for (uint32_t seed = 1; seed < 1000000; ++seed) {
        crt::srand(seed);
        const int r = crt::rand() % 10001;
        if (r >= lo && r <= hi) return seed;
    }
    ADD_FAILURE() << "no seed found";
    return 1;
}

float drawWith(uint32_t seed, float lo, float hi, int step) {
    // Seeding again makes the draw found by seedForDraw the very one that randomInRange takes.
    crt::srand(seed);
    return randomInRange(lo, hi, step);
}

TEST(RandomInRange, EqualBoundsDrawNothingReversedBoundsDrawOnceAndGiveHi) {
    crt::srand(77);
    const int first = crt::rand();
    crt::srand(77);
    EXPECT_EQ(randomInRange(5, 5, 1), 5.0f);
    EXPECT_EQ(crt::rand(), first) << "equal bounds must not consume a number";

    crt::srand(77);
    crt::rand();
    const int second = crt::rand();
    // Many seeds are tried because the drawn number must have no influence on the result when the
    // bounds are reversed.
    for (int i = 0; i < 50; ++i) {
        crt::srand(77 + i);
        EXPECT_EQ(randomInRange(8, 3, 1), 3.0f);
    }
    crt::srand(77);
    randomInRange(8, 3, 1);
    EXPECT_EQ(crt::rand(), second) << "exactly one number is drawn";
}

TEST(RandomInRange, RoundsUpBeforeClampingSoNarrowRangesGiveFewValues) {
    struct Case {
        float lo, hi;
        std::set<float> allowed;
    };
    // Between -0.3 and 0.3 a value rounds up to 0 or 1, and 1 is then cut to 0.3, so the lower
    // bound itself never appears. Between 0.1 and 2 only 1 and 2 can come out.
    for (const Case& c : {Case{-0.3f, 0.3f, {0.0f, 0.3f}}, Case{-0.1f, 0.1f, {0.0f, 0.1f}}, Case{0.1f, 2.0f, {1.0f, 2.0f}}}) {
        std::set<float> seen;
        crt::srand(5);
        for (int i = 0; i < 2000; ++i) seen.insert(randomInRange(c.lo, c.hi, 1));
        // Equality of the sets demands both that nothing else appears and that each allowed value
        // turns up within the 2000 draws.
        EXPECT_EQ(seen, c.allowed) << c.lo << ".." << c.hi;
    }
    std::set<float> whole;
    crt::srand(9);
    for (int i = 0; i < 20000; ++i) {
        const float v = randomInRange(-20, 20, 1);
        EXPECT_EQ(v, static_cast<float>(static_cast<int>(v)));
        whole.insert(v);
    }
    EXPECT_EQ(whole.size(), 41u);  // with this seed even -20 (a draw of exactly 0) turns up
    EXPECT_EQ(*whole.rbegin(), 20.0f);
}

TEST(RandomInRange, StepRemovesTheRemainderTowardZero) {
    struct Case {
        int drawLo, drawHi;  // draws that make v (before the step) the value below
        int v;
        float result;
    };
    // lo = -7.5, hi = 7.5: v = ceil(-7.5 + r * 0.0015).
    for (Case c : {Case{1, 333, -7, -5.0f}, Case{8334, 9000, 6, 5.0f}, Case{9667, 10000, 8, 5.0f},
                   Case{4667, 5000, 0, 0.0f}, Case{3334, 3666, -2, 0.0f}}) {
        // The remainder keeps the sign of v: -7 loses -2 and gives -5, and -2 gives 0 where
        // rounding down would give -5. The value 8 loses 3 and gives 5, so the step is taken from
        // the rounded value before the clamp to 7.5.
        EXPECT_EQ(drawWith(seedForDraw(c.drawLo, c.drawHi), -7.5f, 7.5f, 5), c.result) << "v = " << c.v;
    }
    // Draw 0 gives v = -7.5 rounded up to -7, then -5.
    EXPECT_EQ(drawWith(seedForDraw(0, 0), -7.5f, 7.5f, 5), -5.0f);
    // A step of 1 (what the show passes) leaves whole values alone.
    EXPECT_EQ(drawWith(seedForDraw(9667, 10000), -7.5f, 7.5f, 1), 7.5f);
}

}  // namespace
