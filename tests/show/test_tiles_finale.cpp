// The tiles-and-ants part and the ant finale played on a stepped clock in a real GL window: the
// pictures at chosen moments, the repeatable seeding, the music stop, and allocation-free frames.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "render/NullRenderer.h"
#include "platform/Random.h"
#include "platform/TickSource.h"
#include "render/DrawHelpers.h"
#include "render/GLRenderer.h"
#include "render/TilePanel.h"
#include "resources/AudioPlayer.h"
#include "show/FinalePart.h"
#include "show/TilesPart.h"
#include "support/ModelRandom.h"
#include "support/ShowDataTest.h"
#include "time/Clock.h"
#include "time/Track.h"

#include "support/AllocationCounter.h"

namespace {

struct ScreenRect {
    int x0, y0, x1, y1;
};

// The whole 640 x 480 back buffer, read once per check.
struct Frame {
    std::vector<testgl::Rgba> pixels;
    testgl::Rgba at(int x, int y) const { return pixels[size_t(479 - y) * 640 + size_t(x)]; }
    // How many pixels of the rectangle [x0, x1) x [y0, y1) pass the test.
    template <class Test>
    int count(ScreenRect r, Test test) const {
        return count(r.x0, r.y0, r.x1, r.y1, test);
    }
    template <class Test>
    int count(int x0, int y0, int x1, int y1, Test test) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += test(at(x, y));
        return n;
    }
};

Frame grab() {
    Frame frame;
    frame.pixels.resize(640 * 480);
    glFinish();
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
    return frame;
}

bool white(const testgl::Rgba& p) { return p.r > 250 && p.g > 250 && p.b > 250; }
bool black(const testgl::Rgba& p) { return p.r < 5 && p.g < 5 && p.b < 5; }
bool inky(const testgl::Rgba& p) { return p.r < 90 && p.g < 90 && p.b < 90; }                // ants
bool yellow(const testgl::Rgba& p) { return p.r > 230 && p.g > 230 && p.b < 150; }            // walls A, B
bool blue(const testgl::Rgba& p) { return p.r < 140 && p.g > 140 && p.g < 190 && p.b > 190; }  // walls C, D, E
// The strip and the bars (whose green may be lifted by 0.15).
bool darkGreen(const testgl::Rgba& p) { return p.r < 80 && p.g > 80 && p.g < 170 && p.b < 80; }

// Where the painters put a virtual rectangle at a zoom: about the centre, vertical distances
// stretched by a further third.
ScreenRect onScreen(float x0, float y0, float x1, float y1, float zoom = 1.0f) {
    Point2 a{x0, y0}, b{x1, y1};
    zoomAboutCentre(a, zoom);
    zoomAboutCentre(b, zoom);
    return {int(a.x), int(a.y), int(b.x), int(b.y)};
}


class AntPartsTest : public testgl::ShowDataTest {
protected:
    void SetUp() override {
        ShowDataTest::SetUp();
        // Start-up happens with the clock at 0, as in the show.
        Clock::instance().restart();
        Clock::instance().update();
    }

    void start(Part& part) {
        part.initialise();
        part.activate();
        now = 0;
        part.renderFrame();
        renderer.flush();
    }
    // Plays frames of at most `stepMs` until the part's clock reads `partMs`. 20 ms is finer than
    // most cue spacings, so the cues fire on their own frames.
    void runTo(Part& part, int32_t partMs, int32_t stepMs = 20) {
        while (now < partMs) {
            const int32_t step = partMs - now < stepMs ? partMs - now : stepMs;
            ticks.advance(static_cast<uint32_t>(step));
            now += step;
            part.renderFrame();
            renderer.flush();
        }
    }

    GLRenderer renderer{640, 480};
    int32_t now = 0;
};

// ---------------------------------------------------------------- tiles and ants

