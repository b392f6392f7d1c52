// The fading box and the jittering box: what they draw and when they re-draw, frame by frame on a
// stepped clock, read back from a recording renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/Random.h"
#include "platform/TickSource.h"
#include "render/FadingBox.h"
#include "show/JitterBox.h"
#include "support/RecordingRenderer.h"
#include "time/Clock.h"
#include "time/Track.h"

namespace {

struct Polygon {
    Colour colour;
    std::vector<Point2> points;
};

// Filled polygons in emission order, each with the colour set after its begin.
std::vector<Polygon> polygons(const RecordingRenderer& rec) {
    // `open` is true only between a polygon's begin and its end, so vertices of stroked lines and
    // colours set between primitives are left out. A polygon that sets no colour keeps the default
    // `Colour`; if it sets several, the last one stands.
    std::vector<Polygon> out;
    bool open = false;
    for (const auto& call : rec.calls) {
        if (call.op == "begin") {
            open = call.a == float(PrimitivePolygon);
            if (open) out.push_back({});
        } else if (call.op == "end") {
            open = false;
        } else if (open && call.op == "colour") {
            out.back().colour = {call.a, call.b, call.c, call.d};
        } else if (open && call.op == "vertex") {
            out.back().points.push_back({call.a, call.b});
        }
    }
    return out;
}

size_t lineVertexCount(const RecordingRenderer& rec) {
    size_t count = 0;
    bool lines = false;
    for (const auto& call : rec.calls) {
        if (call.op == "begin") lines = call.a == float(PrimitiveLines);
        if (call.op == "end") lines = false;
        if (lines && call.op == "vertex") ++count;
    }
    return count;
}

// Both bounds get a single key at time 0. The range comes back unstarted, so a box built from it
// sees the tracks' default 0 until `start()`.
std::unique_ptr<SizeRange> rangeOf(float min, float max) {
    auto range = std::make_unique<SizeRange>();
    range->addKeys(min, max, 0);
    return range;
}

// Left, top, right and bottom edges of a four-corner outline.
struct Edges {
    float left, top, right, bottom;
};
// Needs at least four points, in the order left top, left bottom, right bottom, right top that the
// fading box test checks. Each edge takes the outermost of the two corners that share it.
Edges edgesOf(const std::vector<Point2>& p) {
    return {std::fmin(p[0].x, p[1].x), std::fmin(p[0].y, p[3].y), std::fmax(p[2].x, p[3].x),
            std::fmax(p[1].y, p[2].y)};
}

// A stepped clock restarted at part time 0; frame(ms) moves it on and samples it, as a part frame does.
class SteppedClock : public ::testing::Test {
protected:
    // The source goes in before the restart, so that the clock's start is read from it. Part time
    // and tick differ by 5000: part time 25 is tick 5025. The update leaves the clock at part time
    // 0 with a zero delta.
    void SetUp() override {
        platform::setTickSource(&ticks);
        ticks.set(5000);
        Clock::instance().restart();
        Clock::instance().update();
    }
    // The installed source is global state pointing at this fixture's `ticks`, so it is taken out
    // before that member is destroyed.
    void TearDown() override { platform::setTickSource(nullptr); }
    void frame(uint32_t ms) {
        ticks.advance(ms);
        Clock::instance().update();
    }
    // Jumps to a part time with a zero-length frame, so no time is gathered by the jump.
    void jumpTo(int32_t partMs) {
        // The first update takes the whole jump as its delta; the second reads the same tick and
        // brings the delta back to 0, which is what the next `draw` sees.
        ticks.set(5000 + partMs);
        Clock::instance().update();
        Clock::instance().update();
    }

    platform::SteppedTickSource ticks;
    RecordingRenderer rec;
};

using FadingBoxTest = SteppedClock;

TEST_F(FadingBoxTest, FillsItsFourCornersWithTheTracksOpacity) {
    Track opacity(0.0f);
    opacity.addKey(0.0f, 0);
    opacity.addKey(1.0f, 100);
    FadingBox box({20, 420}, {620, 460}, Colour{0.1f, 0.2f, 0.3f, 1.0f}, opacity);
    // Starts the track at part time 0, so the 25 ms frame reads a quarter of the 100 ms ramp:
    // opacity 0.25.
    opacity.execute(0);
    frame(25);
    box.draw(rec);

    auto polys = polygons(rec);
    ASSERT_EQ(polys.size(), 1u);
    const std::vector<Point2>& p = polys[0].points;
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].x, 20);
    EXPECT_EQ(p[0].y, 420);
    EXPECT_EQ(p[1].x, 20);
    EXPECT_EQ(p[1].y, 460);
    EXPECT_EQ(p[2].x, 620);
    EXPECT_EQ(p[2].y, 460);
    EXPECT_EQ(p[3].x, 620);
    EXPECT_EQ(p[3].y, 420);
    EXPECT_FLOAT_EQ(polys[0].colour.r, 0.1f);
    EXPECT_FLOAT_EQ(polys[0].colour.b, 0.3f);
    EXPECT_FLOAT_EQ(polys[0].colour.a, 0.25f);
}

