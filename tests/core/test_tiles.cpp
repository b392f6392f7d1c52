// Tile walls and flicker bars driven by a stepped clock and drawn into a recording renderer: the
// cutting tree, tile picking and blocking, trembling odds, painting, bar lifetime and the bar ring.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "render/NullRenderer.h"
#include "platform/Random.h"
#include "platform/TickSource.h"
#include "render/FlickerBars.h"
#include "render/TilePanel.h"
#include "support/RecordingRenderer.h"
#include "time/Clock.h"
#include "time/Track.h"

#include "support/AllocationCounter.h"

namespace {

struct Box {
    float x0, y0, x1, y1;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.x0 << "," << b.y0 << ")-(" << b.x1 << "," << b.y1 << ")";
}

std::vector<Box> leafBoxes(TilePanel& panel) {
    std::vector<Box> out;
    for (Tile& tile : panel.tiles()) out.push_back({tile.node().x0, tile.node().y0, tile.node().x1, tile.node().y1});
    return out;
}

// A stepped clock at part time `ms`; every test starts at 0.
class SteppedClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setTickSource(&ticks);
        ticks.set(0);
        Clock::instance().restart();
        Clock::instance().update();
    }
    void TearDown() override { platform::setTickSource(nullptr); }

public:
    void at(uint32_t ms) {
        ticks.set(ms);
        Clock::instance().update();
    }

protected:

    platform::SteppedTickSource ticks;
    RecordingRenderer recorder;
};

// ---------------------------------------------------------------- cutting tree

using TileTree = SteppedClockTest;

TEST_F(TileTree, PickCutChoosesMiddleOrAQuarterEitherSideAndDrawsTwice) {
    // The first draw after these seeds is 2 (k=0), 6 (k=1) and 1 (k=2) modulo 3.
    struct Case {
        uint32_t seed;
        int lo, hi, expected;
    } cases[] = {
        {2, 0, 100, 50}, {6, 0, 100, 25}, {1, 0, 100, 75}, {1, 10, 17, 14},  // 10 + 3 + 1
        {6, 10, 17, 12},                                                      // 10 + 3 - 1
        {1, 40, 40, 40},                                                      // no span: lo
    };
    for (const Case& c : cases) {
        crt::srand(c.seed);
        EXPECT_EQ(pickCut(c.lo, c.hi), c.expected) << "seed " << c.seed << " range " << c.lo << ".." << c.hi;
        // Two numbers were used up: the next draw is the third of the sequence.
        crt::srand(c.seed);
        crt::rand();
        crt::rand();
        const int third = crt::rand();
        crt::srand(c.seed);
        pickCut(c.lo, c.hi);
        EXPECT_EQ(crt::rand(), third);
    }
}

TEST_F(TileTree, CutsZeroAndOneGiveNoTilesAndTwo) {
    Track slide(0.0f);
    TilePainter painter(&recorder, {1, 0, 0, 1});
    crt::srand(1);
    TilePanel none(painter, {0, 0}, {100, 100}, 0, slide, false);
    EXPECT_TRUE(none.tiles().empty());

    crt::srand(1);  // first draw 41: a horizontal cut three quarters down, at y = 75
    TilePanel one(painter, {0, 0}, {100, 100}, 1, slide, false);
    EXPECT_EQ(leafBoxes(one), (std::vector<Box>{{1, 1, 99, 74}, {1, 76, 99, 99}}));
}

TEST_F(TileTree, LevelsAlternateCutDirectionWithInsetsAndGaps) {
    Track slide(0.0f);
    TilePainter painter(&recorder, {1, 0, 0, 1});
    // Seed 1 draws 41, 18467, 6334, 26500, 19169, 15724: k = 2 (y = 75), then k = 1 in the upper
    // half (x = 1 + 49 - 24 = 26) and k = 2 in the lower half (x = 1 + 49 + 24 = 74).
    crt::srand(1);
    TilePanel panel(painter, {0, 0}, {100, 100}, 2, slide, false);
    EXPECT_EQ(leafBoxes(panel),
              (std::vector<Box>{{2, 2, 25, 73}, {27, 2, 98, 73}, {2, 77, 73, 98}, {75, 77, 98, 98}}));
    EXPECT_FALSE(panel.root().isLeaf);
    EXPECT_FALSE(panel.root().children[0]->isLeaf);
}