TEST_F(AntPartsTest, TilesPartCutsAndPlacesItsAntsTheSameOnEveryBuild) {
    TilesPart first(&renderer);
    first.initialise();
    TilesPart second(&renderer);
    second.initialise();

    const size_t tileCounts[6] = {12, 8, 16, 64, 330, 4};
    for (int w = 0; w < 6; ++w) {
        EXPECT_EQ(first.wall(w).tiles().size(), tileCounts[w]) << "wall " << w;
        ASSERT_EQ(first.wall(w).tiles().size(), second.wall(w).tiles().size());
        for (size_t i = 0; i < first.wall(w).tiles().size(); ++i) {
            const SplitRect& a = first.wall(w).tiles()[i].node();
            const SplitRect& b = second.wall(w).tiles()[i].node();
            EXPECT_TRUE(a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1) << "wall " << w << " tile " << i;
        }
    }
    ASSERT_EQ(first.firstAnts().size(), 5u);
    ASSERT_EQ(first.moreAnts().size(), 92u);
    // The first ants follow srand(123) and the cutting of the green strip.
    // (Checked against a separate model of the generator and the draw order.)
    const Point2 pinned[5] = {{29, 488}, {26, 488}, {223, 485}, {341, 486}, {284, 487}};
    for (int k = 0; k < 5; ++k) {
        const Point2 p = first.firstAnts()[k].position();
        EXPECT_EQ(p.x, pinned[k].x) << k;
        EXPECT_EQ(p.y, pinned[k].y) << k;
        EXPECT_EQ(p.x, second.firstAnts()[k].position().x);
        EXPECT_EQ(p.y, second.firstAnts()[k].position().y);
    }
    int top = 0, bottom = 0, left = 0;
    for (const SpriteWanderer& ant : first.moreAnts()) {
        const Point2 p = ant.position();
        if (p.y >= -20 && p.y < -10 && p.x >= 0 && p.x < 640) ++top;
        else if (p.y >= 485 && p.y < 490 && p.x >= 0 && p.x < 640) ++bottom;
        else if (p.x >= -40 && p.x < -15 && p.y >= 5 && p.y < 480) ++left;
    }
    EXPECT_EQ(top + bottom + left, 92) << "every later ant starts beyond the top, bottom or left edge";
    EXPECT_GT(top, 15);
    EXPECT_GT(bottom, 15);
    EXPECT_GT(left, 15);
}

// Each wall of the part is cut as a panel built alone right after seeding with the wall's seed, so
// neither a changed seed nor a draw slipped in between walls goes unseen (walls B and C have the
// same tile counts whatever the seed). Activation reseeds with 666.
TEST_F(AntPartsTest, TilesPartCutsEachWallFromItsOwnSeedAndReseedsOnActivation) {
    TilesPart part(&renderer);
    part.initialise();
    struct Wall {
        uint32_t seed;
        Point2 from, to;
        int cuts;
    };
    const Wall walls[6] = {{123, {300, 200}, {340, 240}, 4}, {456, {285, 185}, {355, 255}, 3},
                           {789, {100, 80}, {540, 360}, 4},  {9, {100, 80}, {540, 360}, 6},
                           {111, {100, 80}, {540, 360}, 9},  {123, {100, 370}, {540, 400}, 2}};
    TilePainter painter(&renderer, {0, 0, 0, 1});
    Track slide(0.0f);
    for (int w = 0; w < 6; ++w) {
        crt::srand(walls[w].seed);
        TilePanel alone(painter, walls[w].from, walls[w].to, walls[w].cuts, slide, false);
        ASSERT_EQ(part.wall(w).tiles().size(), alone.tiles().size()) << "wall " << w;
        for (size_t i = 0; i < alone.tiles().size(); ++i) {
            const SplitRect& a = part.wall(w).tiles()[i].node();
            const SplitRect& b = alone.tiles()[i].node();
            EXPECT_TRUE(a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1) << "wall " << w << " tile " << i;
        }
    }

    crt::srand(1);
    part.activate();
    ModelRandom model(666);
    EXPECT_EQ(crt::rand(), model.next()) << "activation seeds the generator with 666";
    EXPECT_EQ(crt::rand(), model.next());
}