TEST_F(FadingBoxTest, DrawsOnlyWhileVisibleAndThePositiveOpacityPassesUnchanged) {
    struct Case {
        const char* name;
        float value;     // the track's single key
        bool started;
        bool visible;
        bool drawn;
    } cases[] = {
        {"unstarted track gives its default 0", 1.0f, false, true, false},
        {"zero opacity", 0.0f, true, true, false},
        {"negative opacity", -0.5f, true, true, false},
        {"hidden box", 1.0f, true, false, false},
        {"small opacity", 0.01f, true, true, true},
        {"opacity above 1", 1.7f, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Track opacity(0.0f);
        opacity.addKey(c.value, 0);
        if (c.started) opacity.execute(0);
        FadingBox box({0, 0}, {10, 10}, Colour{}, opacity);
        box.setVisible(c.visible);
        // The recorder is shared by the cases; without the reset the polygons of earlier ones
        // would be counted again.
        rec.reset();
        box.draw(rec);
        auto polys = polygons(rec);
        ASSERT_EQ(polys.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_FLOAT_EQ(polys[0].colour.a, c.value);
        }
    }
}

using JitterBoxTest = SteppedClock;

// The box is centred on (320, 240). The number drawn is the half width, and the factor 1.3 turns
// it into the half height: 20 would give x from 300 to 340 and y from 214 to 266.
TEST_F(JitterBoxTest, ConstructionUsesTheUnstartedRangeAndStartRedrawsInsideTheStartedOne) {
    crt::srand(11);
    JitterBox box(rangeOf(15, 30), Colour{1, 1, 0, 1}, 1.3f, 1.0f, 1);
    // Both bounds are the tracks' default 0 until started, so no number is drawn.
    Edges e = edgesOf(box.outline());
    EXPECT_EQ(e.left, 320);
    EXPECT_EQ(e.right, 320);
    EXPECT_FALSE(box.isVisible());

    box.start();
    e = edgesOf(box.outline());
    const float w = 320 - e.left;
    EXPECT_GE(w, 15);
    EXPECT_LE(w, 30);
    EXPECT_EQ(w, std::ceil(w));
    EXPECT_FLOAT_EQ(e.right - 320, w);
    EXPECT_NEAR(e.bottom - 240, w * 1.3f, 1e-4);
    EXPECT_NEAR(240 - e.top, w * 1.3f, 1e-4);

    // Exactly one number was drawn, by start().
    const int next = crt::rand();
    // Reseeding and throwing one number away reaches the same place in the sequence, so a draw in
    // the constructor, or a second one in `start()`, would make the two values differ.
    crt::srand(11);
    crt::rand();
    EXPECT_EQ(next, crt::rand());
}

// With both bounds at 150 there is nothing to choose, so the edges lie 150 either side of 320 and
// 240 at each randomness tried. Frames of 7 ms are long enough for re-draws to fall due, so `draw`
// is covered as well as `start()`.
TEST_F(JitterBoxTest, EqualBoundsGiveTheExactHalfWidthWithoutDrawingANumber) {
    for (float randomness : {1.0f, 0.5f, 0.01f}) {
        SCOPED_TRACE(randomness);
        JitterBox box(rangeOf(150, 150), Colour{}, 1.0f, 1.0f, 3);
        box.start();
        box.setRandomness(randomness);
        box.setVisible(true);
        crt::srand(3);
        for (int i = 0; i < 6; ++i) {
            frame(7);
            box.draw(rec);
            Edges e = edgesOf(box.outline());
            EXPECT_EQ(e.left, 170);
            EXPECT_EQ(e.right, 470);
            EXPECT_EQ(e.top, 90);
            EXPECT_EQ(e.bottom, 390);
        }
        const int next = crt::rand();
        crt::srand(3);
        EXPECT_EQ(next, crt::rand()) << "a random number was consumed";
    }
}

TEST_F(JitterBoxTest, ZeroRandomnessFreezesTheRectangleAndLetsTheOpacityFallBelowZero) {
    JitterBox box(rangeOf(10, 90), Colour{}, 1.0f, 0.01f, 1);
    box.start();
    // A copy, so that a later re-draw could not change it along with the box.
    const PointList frozen = box.outline();
    box.setRandomness(0.0f);
    box.setVisible(true);
    crt::srand(5);
    for (int i = 0; i < 20; ++i) {
        frame(7);
        box.draw(rec);
    }
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(box.outline()[i].x, frozen[i].x);
        EXPECT_EQ(box.outline()[i].y, frozen[i].y);
    }
    // Twenty frames of 7 ms make 140 ms; at 0.000095 per ms the opacity loses 0.0133 and ends near
    // -0.0033, with no stop at 0 and no re-draw to restore it.
    EXPECT_NEAR(box.opacity(), 0.01 - 140 * 0.000095, 1e-6);
    EXPECT_LT(box.opacity(), 0.0f);
    const int next = crt::rand();
    crt::srand(5);
    EXPECT_EQ(next, crt::rand()) << "a frozen box must not draw numbers";
}