TEST_F(TileTree, ThinNodesStayUncutUnlessAllowed) {
    Track slide(0.0f);
    TilePainter painter(&recorder, {1, 0, 0, 1});
    crt::srand(5);
    TilePanel thin(painter, {0, 0}, {0.5f, 100}, 1, slide, false);
    EXPECT_TRUE(thin.tiles().empty());  // the root was marked cut but made no children
    crt::srand(5);
    const int firstDraw = crt::rand();
    crt::srand(5);
    TilePanel again(painter, {0, 0}, {0.5f, 100}, 3, slide, false);
    EXPECT_EQ(crt::rand(), firstDraw) << "an uncut thin node draws no random numbers";

    crt::srand(5);
    TilePanel allowed(painter, {0, 0}, {0.5f, 100}, 1, slide, true);
    EXPECT_EQ(allowed.tiles().size(), 2u);
}

TEST_F(TileTree, SeededWallsCutTheSameEveryRun) {
    // Pins for the show's walls (checked against a separate model of the cutting rule): cutting
    // depends on the exact generator and draw order, and later tile picks on the tile counts.
    struct Case {
        uint32_t seed;
        Point2 a, b;
        int cuts;
        size_t tiles;
        double checksum;
    } cases[] = {
        {123, {300, 200}, {340, 240}, 4, 12, 452913},   // the small yellow wall: thin nodes stay uncut
        {789, {100, 80}, {540, 360}, 4, 16, 979029},
        {111, {100, 80}, {540, 360}, 9, 330, 364985549},
    };
    Track slide(0.0f);
    TilePainter painter(&recorder, {1, 0, 0, 1});
    for (const Case& c : cases) {
        crt::srand(c.seed);
        TilePanel panel(painter, c.a, c.b, c.cuts, slide, false);
        double sum = 0;
        int i = 1;
        for (const Box& box : leafBoxes(panel)) {
            sum += i * (box.x0 + 3 * box.y0 + 7 * box.x1 + 11 * box.y1);
            ++i;
        }
        crt::srand(c.seed);
        TilePanel twin(painter, c.a, c.b, c.cuts, slide, false);
        EXPECT_EQ(leafBoxes(panel), leafBoxes(twin));
        EXPECT_EQ(panel.tiles().size(), c.tiles) << "seed " << c.seed;
        EXPECT_DOUBLE_EQ(sum, c.checksum) << "seed " << c.seed;
    }
}


// ---------------------------------------------------------------- picking and blocking

// A panel of four tiles from seed 1 (see LevelsAlternateCutDirectionWithInsetsAndGaps).
class TilePicking : public SteppedClockTest {
protected:
    void SetUp() override {
        SteppedClockTest::SetUp();
        crt::srand(1);
        panel = std::make_unique<TilePanel>(painter, Point2{0, 0}, Point2{100, 100}, 2, slide, false);
    }
    int activeCount() {
        int n = 0;
        for (Tile& tile : panel->tiles()) n += tile.isActiveAt(Clock::instance().elapsedMs());
        return n;
    }
    Track slide{0.0f};
    TilePainter painter{&recorder, {1, 0, 0, 1}};
    std::unique_ptr<TilePanel> panel;
};

TEST_F(TilePicking, StartLightsOnlyUnblockedTilesForTheirActiveTime) {
    // Block every tile but the last (75,77)-(98,98): obstacle corners inside the other three.
    panel->addObstacle({20, 20}, {30, 30});
    panel->addObstacle({50, 50}, {60, 60});
    panel->addObstacle({70, 90}, {74, 95});
    std::vector<Tile>& tiles = panel->tiles();
    ASSERT_TRUE(tiles[0].blocked() && tiles[1].blocked() && tiles[2].blocked());
    ASSERT_FALSE(tiles[3].blocked());

    panel->setActiveMs(300);
    at(1000);
    crt::srand(77);
    panel->startOne();
    EXPECT_TRUE(tiles[3].isActiveAt(1000));
    EXPECT_EQ(tiles[3].startMs(), 1000);
    EXPECT_EQ(tiles[3].endMs(), 1300);
    EXPECT_EQ(activeCount(), 1);
    at(1299);
    EXPECT_EQ(activeCount(), 1);
    at(1300);
    EXPECT_EQ(activeCount(), 0);

    for (int i = 0; i < 50; ++i) panel->startOne();
    EXPECT_FALSE(tiles[0].isActiveAt(1300) || tiles[1].isActiveAt(1300) || tiles[2].isActiveAt(1300));
}