TEST_F(AntPartsTest, TilesPartShowsItsWallsBarsAndAntsOnCue) {
    TilesPart part(&renderer);
    start(part);
    const ScreenRect centre = onScreen(285, 185, 355, 255);
    const ScreenRect blueWalls = onScreen(100, 80, 540, 360);
    const ScreenRect strip = onScreen(100, 370, 540, 400);

    runTo(part, 700);  // wall A has lit tiles since 11 ms
    Frame f = grab();
    EXPECT_GT(f.count(centre, yellow), 50);
    EXPECT_EQ(f.count(0, 0, 640, 480, blue), 0);

    runTo(part, 9000);  // wall C (blue) from 8478 ms, sliding in over 200 ms
    f = grab();
    EXPECT_GT(f.count(blueWalls, blue), 500);
    EXPECT_EQ(f.count(onScreen(301, 201, 339, 239), blue), 0) << "wall C's tiles over the centre are blocked";

    runTo(part, 23000);  // the green strip from 22293 ms
    f = grab();
    EXPECT_GT(f.count(strip, darkGreen), 500);
    EXPECT_EQ(f.count(0, 0, 640, strip.y0 - 2, darkGreen), 0);

    // The strip has gone dark again; no bar is drawn before 55000 ms (the first is lit at 55370).
    for (int32_t t = 40000; t < 55370; t += 1000) {
        runTo(part, t);
        EXPECT_EQ(grab().count(strip, darkGreen), 0) << t << " ms";
    }
    runTo(part, 55380);
    f = grab();
    const ScreenRect barArea = onScreen(100, 379, 540, 392);
    EXPECT_GT(f.count(barArea, darkGreen), 200) << "a bar lit at 55370 ms";
    EXPECT_EQ(f.count(0, 0, 640, barArea.y0, darkGreen), 0);

    runTo(part, 60990);
    EXPECT_EQ(part.bluePainter().zoom(), 1.0f);
    EXPECT_EQ(part.bars().zoom(), 1.0f);

    // No ant before 80000 ms; then the five first ants crawl up from below the bottom edge.
    runTo(part, 79990);
    EXPECT_EQ(grab().count(0, 410, 640, 480, inky), 0);
    runTo(part, 95000);
    EXPECT_GT(grab().count(0, 0, 640, 480, inky), 4) << "small ants: 6 units across";

    // From 99000 ms wall E gets one extra start-or-stop per tick.
    auto startedBetween = [&](int32_t from, int32_t to) {
        int n = 0;
        for (Tile& tile : part.wall(4).tiles()) n += tile.startMs() >= from && tile.startMs() < to;
        return n;
    };
    runTo(part, 99000);
    const int before = startedBetween(98000, 99000);
    runTo(part, 100000);
    EXPECT_GT(startedBetween(99000, 100000), before + 40) << before << " started in the second before";

    runTo(part, 119459, 50);
    EXPECT_NEAR(part.bluePainter().zoom(), 0.3f + 0.7f * (120000 - 119459) / 59000.0f, 1e-3);
    EXPECT_NEAR(part.bars().zoom(), part.bluePainter().zoom(), 1e-6);
}

// ---------------------------------------------------------------- finale

TEST_F(AntPartsTest, FinaleShowsGrowingAntsThenWhiteThenBlack) {
    FinalePart part(&renderer);
    part.initialise();
    ASSERT_EQ(part.ants().size(), 6000u);
    EXPECT_EQ(part.headStartMs(), 11000);
    // After the pre-run the crowd has spread beyond its spawn rectangle.
    int outside = 0;
    for (const SpriteWanderer& ant : part.ants()) {
        const Point2 p = ant.position();
        outside += p.x < 50 || p.x > 590 || p.y < 50 || p.y > 430;
    }
    EXPECT_GT(outside, 100);

    part.activate();
    now = 0;
    part.renderFrame();
    renderer.flush();
    Frame f = grab();
    const int early = f.count(0, 0, 640, 480, inky);
    EXPECT_GT(early, 20000) << "six thousand ants on white";
    EXPECT_GT(f.count(0, 0, 640, 480, white), 50000);

    runTo(part, 7289, 300);
    f = grab();
    EXPECT_GT(f.count(0, 0, 640, 480, inky), early) << "the ants have grown";
    runTo(part, 7290);
    EXPECT_EQ(grab().count(0, 0, 640, 480, white), 640 * 480);
    runTo(part, 9472, 500);
    EXPECT_EQ(grab().count(0, 0, 640, 480, white), 640 * 480);
    runTo(part, 9473);
    EXPECT_EQ(grab().count(0, 0, 640, 480, black), 640 * 480);
    runTo(part, 12000, 500);
    EXPECT_EQ(grab().count(0, 0, 640, 480, black), 640 * 480);
}