// The expected strings follow from testing the time gathered by earlier frames, without the
// current one. At 1 ms, six frames gather 6 ms and the seventh re-draws. At 5 ms, one frame gives
// exactly 5, which is not enough, so the third re-draws. At 40 ms, the frame after a re-draw finds
// nothing gathered, so every second one re-draws.
TEST_F(JitterBoxTest, RedrawsOnTheFirstFrameAfterMoreThanFiveMsAndNeverTwiceInARow) {
    // A re-draw restores the initial opacity, which otherwise falls a little every frame, so the
    // opacity after each frame shows whether that frame re-drew.
    struct Case {
        uint32_t stepMs;
        const char* redraws;  // one letter per frame: R re-drew, . did not
    } cases[] = {
        {1, "......R......R"},
        {3, "..R..R..R"},
        {5, "..R..R"},
        {6, ".R.R.R"},
        {40, ".R.R.R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stepMs);
        JitterBox box(rangeOf(10, 90), Colour{}, 1.0f, 0.5f, 1);
        box.start();
        box.setVisible(true);
        std::string seen;
        for (size_t i = 0; c.redraws[i]; ++i) {
            frame(c.stepMs);
            rec.reset();
            box.draw(rec);
            // The exact comparison works because a re-draw puts back the very value given to the
            // constructor, while a frame without one ends below it.
            seen += box.opacity() == 0.5f ? 'R' : '.';
            // The rectangle was filled with the faded opacity before any re-draw.
            auto polys = polygons(rec);
            ASSERT_FALSE(polys.empty());
            EXPECT_LT(polys.back().colour.a, 0.5f);
        }
        EXPECT_EQ(seen, c.redraws);
    }
}

TEST_F(JitterBoxTest, VisibilityChangesResetTheOpacityEvenWhenAlreadyVisible) {
    JitterBox box(rangeOf(40, 40), Colour{}, 1.0f, 0.8f, 1);
    box.start();
    box.visibilityToggle().fire();
    EXPECT_TRUE(box.isVisible());
    // 3 ms is too short for a re-draw, which would restore the opacity by itself and hide what the
    // visibility change does.
    frame(3);
    box.draw(rec);
    ASSERT_LT(box.opacity(), 0.8f);

    box.setVisible(true);
    EXPECT_FLOAT_EQ(box.opacity(), 0.8f);

    frame(3);
    box.draw(rec);
    ASSERT_LT(box.opacity(), 0.8f);
    box.visibilityToggle().fire();
    EXPECT_FALSE(box.isVisible());
    EXPECT_FLOAT_EQ(box.opacity(), 0.8f);

    rec.reset();
    frame(10);
    box.draw(rec);
    EXPECT_TRUE(rec.calls.empty()) << "a hidden box draws nothing";
}

TEST_F(JitterBoxTest, AlphaOverrideReplacesTheOpacityOnEveryFrame) {
    JitterBox box(rangeOf(40, 40), Colour{}, 1.0f, 1.0f, 1);
    box.start();
    box.setVisible(true);
    box.setAlphaOverride(0.25f);
    for (int i = 0; i < 4; ++i) {
        frame(2);
        rec.reset();
        box.draw(rec);
        auto polys = polygons(rec);
        ASSERT_EQ(polys.size(), 2u);
        EXPECT_FLOAT_EQ(polys[0].colour.a, 0.25f * 0.4f);  // the halo layer
        EXPECT_FLOAT_EQ(polys[1].colour.a, 0.25f);
    }
}

// For n copies the first reaches n times 0.5, and each further step is 0.25 shorter than the one
// before. Three copies step 1.5, 1.25 and 1.0, giving 1.5, 2.75 and 3.75. The rectangle itself has
// half width 100 and half height 50: x from 220 to 420, y from 190 to 290.
TEST_F(JitterBoxTest, HaloCopiesGrowBySteppedAmountsThatAddUp) {
    struct Case {
        int32_t count;
        std::vector<float> reach;  // units beyond the rectangle, per copy
    } cases[] = {
        {1, {0.5f}},
        {2, {1.0f, 1.75f}},
        {3, {1.5f, 2.75f, 3.75f}},
        {6, {3.0f, 5.75f, 8.25f, 10.5f, 12.5f, 14.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        JitterBox box(rangeOf(100, 100), Colour{1.0f, 1.0f, 0.5f, 1.0f}, 0.5f, 0.6f, c.count);
        box.start();
        box.setVisible(true);
        // The override differs from the initial opacity of 0.6, so the halo's alpha tells which
        // one was used: 0.4 of the override is 0.2, of the initial value 0.24.
        box.setAlphaOverride(0.5f);
        rec.reset();
        frame(1);
        box.draw(rec);
        auto polys = polygons(rec);
        ASSERT_EQ(polys.size(), c.reach.size() + 1);
        for (size_t k = 0; k < c.reach.size(); ++k) {
            SCOPED_TRACE(k);
            const float r = c.reach[k];
            Edges e = edgesOf(polys[k].points);
            EXPECT_FLOAT_EQ(e.left, 220 - r);
            EXPECT_FLOAT_EQ(e.right, 420 + r);
            EXPECT_FLOAT_EQ(e.top, 190 - r);
            EXPECT_FLOAT_EQ(e.bottom, 290 + r);
            EXPECT_FLOAT_EQ(polys[k].colour.a, 0.2f);
            EXPECT_FLOAT_EQ(polys[k].colour.b, 0.5f);
        }
        Edges main = edgesOf(polys.back().points);
        EXPECT_EQ(main.left, 220);
        EXPECT_EQ(main.bottom, 290);
        EXPECT_FLOAT_EQ(polys.back().colour.a, 0.5f);
    }
}

// Part time decides the switch: 23582 still glows, 23583 does not. The glow is one white polygon
// reaching 1 unit beyond the half width of 20, at 0.3 of the alpha. Afterwards the copies reach
// 1.0 and 1.75, as with a count of 2, in the box's own colour at 0.4.
TEST_F(JitterBoxTest, GlowModeShinesWhiteUntil23583MsThenDrawsTwoHaloCopies) {
    JitterBox box(rangeOf(20, 20), Colour{1.0f, 1.0f, 0.2f, 1.0f}, 1.0f, 1.0f, JitterBox::GlowMode);
    box.start();
    box.setVisible(true);
    box.setRandomness(0.1f);
    box.setAlphaOverride(1.0f);

    jumpTo(23582);
    rec.reset();
    box.draw(rec);
    auto polys = polygons(rec);
    ASSERT_EQ(polys.size(), 2u);
    Edges glow = edgesOf(polys[0].points);
    EXPECT_FLOAT_EQ(glow.left, 320 - 21);
    EXPECT_FLOAT_EQ(glow.right, 320 + 21);
    EXPECT_FLOAT_EQ(glow.top, 240 - 21);
    EXPECT_FLOAT_EQ(glow.bottom, 240 + 21);
    EXPECT_FLOAT_EQ(polys[0].colour.r, 1.0f);
    EXPECT_FLOAT_EQ(polys[0].colour.b, 1.0f);
    EXPECT_FLOAT_EQ(polys[0].colour.a, 0.3f);
    EXPECT_EQ(lineVertexCount(rec), 8u) << "the glow is also stroked";
    EXPECT_FLOAT_EQ(edgesOf(polys[1].points).left, 300);

    jumpTo(23583);
    rec.reset();
    box.draw(rec);
    polys = polygons(rec);
    ASSERT_EQ(polys.size(), 3u);
    EXPECT_FLOAT_EQ(edgesOf(polys[0].points).left, 300 - 1.0f);
    EXPECT_FLOAT_EQ(edgesOf(polys[1].points).left, 300 - 1.75f);
    EXPECT_FLOAT_EQ(polys[0].colour.b, 0.2f);
    EXPECT_FLOAT_EQ(polys[0].colour.a, 0.4f);
    EXPECT_EQ(lineVertexCount(rec), 0u);
}

}  // namespace