TEST_F(TilePicking, FullyBlockedOrEmptyPanelsLightNothing) {
    panel->addObstacle({-10, -10}, {200, 200});  // every tile's corners lie inside it
    for (int i = 0; i < 20; ++i) panel->startOne();
    EXPECT_EQ(activeCount(), 0);

    // No tiles at all: nothing to pick, no division by the tile count, no random numbers used.
    crt::srand(1);
    TilePanel empty(painter, {0, 0}, {100, 100}, 0, slide, false);
    crt::srand(9);
    const int expected = crt::rand();
    crt::srand(9);
    EXPECT_EQ(empty.pickTile(false), nullptr);
    empty.startOne();
    empty.stopOne();
    EXPECT_EQ(crt::rand(), expected);
}

TEST_F(TilePicking, StopDarkensAnActiveTileAndWithNoneActiveTouchesTheLastPick) {
    at(500);
    panel->startOne();
    ASSERT_EQ(activeCount(), 1);
    panel->stopOne();
    EXPECT_EQ(activeCount(), 0);

    // Nothing active: 22 fruitless picks, and the 22nd tile gets endMs 0 (which shows nothing).
    panel->setActiveMs(100);
    for (Tile& tile : panel->tiles()) tile.start(100, 0);
    at(700);  // all expired, endMs 600
    crt::srand(3);
    int last = 0;
    for (int i = 0; i < 22; ++i) last = crt::rand() % 4;
    const int after = crt::rand();
    crt::srand(3);
    panel->stopOne();
    EXPECT_EQ(crt::rand(), after) << "exactly 22 picks";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(panel->tiles()[i].endMs(), i == last ? 0 : 600) << "tile " << i;
}

TEST_F(TilePicking, MixedCommandStopsOnTwoDrawsInTwentyElseStarts) {
    at(100);
    // First draw modulo 20: seed 1 gives 1 (start), seed 6 gives 18 (stop).
    crt::srand(1);
    panel->mixedCommand().execute(0);
    EXPECT_EQ(activeCount(), 1);
    crt::srand(6);
    panel->mixedCommand().execute(0);
    EXPECT_EQ(activeCount(), 0);
}

TEST(TileBlocking, ObstaclesBlockOnlyWhenACornerLiesStrictlyInside) {
    SplitRect node(10, 10, 50, 50, false);
    struct Case {
        const char* what;
        Point2 a, b;
        bool blocked;
    } cases[] = {
        {"obstacle corner inside the tile", {40, 40}, {60, 60}, true},
        {"tile inside the obstacle", {0, 0}, {100, 100}, true},
        {"obstacle inside the tile", {20, 20}, {30, 30}, true},
        {"crossing bar, no corner inside", {0, 20}, {100, 30}, false},
        {"sharing an edge only", {50, 10}, {90, 50}, false},
        {"corner on the tile's corner", {50, 50}, {90, 90}, false},
        {"far away", {200, 200}, {300, 300}, false},
    };
    for (const Case& c : cases) {
        Tile tile(&node);
        tile.addObstacle(Rect(c.a, c.b));
        EXPECT_EQ(tile.blocked(), c.blocked) << c.what;
    }
    Tile tile(&node);
    tile.addObstacle(Rect({40, 40}, {60, 60}));
    tile.addObstacle(Rect({200, 200}, {300, 300}));
    EXPECT_TRUE(tile.blocked()) << "blocking is for good";
}

// ---------------------------------------------------------------- sliding and trembling

using TileMotion = SteppedClockTest;