// The crowd after its build and 110-step pre-run, against a model of the generator and the ants'
// rules: a few ants' places, headings and next turn times, and the next number drawn.
TEST_F(AntPartsTest, FinaleCrowdAfterItsPreRunFollowsTheGeneratorAndTheAntRules) {
    struct Ant {
        float x, y, dx, dy, phase;
        int32_t nextTurn = 0;
    };
    constexpr uint32_t seed = 4711;
    ModelRandom model(seed);
    std::vector<Ant> ants(6000);
    for (Ant& a : ants) {
        a.x = static_cast<float>(model.next() % 540 + 50);
        a.y = static_cast<float>(model.next() % 380 + 50);
        float u = model.small(), v = model.small();
        const float length = std::sqrt(u * u + v * v);
        if (length != 0) u /= length, v /= length;
        a.dx = v, a.dy = u;
        for (int held = 1; held <= 5; ++held) a.phase = static_cast<float>(model.next() % held);
    }
    // turnSpread 0.6 (a float, a hair above 0.6) leaves a span of 169 ms; wander 0.5 a reach of 3.75.
    const int32_t span = static_cast<int32_t>((1.0 - static_cast<double>(0.6f)) * 400 + 10);
    ASSERT_EQ(span, 169);
    for (int32_t t = 0, prev = 0; t < 11000; prev = t, t += 100) {
        const float ticks = static_cast<float>(t - prev) * 0.001f * 71;
        for (Ant& a : ants) {
            if (t >= a.nextTurn) {
                float nx = a.dx + model.small() / 3.75f;
                float ny = a.dy + model.small() / 3.75f;
                const float length = std::sqrt(nx * nx + ny * ny);
                if (length != 0) nx /= length, ny /= length;
                a.dx = nx, a.dy = ny;
                a.nextTurn = t + model.next() % span;
            }
            a.x += ticks * a.dx * 0.15f * 0.5f;
            a.y += ticks * a.dy * 0.15f * 0.5f;
            a.phase += ticks * 1.0f * 0.4f;
        }
    }

    crt::srand(seed);
    FinalePart part(&renderer);
    part.initialise();
    const int next = crt::rand();
    ASSERT_EQ(part.ants().size(), 6000u);
    for (size_t i : {0u, 1u, 2u, 777u, 3000u, 5999u}) {
        const SpriteWanderer& ant = part.ants()[i];
        const Ant& a = ants[i];
        EXPECT_EQ(ant.nextTurnMs(), a.nextTurn) << "ant " << i;
        EXPECT_NEAR(ant.position().x, a.x, 0.01f) << "ant " << i;
        EXPECT_NEAR(ant.position().y, a.y, 0.01f) << "ant " << i;
        EXPECT_NEAR(ant.direction().x, a.dx, 1e-4f) << "ant " << i;
        EXPECT_NEAR(ant.direction().y, a.dy, 1e-4f) << "ant " << i;
        EXPECT_NEAR(ant.framePhase(), a.phase, 0.01f) << "ant " << i;
    }
    EXPECT_EQ(next, model.next()) << "the next number after the build";
}

TEST_F(AntPartsTest, FinaleStopsTheMusicWhenLeftAndAgainFindsItStopped) {
    AudioPlayer& audio = AudioPlayer::instance();
    FinalePart part(&renderer);
    part.initialise();
    part.activate();
    audio.play("rulo_p.mp3");
    ASSERT_TRUE(audio.isPlaying("rulo_p.mp3"));
    part.renderFrame();
    renderer.flush();
    part.deactivate();
    EXPECT_FALSE(audio.isPlaying("rulo_p.mp3"));
    EXPECT_NO_THROW(part.release()) << "the release finds the music no longer playing";
    EXPECT_FALSE(audio.isPlaying("rulo_p.mp3"));
}

TEST_F(AntPartsTest, AntFramesAllocateNothing) {
    NullRenderer null;
    FinalePart finale(&null);
    start(finale);
    runTo(finale, 100);
    allocationCount = 0;
    countAllocations = true;
    runTo(finale, 3000, 20);
    countAllocations = false;
    EXPECT_EQ(allocationCount.load(), 0) << "finale";

    // Between 80 and 95 s: bars, the non-sliding blue wall E, the first ants.
    TilesPart tiles(&null);
    start(tiles);
    runTo(tiles, 80000, 40);
    allocationCount = 0;
    countAllocations = true;
    runTo(tiles, 84000, 20);
    countAllocations = false;
    EXPECT_EQ(allocationCount.load(), 0) << "tiles and ants";
}

}  // namespace