TEST_F(TileMotion, SlideOpensFromTheEdgeChosenByTheDraw) {
    SplitRect node(100, 200, 300, 260, false);
    // First draw modulo 4 after seeds 3, 1, 5, 4: 0 (right), 1 (top), 2 (left), 3 (bottom).
    struct Case {
        uint32_t seed;
        Point2 fromA, fromB;
    } cases[] = {
        {3, {300, 200}, {300, 260}},
        {1, {100, 200}, {300, 200}},
        {5, {100, 200}, {100, 260}},
        {4, {100, 260}, {300, 260}},
    };
    for (const Case& c : cases) {
        SetUp();
        Tile tile(&node);
        crt::srand(c.seed);
        tile.start(5000, 1000.0f);
        ASSERT_TRUE(tile.sliding());
        EXPECT_EQ(tile.fromA().x, c.fromA.x) << c.seed;
        EXPECT_EQ(tile.fromA().y, c.fromA.y) << c.seed;
        EXPECT_EQ(tile.fromB().x, c.fromB.x) << c.seed;
        EXPECT_EQ(tile.fromB().y, c.fromB.y) << c.seed;
        tile.update();
        const float* r = tile.current();
        EXPECT_FLOAT_EQ(r[0], c.fromA.x);
        EXPECT_FLOAT_EQ(r[3], c.fromB.y);
        at(500);  // half-way along a linear slide
        tile.update();
        EXPECT_NEAR(r[0], (c.fromA.x + 100) / 2, 3.0f) << c.seed;
        EXPECT_NEAR(r[1], (c.fromA.y + 200) / 2, 3.0f) << c.seed;
        EXPECT_NEAR(r[2], (c.fromB.x + 300) / 2, 3.0f) << c.seed;
        EXPECT_NEAR(r[3], (c.fromB.y + 260) / 2, 3.0f) << c.seed;
    }

    // No slide time: no draw, the tile shows at full size at once.
    SetUp();
    Tile still(&node);
    crt::srand(3);
    const int first = crt::rand();
    crt::srand(3);
    still.start(5000, 0.0f);
    EXPECT_EQ(crt::rand(), first);
    still.update();
    EXPECT_EQ(std::vector<float>(still.current(), still.current() + 4), (std::vector<float>{100, 200, 300, 260}));
}

// Steps a lit tile one frame at a time with a given shake and measures how often its corners move
// on, and how often displaced corners fall back to rest.
struct ShakeRates {
    double moved;     // frames whose offsets changed and did not end at rest
    double fellBack;  // of the frames that began displaced, those that ended at rest
};

ShakeRates measureShake(SteppedClockTest& test, float shake, int frames) {
    SplitRect node(0, 0, 10, 10, false);
    Tile tile(&node);
    tile.start(1 << 30, 0.0f);
    crt::srand(2024);
    int moved = 0, displacedFrames = 0, fellBack = 0;
    for (int f = 0; f < frames; ++f) {
        test.at(static_cast<uint32_t>(2 * (f + 1)));
        const std::vector<float> before(tile.offset(), tile.offset() + 4);
        tile.setShake(shake);
        tile.update();
        const std::vector<float> after(tile.offset(), tile.offset() + 4);
        const bool atRest = after == std::vector<float>(4, 0.0f);
        const bool wasDisplaced = before != std::vector<float>(4, 0.0f);
        if (after != before && !atRest) ++moved;
        if (wasDisplaced) {
            ++displacedFrames;
            if (atRest) ++fellBack;
        }
    }
    return {double(moved) / frames, displacedFrames ? double(fellBack) / displacedFrames : 0.0};
}

TEST_F(TileMotion, ShakeOddsFollowTheStrength) {
    const int frames = 60000;
    ShakeRates none = measureShake(*this, 0.0f, frames);
    EXPECT_EQ(none.moved, 0.0);

    // A move changes nothing in 1 of 81 cases (all four steps 0); rest then follows in 1 of 10.
    const double visible = 80.0 / 81.0;
    struct Case {
        float shake;
        double move, rest;
    } cases[] = {
        {0.5f, 1.0 / 26, 1.0 / 10},
        {1.0f, 1.0 / 2, 1.0 / 10},
        {2.0f, 1.0 / 2, 1.0 / 30},  // above 1: moves as often, rests less often (10 + 20)
    };
    for (const Case& c : cases) {
        ShakeRates r = measureShake(*this, c.shake, frames);
        const double expectedMoved = c.move * visible * (1.0 - c.rest);
        EXPECT_NEAR(r.moved, expectedMoved, expectedMoved * 0.12) << "shake " << c.shake;
        EXPECT_NEAR(r.fellBack, c.rest, c.rest * 0.25) << "shake " << c.shake;
    }

    SplitRect node(0, 0, 10, 10, false);
    Tile tile(&node);
    tile.start(1000, 0.0f);
    tile.setShake(3.5f);
    at(200000);
    tile.update();
    EXPECT_EQ(tile.shake(), 1.0f) << "a strength above 1 is taken as 1 in the tile";
}

TEST_F(TileMotion, TrembleAtMostOncePerMillisecond) {
    SplitRect node(0, 0, 10, 10, false);
    Tile tile(&node);
    tile.start(100000, 0.0f);
    at(5);
    tile.setShake(1.0f);
    crt::srand(42);
    tile.update();  // trembles: next tremble after 6 ms
    crt::srand(42);
    const int expected = crt::rand();
    crt::srand(42);
    tile.update();  // same millisecond: no draw
    at(6);
    tile.update();  // not yet past 6
    EXPECT_EQ(crt::rand(), expected);
}

// ---------------------------------------------------------------- painting

using TilePainting = SteppedClockTest;

TEST_F(TilePainting, FillsThenOutlinesInThePainterColourWithFadeAndZoom) {
    SplitRect node(300, 200, 340, 260, false);
    Tile tile(&node);
    at(1000);
    tile.start(1000, 0.0f);
    at(1250);
    tile.update();

    struct Case {
        bool fade;
        float zoom;
        float alpha;
    } cases[] = {{false, 1.0f, 0.95f}, {true, 1.0f, 0.75f}, {true, 2.0f, 0.75f}};
    for (const Case& c : cases) {
        TilePainter painter(&recorder, {0.2f, 0.4f, 0.6f, 0.1f});
        painter.setUseFade(c.fade);
        painter.setZoom(c.zoom);
        recorder.reset();
        recorder.width = 5.0f;
        painter.paint(tile);

        auto begins = recorder.only("begin");
        ASSERT_EQ(begins.size(), 2u);
        EXPECT_EQ(begins[0].a, float(PrimitivePolygon));
        EXPECT_EQ(begins[1].a, float(PrimitiveLines));
        for (const auto& colour : recorder.only("colour")) {
            EXPECT_FLOAT_EQ(colour.a, 0.2f);
            EXPECT_FLOAT_EQ(colour.b, 0.4f);
            EXPECT_FLOAT_EQ(colour.c, 0.6f);
            EXPECT_FLOAT_EQ(colour.d, c.alpha);
        }
        EXPECT_EQ(recorder.width, 2.0f) << "the outline width is left at 2";
        EXPECT_TRUE(recorder.smooth);

        // (x - 320) * f + 320 and (y - 240) * f * 1.333333 + 240.
        auto zx = [&](float x) { return (x - 320) * c.zoom + 320; };
        auto zy = [&](float y) { return (y - 240) * (c.zoom * 1.333333f) + 240; };
        const float x0 = zx(300), y0 = zy(200), x1 = zx(340), y1 = zy(260);
        const Point2 quad[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
        auto vertices = recorder.only("vertex");
        ASSERT_EQ(vertices.size(), 12u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(vertices[i].a, quad[i].x, 1e-3);
            EXPECT_NEAR(vertices[i].b, quad[i].y, 1e-3);
            EXPECT_EQ(vertices[i].c, 1.0f);
        }
        for (int e = 0; e < 4; ++e) {  // edges 0-1, 1-2, 2-3, 3-0
            EXPECT_NEAR(vertices[4 + 2 * e].a, quad[e].x, 1e-3);
            EXPECT_NEAR(vertices[5 + 2 * e].a, quad[(e + 1) % 4].x, 1e-3);
            EXPECT_NEAR(vertices[5 + 2 * e].b, quad[(e + 1) % 4].y, 1e-3);
        }
    }
}

TEST_F(TilePainting, FadeRunsFromOneToZeroOverTheTileLife) {
    SplitRect node(0, 0, 10, 10, false);
    TilePainter painter(&recorder, {1, 1, 0, 1});
    painter.setUseFade(true);
    struct Case {
        int32_t duration, now;
        float alpha;
    } cases[] = {{1000, 0, 1.0f}, {1000, 500, 0.5f}, {1000, 999, 0.001f}, {1000, 1000, 0.0f}, {0, 0, 0.0f}};
    for (const Case& c : cases) {
        SetUp();
        Tile tile(&node);
        tile.start(c.duration, 0.0f);
        at(c.now);
        recorder.reset();
        painter.paint(tile);
        EXPECT_NEAR(recorder.only("colour").at(0).d, c.alpha, 1e-4) << c.duration << " ms at " << c.now;
    }
}

TEST_F(TilePainting, PanelDrawsLitTilesOnlyAndStartsItsSlideTrackOnFirstDraw) {
    Track slide(400.0f);  // idle it gives 400; once started, 0
    slide.addKey(0.0f, 0);
    slide.addKey(0.0f, 1000);
    TilePainter painter(&recorder, {1, 0, 0, 1});
    crt::srand(1);
    TilePanel panel(painter, {0, 0}, {100, 100}, 2, slide, false);
    panel.setActiveMs(200);
    panel.setShake(0.7f);

    at(100);
    // Before the first draw the slide track is idle: its default (400 ms) is the slide time.
    panel.startOne();
    Tile* lit = nullptr;
    for (Tile& tile : panel.tiles())
        if (tile.isActiveAt(100)) lit = &tile;
    ASSERT_NE(lit, nullptr);
    EXPECT_TRUE(lit->sliding());

    recorder.reset();
    panel.draw();
    EXPECT_EQ(recorder.only("begin").size(), 2u) << "one tile: a fill and an outline";
    EXPECT_EQ(lit->shake(), 0.7f);
    EXPECT_TRUE(slide.isActive());
    EXPECT_EQ(slide.startTime(), 100);

    at(300);  // its 200 ms are over
    recorder.reset();
    panel.draw();
    EXPECT_TRUE(recorder.only("begin").empty());

    // Started, the track reads 0, so newly lit tiles no longer slide.
    panel.startOne();
    int lit300 = 0;
    for (Tile& tile : panel.tiles())
        if (tile.isActiveAt(300)) {
            ++lit300;
            EXPECT_FALSE(tile.sliding());
        }
    EXPECT_EQ(lit300, 1);
}

// ---------------------------------------------------------------- flicker bars

using FlickerBarsTest = SteppedClockTest;

TEST_F(FlickerBarsTest, SpawnLightsABarInsideTheAreaWithTheDrawnColour) {
    const Colour base{0.0f, 0.41569f, 0.0f, 1.0f};
    FlickerBars bars(&recorder, {100, 380}, {540, 390}, base);
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        crt::srand(seed);
        const int slot = bars.nextBar();
        bars.spawnBar();
        FlickerBar& bar = bars.bar(slot);
        const float inset = bar.topLeft().x - 100;
        EXPECT_GE(inset, 0) << seed;
        EXPECT_LE(inset, 55) << seed;
        EXPECT_EQ(inset, std::floor(inset)) << seed;
        EXPECT_EQ(540 - bar.bottomRight().x, inset) << seed;
        EXPECT_GE(bar.topLeft().y, 380) << seed;
        EXPECT_LE(bar.topLeft().y, 390) << seed;
        const float height = bar.bottomRight().y - bar.topLeft().y;
        EXPECT_TRUE(height == 1 || height == 2) << seed;
        EXPECT_TRUE(bar.colour().g == base.g || bar.colour().g == base.g + 0.15f) << seed;
        EXPECT_TRUE(bar.colour().a == 1.0f || bar.colour().a == 0.0f) << seed;
        EXPECT_EQ(bar.colour().r, 0.0f);
    }
}

TEST_F(FlickerBarsTest, ABarShowsForOneHundredMillisecondsFromEachLighting) {
    FlickerBars bars(&recorder, {100, 300}, {540, 310}, {0, 0.5f, 0, 1});
    auto polygonsAt = [&](uint32_t ms) {
        at(ms);
        recorder.reset();
        bars.draw();
        size_t fills = 0;
        for (const RecordedCall& call : recorder.only("begin")) fills += call.a == float(PrimitivePolygon);
        return fills;
    };
    EXPECT_EQ(polygonsAt(0), 0u) << "bars are dark until lit";
    at(1000);
    bars.spawnBar();
    EXPECT_EQ(polygonsAt(1000), 1u);
    EXPECT_EQ(polygonsAt(1099), 1u);
    EXPECT_EQ(polygonsAt(1100), 0u);

    at(2000);
    bars.spawnBar();
    at(2060);
    bars.bar(1).light({0, 0}, {1, 1}, {1, 1, 1, 1});  // relighting bar 1 restarts its 100 ms
    EXPECT_EQ(polygonsAt(2100), 1u);
    EXPECT_EQ(polygonsAt(2159), 1u);
    EXPECT_EQ(polygonsAt(2160), 0u);
}

TEST_F(FlickerBarsTest, TheRingOfFiveHundredWrapsToTheFirstBar) {
    FlickerBars bars(&recorder, {100, 380}, {540, 390}, {0, 0.5f, 0, 1});
    for (int i = 0; i < FlickerBars::BarCount; ++i) bars.spawnBar();
    EXPECT_EQ(bars.nextBar(), 0);
    at(500);
    crt::srand(1);
    bars.spawnBar();  // the 501st firing
    EXPECT_EQ(bars.nextBar(), 1);
    EXPECT_TRUE(bars.bar(0).isLit());
    EXPECT_FALSE(bars.bar(1).isLit());

    // It lands where a fresh group's first firing with the same draws lands.
    FlickerBars fresh(&recorder, {100, 380}, {540, 390}, {0, 0.5f, 0, 1});
    crt::srand(1);
    fresh.spawnBar();
    EXPECT_EQ(bars.bar(0).topLeft().x, fresh.bar(0).topLeft().x);
    EXPECT_EQ(bars.bar(0).topLeft().y, fresh.bar(0).topLeft().y);
    EXPECT_EQ(bars.bar(0).bottomRight().y, fresh.bar(0).bottomRight().y);
}

TEST_F(FlickerBarsTest, ZoomScalesAboutTheCentreAndDrawingRestoresState) {
    // A zero-height area at the centre line keeps every bar's top at y = 240.
    FlickerBars bars(&recorder, {100, 240}, {540, 240}, {0, 0.5f, 0, 1});
    bars.spawnBar();
    const FlickerBar& bar = bars.bar(0);
    ASSERT_EQ(bar.topLeft().y, 240);
    bars.setZoom(2.0f);
    recorder.smooth = false;
    recorder.width = 3.0f;
    recorder.reset();
    bars.draw();
    // The frame first, in whatever colour is current (no colour is set before its corners), then
    // the fill over the same corners.
    auto begins = recorder.only("begin");
    ASSERT_EQ(begins.size(), 2u);
    EXPECT_EQ(begins[0].a, float(PrimitiveLineLoop));
    EXPECT_EQ(begins[1].a, float(PrimitivePolygon));
    for (const RecordedCall& call : recorder.calls) {
        if (call.op == "vertex") break;
        EXPECT_NE(call.op, "colour");
    }
    auto vertices = recorder.only("vertex");
    ASSERT_EQ(vertices.size(), 8u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(vertices[i].a, vertices[4 + i].a) << i;
        EXPECT_EQ(vertices[i].b, vertices[4 + i].b) << i;
    }
    EXPECT_FLOAT_EQ(vertices[4].a, (bar.topLeft().x - 320) * 2 + 320);
    EXPECT_FLOAT_EQ(vertices[4].b, 240.0f);
    EXPECT_FLOAT_EQ(vertices[6].a, (bar.bottomRight().x - 320) * 2 + 320);
    EXPECT_EQ(vertices[4].c, 1.0f);
    EXPECT_FALSE(recorder.smooth);
    EXPECT_EQ(recorder.width, 3.0f);
    auto widths = recorder.only("setLineWidth");
    ASSERT_FALSE(widths.empty());
    EXPECT_EQ(widths.front().a, 1.0f);
}

// ---------------------------------------------------------------- allocation-free frames


TEST_F(SteppedClockTest, DrawingWallsAndBarsAllocatesNothing) {
    NullRenderer null;
    Track slide(300.0f);  // every tile slides
    TilePainter painter(&null, {0, 0, 1, 1});
    crt::srand(111);
    TilePanel wall(painter, {100, 80}, {540, 360}, 9, slide, false);
    wall.setActiveMs(1 << 30);
    wall.setShake(2.0f);
    FlickerBars bars(&null, {100, 380}, {540, 390}, {0, 0.5f, 0, 1});
    for (int i = 0; i < 300; ++i) wall.startOne();
    wall.draw();  // starts the slide track

    allocationCount = 0;
    countAllocations = true;
    for (uint32_t ms = 10; ms < 1000; ms += 10) {
        at(ms);
        bars.spawnBar();
        wall.draw();
        bars.draw();
    }
    countAllocations = false;
    EXPECT_EQ(allocationCount.load(), 0);
}
}  // namespace
