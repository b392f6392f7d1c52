// Wandering agents and winged swarms on a stepped clock: paths, trembling, beat swing, ant turns,
// movement, culling and frame choice, swarm start and redirect, wing rotation and projection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Random.h"
#include "platform/TickSource.h"
#include "render/DrawHelpers.h"
#include "base/Image.h"
#include "show/SpriteWanderer.h"
#include "show/Walker.h"
#include "show/WingedSwarm.h"
#include "support/RecordingRenderer.h"
#include "time/Clock.h"

namespace {

constexpr float Pi = 3.14159265358979f;

// The next `n` numbers the shared generator gives after srand(seed).
std::vector<int> drawsAfter(uint32_t seed, int n) {
    crt::srand(seed);
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(crt::rand());
    crt::srand(seed);
    return out;
}

// Whether the generator's next number is `expected`, i.e. exactly the numbers accounted for were drawn.
::testing::AssertionResult nextDrawIs(int expected) {
    const int got = crt::rand();
    if (got == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "next draw " << got << ", expected " << expected;
}

float smallFrom(int r) { return static_cast<float>((r % 1001 - 500) * 0.001); }

// A part clock driven by hand; every test starts at part time 0 with a quiet tremble clock.
class AgentClockTest : public ::testing::Test {
protected:
    platform::SteppedTickSource ticks;

    void SetUp() override {
        platform::setTickSource(&ticks);
        ticks.set(1000);
        Clock::instance().restart();
        Clock::instance().update();
        Walker::setTrembleClock(0);
        crt::srand(1);
    }
    void TearDown() override {
        platform::setTickSource(nullptr);
        Walker::setTrembleClock(0);
    }
    // Moves the part clock to `ms` since the restart and samples it.
    void at(int32_t ms) {
        ticks.set(static_cast<uint32_t>(1000 + ms));
        Clock::instance().update();
    }
    // Keeps trembles away for the length of a test that checks an undisturbed path.
    static void noTremble() { Walker::setTrembleClock(INT32_MIN / 2); }
};

// Records the hooks the walker's draw calls.
class ProbeWalker : public Walker {
public:
    struct Call {
        const char* hook;
        float a, b, heading;
    };
    std::vector<Call> calls;
    void drawBody(Renderer*, float beatA, float beatB, float heading) override {
        calls.push_back({"body", beatA, beatB, heading});
    }
    void drawExtra(Renderer*, float heading) override { calls.push_back({"extra", 0, 0, heading}); }
};

}  // namespace

// ---- free helpers ----

TEST(AgentHelpers, JitterSpansAndDraws) {
    const auto seq = drawsAfter(77, 4);
    EXPECT_EQ(jitter(10.0f), static_cast<float>(seq[0] % 11 - 5));
    EXPECT_EQ(jitter(20.7f), static_cast<float>(seq[1] % 21 - 10));
    // Spans of one or less, negatives included, give 0 and leave the generator alone.
    for (float span : {1.0f, 0.5f, 0.0f, -30.0f, std::nanf("")}) EXPECT_EQ(jitter(span), 0.0f) << span;
    EXPECT_TRUE(nextDrawIs(seq[2]));

    crt::srand(5);
    for (int i = 0; i < 2000; ++i) {
        const float j = jitter(10.0f);
        ASSERT_GE(j, -5.0f);
        ASSERT_LE(j, 5.0f);
        ASSERT_EQ(j, std::trunc(j));
    }
}

TEST(AgentHelpers, SmallRandomIsThousandthsAroundZero) {
    const auto seq = drawsAfter(3, 2);
    EXPECT_FLOAT_EQ(smallRandom(), (seq[0] % 1001 - 500) / 1000.0f);
    EXPECT_FLOAT_EQ(smallRandom(), (seq[1] % 1001 - 500) / 1000.0f);
    float lo = 1, hi = -1;
    for (int i = 0; i < 20000; ++i) {
        const float r = smallRandom();
        lo = std::min(lo, r);
        hi = std::max(hi, r);
    }
    EXPECT_FLOAT_EQ(lo, -0.5f);
    EXPECT_FLOAT_EQ(hi, 0.5f);
}

// ---- Walker ----

TEST_F(AgentClockTest, WalkerConstructionDrawsOnlyTheBeatPhase) {
    const auto seq = drawsAfter(11, 2);
    Walker w;
    EXPECT_EQ(w.beatPhase(), static_cast<float>(seq[0] % 10000));
    EXPECT_FLOAT_EQ(w.beatRate(), 0.1f);
    EXPECT_FLOAT_EQ(w.speed(), 1.0f);
    EXPECT_TRUE(nextDrawIs(seq[1]));
}

TEST_F(AgentClockTest, PathDisplacesInnerPointsOnlyWhereTheSpanExceedsOneAndAQuarter) {
    struct Case {
        const char* name;
        Point2 from, to;
        bool jitterX, jitterY;
    };
    const Case cases[] = {
        {"left and up", {300, 300}, {100, 100}, false, false},
        {"left and down", {300, 100}, {100, 300}, false, true},
        {"right and down", {100, 100}, {300, 300}, true, true},
        {"right by 1.25", {100, 100}, {101.25f, 100}, false, false},
        {"right by 1.5", {100, 100}, {101.5f, 100}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walker w;
        w.setPosition(c.from);
        const auto seq = drawsAfter(2024, 5);
        w.setTarget(c.to);
        const float dx = c.to.x - c.from.x, dy = c.to.y - c.from.y;
        // Jitters come x then y, first inner point then second.
        int next = 0;
        auto jit = [&](bool on, float span) {
            if (!on) return 0.0f;
            const int m = static_cast<int>(span);
            return static_cast<float>(seq[next++] % (m + 1) - m / 2);
        };
        const float j1x = jit(c.jitterX, dx * 0.8f), j1y = jit(c.jitterY, dy * 0.8f);
        const float j2x = jit(c.jitterX, dx * 0.8f), j2y = jit(c.jitterY, dy * 0.8f);
        EXPECT_FLOAT_EQ(w.controlPoint(1).x, c.from.x + dx * 0.2f + j1x);
        EXPECT_FLOAT_EQ(w.controlPoint(1).y, c.from.y + dy * 0.2f + j1y);
        EXPECT_FLOAT_EQ(w.controlPoint(2).x, c.from.x + dx * 0.8f + j2x);
        EXPECT_FLOAT_EQ(w.controlPoint(2).y, c.from.y + dy * 0.8f + j2y);
        EXPECT_EQ(w.controlPoint(0).x, c.from.x);
        EXPECT_EQ(w.controlPoint(3).y, c.to.y);
        EXPECT_TRUE(nextDrawIs(seq[next]));
    }
}

TEST_F(AgentClockTest, WalkerCoversThreeHundredthsOfAUnitPerMsTimesSpeed) {
    for (float speed : {1.0f, 2.0f, 0.5f}) {
        Walker w;
        w.setPosition({400, 300});
        w.setTarget({100, 300});
        w.setSpeed(speed);
        EXPECT_FLOAT_EQ(w.progressPerMs(), speed * 0.03f / 300.0f) << speed;
    }
}

TEST_F(AgentClockTest, StraightWalkArrivesAtTheTargetOnTimeAndThenStandsStill) {
    noTremble();
    Walker w;
    w.setPosition({400, 400});
    w.setTarget({100, 100});  // left and up: a straight path, no jitter
    const float length = std::sqrt(2.0f) * 300.0f;
    const int32_t walkMs = static_cast<int32_t>(length / 0.03f);  // about 14142 ms

    at(walkMs / 2);
    w.update();
    EXPECT_NEAR(w.position().x, 250.0f, 0.5f);  // a symmetric cubic passes the midpoint halfway
    EXPECT_NEAR(w.position().y, 250.0f, 0.5f);
    EXPECT_NEAR(w.heading(), -3.0f * Pi / 4.0f, 1e-4f);

    at(walkMs - 100);
    w.update();
    EXPECT_LT(w.progress(), 1.0f);
    EXPECT_FALSE(w.arrived());

    at(walkMs + 100);
    w.update();
    EXPECT_TRUE(w.arrived());
    EXPECT_EQ(w.position().x, 100.0f);
    EXPECT_EQ(w.position().y, 100.0f);

    // Arrived: no more movement, no turning, no random numbers.
    const float heading = w.heading();
    const auto seq = drawsAfter(9, 1);
    for (int ms = walkMs + 200; ms < walkMs + 2000; ms += 100) {
        at(ms);
        w.update();
    }
    EXPECT_EQ(w.position().x, 100.0f);
    EXPECT_EQ(w.heading(), heading);
    EXPECT_TRUE(nextDrawIs(seq[0]));
}

TEST_F(AgentClockTest, TrembleTakesTheSharedClockAndMovesOnlyTheWalkerThatCrossedIt) {
    Walker a, b;
    for (Walker* w : {&a, &b}) {
        w->setPosition({200, 200});
        w->setTarget({200, 200});  // standing walkers: their position is p0
    }
    at(5);
    a.update();  // shared clock 5
    b.update();  // 10: reaching the interval is not crossing it
    EXPECT_EQ(Walker::trembleClock(), 10);
    EXPECT_EQ(b.controlPoint(0).x, 200.0f);
    EXPECT_EQ(b.controlPoint(1).x, 200.0f);

    at(10);
    const auto seq = drawsAfter(31, 10);
    a.update();  // 15 > 10: a trembles, b does not
    EXPECT_EQ(Walker::trembleClock(), 0);
    const float p0x = 200.0f + (seq[0] % 11 - 5), p0y = 200.0f + (seq[1] % 11 - 5);
    EXPECT_EQ(a.controlPoint(0).x, p0x);
    EXPECT_EQ(a.controlPoint(0).y, p0y);
    EXPECT_EQ(a.controlPoint(1).x, 200.0f + (seq[2] % 21 - 10));
    EXPECT_EQ(a.controlPoint(1).y, 200.0f + (seq[3] % 21 - 10));
    EXPECT_EQ(a.controlPoint(2).x, 200.0f + (seq[4] % 21 - 10));
    EXPECT_EQ(a.controlPoint(2).y, 200.0f + (seq[5] % 21 - 10));
    EXPECT_EQ(a.controlPoint(3).x, 200.0f);  // the end never trembles
    EXPECT_EQ(a.controlPoint(3).y, 200.0f);
    EXPECT_EQ(b.controlPoint(0).x, 200.0f);
    EXPECT_EQ(b.controlPoint(1).y, 200.0f);

    // A walker going nowhere never progresses but follows its trembling start.
    EXPECT_EQ(a.progressPerMs(), 0.0f);
    at(15);
    a.update();
    EXPECT_EQ(a.progress(), 0.0f);
    EXPECT_EQ(a.position().x, p0x);
    EXPECT_EQ(a.position().y, p0y);
}

TEST_F(AgentClockTest, BeatSwingsBetweenZeroAndHundredFortyDegreesOppositeForTheSecondAngle) {
    noTremble();
    Walker w;
    w.setPosition({100, 100});
    w.setTarget({100, 100});
    w.setBeat(0.5f);
    const float phase0 = w.beatPhase();
    at(40);
    w.update();
    const float phase = phase0 + 0.5f * 40.0f;
    const float expected = (std::cos(phase * 0.025f) + 1.0f) / 2.0f * 140.0f * Pi / 180.0f;
    EXPECT_NEAR(w.beatA(), expected, 1e-5f);
    EXPECT_EQ(w.beatB(), -w.beatA());
    EXPECT_FLOAT_EQ(w.beatPhase(), phase);

    float lo = 10, hi = -10;
    for (int ms = 60; ms < 60000; ms += 20) {
        at(ms);
        w.update();
        lo = std::min(lo, w.beatA());
        hi = std::max(hi, w.beatA());
        ASSERT_EQ(w.beatB(), -w.beatA());
    }
    EXPECT_NEAR(lo, 0.0f, 0.02f);
    EXPECT_NEAR(hi, 140.0f * Pi / 180.0f, 0.02f);
}

TEST_F(AgentClockTest, BeatRateDriftsOnAboutOneFrameInTenByTheDrawnAmount) {
    // Find seeds for each branch of the drift by the generator alone: after srand(seed) the walker
    // built in this test draws its phase first, then the drift test of its first update.
    int drifted = 0;
    for (uint32_t seed = 1; seed < 400; ++seed) {
        const auto seq = drawsAfter(seed, 5);
        noTremble();
        Walker w;
        w.setPosition({50, 50});
        w.setTarget({50, 50});
        at(static_cast<int32_t>(seed) * 10);
        w.update();
        if (seq[1] % 10 != 0) {
            ASSERT_FLOAT_EQ(w.beatRate(), 0.1f) << seed;
            ASSERT_TRUE(nextDrawIs(seq[2])) << seed;
        } else {
            ++drifted;
            const float amount = (seq[3] % 1000) * 0.00001f;
            const float expected = (seq[2] % 2 != 0) ? 0.1f + amount : 0.1f - amount;
            ASSERT_FLOAT_EQ(w.beatRate(), expected) << seed;
            ASSERT_TRUE(nextDrawIs(seq[4])) << seed;
        }
    }
    EXPECT_GT(drifted, 10);
    EXPECT_LT(drifted, 80);
}

TEST_F(AgentClockTest, WalkerDrawCallsBodyThenExtraWithItsAnglesThroughStep) {
    noTremble();
    ProbeWalker w;
    w.setPosition({300, 100});
    w.setTarget({100, 300});
    RecordingRenderer r;
    at(100);
    Agent& agent = w;
    agent.step(&r);
    ASSERT_EQ(w.calls.size(), 2u);
    EXPECT_STREQ(w.calls[0].hook, "body");
    EXPECT_EQ(w.calls[0].a, w.beatA());
    EXPECT_EQ(w.calls[0].b, w.beatB());
    EXPECT_EQ(w.calls[0].heading, w.heading());
    EXPECT_STREQ(w.calls[1].hook, "extra");
    EXPECT_EQ(w.calls[1].heading, w.heading());
    EXPECT_GT(w.progress(), 0.0f);  // step updated first

    // Without a renderer the walker still moves but nothing is drawn.
    const float t = w.progress();
    at(200);
    agent.step(nullptr);
    EXPECT_EQ(w.calls.size(), 2u);
    EXPECT_GT(w.progress(), t);
}

// ---- SpriteWanderer ----

TEST_F(AgentClockTest, WandererSpawnsInItsRectangleWithASwappedUnitDirection) {
    const auto seq = drawsAfter(123, 5);
    SpriteWanderer ant({0, 485}, {640, 490});
    EXPECT_EQ(ant.position().x, static_cast<float>(seq[0] % 640));
    EXPECT_EQ(ant.position().y, static_cast<float>(seq[1] % 5 + 485));
    const float u = smallFrom(seq[2]), v = smallFrom(seq[3]);
    const float len = std::sqrt(u * u + v * v);
    EXPECT_FLOAT_EQ(ant.direction().x, v / len);
    EXPECT_FLOAT_EQ(ant.direction().y, u / len);
    EXPECT_EQ(ant.nextTurnMs(), 0);
    EXPECT_TRUE(nextDrawIs(seq[4]));

    // Negative corners, as for the ants entering from the left edge.
    crt::srand(8);
    for (int i = 0; i < 500; ++i) {
        SpriteWanderer left({-40, 5}, {-15, 480});
        ASSERT_GE(left.position().x, -40.0f);
        ASSERT_LT(left.position().x, -15.0f);
        ASSERT_GE(left.position().y, 5.0f);
        ASSERT_LT(left.position().y, 480.0f);
        ASSERT_NEAR(std::hypot(left.direction().x, left.direction().y), 1.0f, 1e-5f);
    }
}

TEST_F(AgentClockTest, WandererInAThinRectangleSitsOnItsEdgeInsteadOfDividingByZero) {
    const auto seq = drawsAfter(4, 4);
    SpriteWanderer ant({100, 200}, {100.5f, 300});
    EXPECT_EQ(ant.position().x, 100.0f);
    EXPECT_EQ(ant.position().y, static_cast<float>(seq[0] % 100 + 200));
    EXPECT_TRUE(nextDrawIs(seq[3]));  // y, then the two direction draws
}

TEST_F(AgentClockTest, AddingFramesRestartsAtARandomFrameOfThoseHeld) {
    SpriteWanderer ant({0, 0}, {10, 10});
    Image frames[5] = {{nullptr, 1, 1, false}, {nullptr, 1, 1, false}, {nullptr, 1, 1, false},
                       {nullptr, 1, 1, false}, {nullptr, 1, 1, false}};
    const auto seq = drawsAfter(66, 5);
    for (int i = 0; i < 5; ++i) {
        ant.addFrame(&frames[i]);
        EXPECT_EQ(ant.framePhase(), static_cast<float>(seq[i] % (i + 1)));
    }
}

TEST_F(AgentClockTest, WandererTurnsByBoundedRandomAmountsAtRandomMoments) {
    SpriteWanderer ant({100, 100}, {200, 200});
    ant.setWander(0.2f);
    ant.setTurnSpread(0.6f);
    ant.setManualClock(true);
    ant.setManualTime(500.0f, 0.0f);
    const Point2 before = ant.direction();

    const auto seq = drawsAfter(99, 4);
    ant.update();
    // Each component bends by at most 0.5 / ((1 - 0.2) * 7.5) before renormalising.
    float nx = before.x + smallFrom(seq[0]) / ((1.0f - 0.2f) * 7.5f);
    float ny = before.y + smallFrom(seq[1]) / ((1.0f - 0.2f) * 7.5f);
    const float len = std::sqrt(nx * nx + ny * ny);
    EXPECT_FLOAT_EQ(ant.direction().x, nx / len);
    EXPECT_FLOAT_EQ(ant.direction().y, ny / len);
    // Spread 0.6 leaves trunc(0.4 * 400 + 10) = 169 in single precision: the next turn within 0-168 ms.
    EXPECT_EQ(ant.nextTurnMs(), 500 + seq[2] % 169);
    EXPECT_TRUE(nextDrawIs(seq[3]));

    // Before the turn time no turn and no draw.
    const Point2 turned = ant.direction();
    ant.setManualTime(static_cast<float>(ant.nextTurnMs()) - 0.5f, 0.0f);  // truncates to one ms early
    const auto quiet = drawsAfter(5, 1);
    ant.update();
    EXPECT_EQ(ant.direction().x, turned.x);
    EXPECT_TRUE(nextDrawIs(quiet[0]));
}

TEST_F(AgentClockTest, TurnSpreadSetsHowSoonTheNextTurnComes) {
    struct Case {
        float spread;
        int span;
    };
    for (const Case c : {Case{0.75f, 110}, Case{0.6f, 169}, Case{0.0f, 410}, Case{1.0f, 10}, Case{1.5f, 1}}) {
        SpriteWanderer ant({0, 0}, {10, 10});
        ant.setWander(0.5f);
        ant.setTurnSpread(c.spread);
        const auto seq = drawsAfter(1234, 3);
        ant.update();  // clock at part time 0 reaches the first turn at once
        EXPECT_EQ(ant.nextTurnMs(), seq[2] % c.span) << c.spread;
    }
}

TEST_F(AgentClockTest, FullWanderTurnsToARandomHeadingInsteadOfBreakingTheDirection) {
    SpriteWanderer ant({100, 100}, {200, 200});  // wander is 1 until an owner lowers it
    const auto seq = drawsAfter(42, 2);
    ant.update();
    const float r1 = smallFrom(seq[0]), r2 = smallFrom(seq[1]);
    const float len = std::sqrt(r1 * r1 + r2 * r2);
    EXPECT_FLOAT_EQ(ant.direction().x, r1 / len);
    EXPECT_FLOAT_EQ(ant.direction().y, r2 / len);
    for (int i = 0; i < 200; ++i) {
        at(i * 50);
        ant.update();
        ASSERT_TRUE(std::isfinite(ant.position().x) && std::isfinite(ant.position().y));
        ASSERT_NEAR(std::hypot(ant.direction().x, ant.direction().y), 1.0f, 1e-5f);
    }
}

TEST_F(AgentClockTest, WandererRunsAndAnimatesByClockTicks) {
    SpriteWanderer ant({300, 200}, {301, 201});
    ant.setWander(0.2f);
    ant.setSpeed(2.0f);
    ant.setFrameRate(0.5f);
    ant.update();  // the first turn, at part time 0 with no tick yet
    const Point2 start = ant.position();
    const float phase = ant.framePhase();
    EXPECT_EQ(ant.position().x, 300.0f);  // no tick yet, no move

    // One second of part time gives 71 ticks in one frame; the move uses the direction after the
    // turn that falls due in the same frame.
    at(1000);
    ASSERT_EQ(Clock::instance().deltaTicks(), 71);
    ant.update();
    const Point2 d = ant.direction();
    EXPECT_FLOAT_EQ(ant.position().x, start.x + 71.0f * d.x * 0.15f * 2.0f);
    EXPECT_FLOAT_EQ(ant.position().y, start.y + 71.0f * d.y * 0.15f * 2.0f);
    EXPECT_FLOAT_EQ(ant.framePhase(), phase + 71.0f * 0.5f * 0.4f);
    EXPECT_NEAR(std::hypot(ant.position().x - start.x, ant.position().y - start.y), 21.3f, 1e-3f);
}

TEST_F(AgentClockTest, ManualClockWithoutTicksHoldsStillButStillTurns) {
    SpriteWanderer ant({300, 200}, {400, 300});
    ant.setWander(0.5f);
    ant.setManualClock(true);
    at(5000);  // the part clock moves; the manual one is what counts
    ant.setManualTime(11000.0f, 0.0f);
    const Point2 pos = ant.position();
    const float phase = ant.framePhase();
    const Point2 dir = ant.direction();
    ant.update();
    EXPECT_EQ(ant.position().x, pos.x);
    EXPECT_EQ(ant.position().y, pos.y);
    EXPECT_EQ(ant.framePhase(), phase);
    EXPECT_NE(ant.direction().x, dir.x);
    EXPECT_GE(ant.nextTurnMs(), 11000);

    // The finale's pre-run step: 100 ms of manual time is 7.1 ticks.
    ant.setManualTime(static_cast<float>(ant.nextTurnMs()) - 1.0f, 100 * 0.001f * 71);
    const Point2 d = ant.direction();
    ant.update();
    EXPECT_FLOAT_EQ(ant.position().x, pos.x + 7.1f * d.x * 0.15f);
    EXPECT_FLOAT_EQ(ant.framePhase(), phase + 7.1f * 0.4f);
}

TEST_F(AgentClockTest, WandererDrawsATintedTexturedSquareFacingItsTravel) {
    Image a(nullptr, 1, 1, false), b(nullptr, 1, 1, false);
    SpriteWanderer ant({0, 0}, {10, 10});
    ant.addFrame(&a);
    ant.addFrame(&b);
    ant.setFramePhase(1.3f);
    ant.setSize(0.6f);
    ant.setPosition({200, 150});
    RecordingRenderer r;
    ant.draw(&r);

    std::vector<std::string> ops;
    for (const auto& c : r.calls) ops.push_back(c.op);
    const std::vector<std::string> expectedOps = {"colour",   "bindTexture", "begin",    "texCoord", "vertex", "texCoord",
                                                  "vertex",   "texCoord",    "vertex",   "texCoord", "vertex", "end"};
    ASSERT_EQ(ops, expectedOps);
    EXPECT_EQ(r.calls[0].a, 0.0f);
    EXPECT_EQ(r.calls[0].d, 1.0f);
    EXPECT_EQ(r.calls[1].image, &b);
    EXPECT_EQ(r.calls[2].a, 16.0f);

    const auto tex = r.only("texCoord");
    const auto v = r.only("vertex");
    const float st[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tex[i].a, st[i][0]);
        EXPECT_EQ(tex[i].b, st[i][1]);
    }
    // A square of half-side 6 about the position...
    const float S = 6.0f;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(std::hypot(v[i].a - 200.0f, v[i].b - 150.0f), S * std::sqrt(2.0f), 1e-3f);
        EXPECT_NEAR(std::hypot(v[i].a - v[(i + 1) % 4].a, v[i].b - v[(i + 1) % 4].b), 2 * S, 1e-3f);
    }
    // ...with the picture's top edge (t = 0) ahead in the direction of travel and its left edge
    // (s = 0) on the left of it, so the picture is turned, not mirrored.
    const Point2 d = ant.direction();
    EXPECT_NEAR((v[0].a + v[3].a) / 2, 200.0f + S * d.x, 1e-3f);
    EXPECT_NEAR((v[0].b + v[3].b) / 2, 150.0f + S * d.y, 1e-3f);
    EXPECT_NEAR((v[0].a + v[1].a) / 2, 200.0f + S * d.y, 1e-3f);
    EXPECT_NEAR((v[0].b + v[1].b) / 2, 150.0f - S * d.x, 1e-3f);
}

TEST_F(AgentClockTest, FrameChoiceIsTheTruncatedPhaseAsAnUnsignedRemainder) {
    Image images[5] = {{nullptr, 1, 1, false}, {nullptr, 1, 1, false}, {nullptr, 1, 1, false},
                       {nullptr, 1, 1, false}, {nullptr, 1, 1, false}};
    SpriteWanderer ant({0, 0}, {10, 10});
    EXPECT_EQ(ant.currentFrame(), nullptr);
    for (auto& image : images) ant.addFrame(&image);
    struct Case {
        float phase;
        int frame;
    };
    // -1 and -2 as unsigned 32-bit values leave remainders 0 and 4.
    for (const Case c : {Case{7.9f, 2}, Case{4.99f, 4}, Case{5.0f, 0}, Case{0.5f, 0}, Case{-1.5f, 0}, Case{-2.5f, 4}}) {
        ant.setFramePhase(c.phase);
        EXPECT_EQ(ant.currentFrame(), &images[c.frame]) << c.phase;
    }
}

TEST_F(AgentClockTest, WandererOffScreenOrWithoutRendererOrFramesDrawsNothing) {
    Image image(nullptr, 1, 1, false);
    struct Case {
        Point2 at;
        bool drawn;
    };
    // Size 1: the test half-width is 5 around the position against the frame -10..650 x -10..490.
    const Case cases[] = {
        {{-20, 240}, false}, {{-14, 240}, true},  {{656, 240}, false}, {{654, 240}, true},
        {{320, -16}, false}, {{320, -14}, true},  {{320, 496}, false}, {{320, 494}, true},
        {{-20, -20}, false}, {{320, 240}, true},
    };
    SpriteWanderer ant({0, 0}, {10, 10});
    ant.addFrame(&image);
    for (const Case& c : cases) {
        ant.setPosition(c.at);
        RecordingRenderer r;
        ant.draw(&r);
        EXPECT_EQ(!r.calls.empty(), c.drawn) << c.at.x << "," << c.at.y;
        EXPECT_EQ(ant.onScreen(), c.drawn);
    }
    ant.setPosition({320, 240});
    ant.draw(nullptr);  // the finale's pre-run steps without a renderer

    SpriteWanderer bare({0, 0}, {10, 10});
    bare.setPosition({320, 240});
    RecordingRenderer r;
    bare.draw(&r);
    EXPECT_TRUE(r.calls.empty());
}

// ---- winged agents and swarms ----

namespace {

// The rotation written out per axis, to check the combined matrix against.
WingShape::Point3 rotate(WingShape::Point3 p, float roll, float yaw) {
    const double phi = roll, theta = 0.5, psi = yaw + 0.5;
    // about x
    double x = p.x, y = p.y * std::cos(phi) - p.z * std::sin(phi), z = p.y * std::sin(phi) + p.z * std::cos(phi);
    // about y
    double x2 = x * std::cos(theta) + z * std::sin(theta), z2 = -x * std::sin(theta) + z * std::cos(theta);
    // about z
    double x3 = x2 * std::cos(psi) - y * std::sin(psi), y3 = x2 * std::sin(psi) + y * std::cos(psi);
    return {static_cast<float>(x3), static_cast<float>(y3), static_cast<float>(z2)};
}

const WingShape::Point3 Outline[8] = {{-27, 0, 0},    {-82, -11, 0},  {-68, -169, 0}, {-20, -189, 0},
                                      {62, -189, 0},  {106, -165, 0}, {114, -112, 0}, {26, 0, 0}};

}  // namespace

TEST(WingShape, TurnsByRollThenPitchThenYawAndShiftsDownwardRolls) {
    struct Case {
        const char* name;
        float roll, yaw;
    };
    const Case cases[] = {
        {"pure pitch", 0.0f, -0.5f},
        {"heading down", 0.0f, Pi / 2 - 0.5f},
        {"rolled up", Pi / 2, -0.5f},
        {"beat and heading", 1.2f, 2.0f},
        {"rolled down", -1.2f, -2.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WingShape wing;
        RecordingRenderer r;
        wing.draw(r, c.roll, c.yaw);
        ASSERT_EQ(wing.turned().size(), 8u);
        for (int i = 0; i < 8; ++i) {
            const auto want = rotate(Outline[i], c.roll, c.yaw);
            const float shift = c.roll < 0 ? 10.0f : 0.0f;
            EXPECT_NEAR(wing.turned()[i].x, want.x + shift, 1e-3f) << i;
            EXPECT_NEAR(wing.turned()[i].y, want.y, 1e-3f) << i;
            EXPECT_NEAR(wing.turned()[i].z, want.z, 1e-3f) << i;
        }
    }
    // Pure pitch by 0.5 about y: x shrinks by cos 0.5, depth is -sin 0.5 x, y stays.
    WingShape wing;
    RecordingRenderer r;
    wing.draw(r, 0.0f, -0.5f);
    EXPECT_NEAR(wing.turned()[7].x, 26 * std::cos(0.5f), 1e-4f);
    EXPECT_NEAR(wing.turned()[7].z, -26 * std::sin(0.5f), 1e-4f);
    EXPECT_NEAR(wing.turned()[2].y, -169.0f, 1e-4f);

    // The smallest downward roll moves the whole wing 10 units in x and nothing else.
    WingShape down;
    down.draw(r, -1e-30f, -0.5f);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(down.turned()[i].x - wing.turned()[i].x, 10.0f, 1e-4f);
        EXPECT_NEAR(down.turned()[i].y, wing.turned()[i].y, 1e-4f);
    }
}

TEST(WingShape, ProjectsWithPerspectiveAboutItsCentre) {
    WingShape wing;
    EXPECT_EQ(wing.centre().x, 100.0f);
    EXPECT_EQ(wing.centre().y, 100.0f);
    wing.setCentre({200, 100});
    RecordingRenderer r;
    wing.draw(r, 0.0f, -0.5f);
    const double eye = 1.0 / 0.0003;
    for (int i = 0; i < 8; ++i) {
        const double x = Outline[i].x * std::cos(0.5), y = Outline[i].y, z = -Outline[i].x * std::sin(0.5);
        EXPECT_NEAR(wing.projected()[i].x, x * 150 / (eye + z) + 200, 1e-3) << i;
        EXPECT_NEAR(wing.projected()[i].y, y * 150 / (eye + z) + 100, 1e-3) << i;
    }
    // At the show's scale a wing is about 9 pixels across.
    float lo = 1e9f, hi = -1e9f;
    for (const Point2& p : wing.projected()) {
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
    }
    EXPECT_NEAR(hi - lo, 8.5f, 0.5f);
}

TEST(WingShape, FillsWhiteAtHalfAlphaThenStrokesAClosedBlackOutlineAtWidthTwo) {
    WingShape wing;
    wing.setCentre({320, 240});
    RecordingRenderer r;
    r.width = 3.5f;
    wing.draw(r, 0.4f, 1.0f);
    const auto& p = wing.projected();

    // Fill: one unsmoothed polygon over the projected points.
    ASSERT_GE(r.calls.size(), 11u);
    EXPECT_EQ(r.calls[0].op, "setPolygonSmooth");
    EXPECT_EQ(r.calls[0].a, 0.0f);
    EXPECT_EQ(r.calls[1].op, "begin");
    EXPECT_EQ(r.calls[1].a, 4.0f);
    EXPECT_EQ(r.calls[2].op, "colour");
    EXPECT_EQ(r.calls[2].a, 1.0f);
    EXPECT_EQ(r.calls[2].d, 0.5f);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(r.calls[3 + i].op, "vertex");
        EXPECT_EQ(r.calls[3 + i].a, p[i].x);
        EXPECT_EQ(r.calls[3 + i].b, p[i].y);
    }

    // Stroke at width 2, black, eight segments ending with the last point back to the first.
    const auto widths = r.only("setLineWidth");
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_EQ(widths[0].a, 2.0f);
    EXPECT_EQ(widths[1].a, 3.5f);
    size_t lines = 0;
    while (lines < r.calls.size() && !(r.calls[lines].op == "begin" && r.calls[lines].a == 2.0f)) ++lines;
    ASSERT_LT(lines, r.calls.size());
    std::vector<RecordedCall> stroke;
    for (size_t i = lines; i < r.calls.size(); ++i)
        if (r.calls[i].op == "vertex") stroke.push_back(r.calls[i]);
    ASSERT_EQ(stroke.size(), 16u);
    EXPECT_EQ(stroke[14].a, p[7].x);
    EXPECT_EQ(stroke[15].a, p[0].x);
    EXPECT_EQ(stroke[15].b, p[0].y);
    bool black = false;
    for (size_t i = lines; i < r.calls.size(); ++i)
        if (r.calls[i].op == "colour") black = r.calls[i].a == 0.0f && r.calls[i].d == 1.0f;
    EXPECT_TRUE(black);
}

TEST_F(AgentClockTest, WingedAgentDrawsItsWingsAtItsPositionRolledByOppositeBeats) {
    noTremble();
    WingedAgent agent;
    agent.setPosition({500, 300});
    agent.setTarget({100, 300});
    at(300);
    RecordingRenderer r;
    agent.step(&r);
    ASSERT_GT(agent.beatA(), 0.0f);

    WingShape first, second;
    first.setCentre(agent.position());
    second.setCentre(agent.position());
    RecordingRenderer scratch;
    first.draw(scratch, agent.beatB(), agent.heading());
    second.draw(scratch, agent.beatA(), agent.heading());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(agent.wing(0).projected()[i].x, first.projected()[i].x);
        EXPECT_EQ(agent.wing(0).projected()[i].y, first.projected()[i].y);
        EXPECT_EQ(agent.wing(1).projected()[i].x, second.projected()[i].x);
    }
    EXPECT_EQ(agent.wing(0).centre().x, agent.position().x);
    // Two wings: two fills and two strokes.
    int polygons = 0, lineSets = 0;
    for (const auto& c : r.only("begin")) (c.a == 4.0f ? polygons : lineSets)++;
    EXPECT_EQ(polygons, 2);
    EXPECT_EQ(lineSets, 2);
}

TEST_F(AgentClockTest, SwarmMembersStartBesideTheirOriginWithMatchingBeatAndSpeed) {
    // Replay the swarm's draws for its first member: phase, offset, f, phase again (a flight
    // straight left along y = 300 draws no path jitter).
    crt::srand(50);
    crt::rand();  // the walker's own phase, replaced below
    const float offset = randomInRange(10, 20, 1);
    const float f = randomInRange(-0.1f, 0.1f, 1);
    const int phase2 = crt::rand() % 10000;
    crt::srand(50);
    WingedSwarm swarm(3, {650, 300}, {-100, 300}, 45000);
    ASSERT_EQ(swarm.members().size(), 3u);
    const WingedAgent& m = *swarm.members()[0];
    EXPECT_EQ(m.position().x, 650.0f + offset);
    EXPECT_EQ(m.position().y, 300.0f);
    EXPECT_EQ(m.target().x, -100.0f);
    EXPECT_FLOAT_EQ(m.beatRate(), f + 0.55f);
    EXPECT_FLOAT_EQ(m.speed(), f + 1.5f);
    EXPECT_EQ(m.beatPhase(), static_cast<float>(phase2));
    EXPECT_EQ(m.controlPoint(0).x, m.position().x);  // the speed rebuilt the path from the spot
    for (const auto& member : swarm.members()) {
        EXPECT_GE(member->position().x, 660.0f);
        EXPECT_LE(member->position().x, 670.0f);
        EXPECT_EQ(member->position().x, std::trunc(member->position().x));
        const float fm = member->speed() - 1.5f;
        EXPECT_TRUE(std::fabs(fm) < 1e-6f || std::fabs(fm - 0.1f) < 1e-6f) << fm;
        EXPECT_NEAR(member->beatRate() - 0.55f, fm, 1e-6f);
    }
    EXPECT_EQ(swarm.redirectTime(), -1);
}

TEST_F(AgentClockTest, SwarmIsDormantBeforeItsStartAndThenStepsEveryMember) {
    WingedSwarm swarm(2, {650, 300}, {-100, 300}, 45000);
    const float x0 = swarm.members()[0]->position().x;
    RecordingRenderer r;
    at(44999);
    swarm.update(&r);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(swarm.members()[0]->position().x, x0);

    at(45100);
    swarm.update(&r);
    EXPECT_EQ(r.only("begin").size(), 2u * 2u * 2u);  // members x wings x (fill, stroke)
    for (const auto& m : swarm.members()) EXPECT_LT(m->position().x, x0 + 10.0f);
    EXPECT_LT(swarm.members()[0]->position().x, x0);
}

TEST_F(AgentClockTest, RedirectFiresOnceOnTheFirstFrameAtOrAfterItsTime) {
    WingedSwarm swarm(2, {650, 300}, {-100, 300}, 45000);
    swarm.redirect({-250, 350}, 55000);
    RecordingRenderer r;
    for (int ms = 44990; ms < 54999; ms += 50) {
        at(ms);
        swarm.update(nullptr);
    }
    at(54999);
    swarm.update(&r);
    EXPECT_EQ(swarm.members()[0]->target().x, -100.0f);
    EXPECT_EQ(swarm.redirectTime(), 55000);

    at(55000);
    swarm.update(&r);
    for (const auto& m : swarm.members()) {
        EXPECT_EQ(m->target().x, -250.0f);
        EXPECT_EQ(m->target().y, 350.0f);
        // The new path starts where the walker stood after this frame's step.
        EXPECT_EQ(m->progress(), 0.0f);
        EXPECT_EQ(m->controlPoint(0).x, m->position().x);
    }
    EXPECT_EQ(swarm.redirectTime(), -1);

    // Once only: later frames walk on instead of rebuilding the path.
    at(55100);
    swarm.update(&r);
    EXPECT_GT(swarm.members()[0]->progress(), 0.0f);
}

TEST_F(AgentClockTest, RedirectDueWhileDormantWaitsForTheStart) {
    WingedSwarm swarm(1, {650, 250}, {-100, 500}, 5000);
    swarm.redirect({-350, 100}, 1000);
    at(2000);
    swarm.update(nullptr);
    EXPECT_EQ(swarm.members()[0]->target().x, -100.0f);
    EXPECT_EQ(swarm.redirectTime(), 1000);
    at(5000);
    swarm.update(nullptr);
    EXPECT_EQ(swarm.members()[0]->target().x, -350.0f);
    EXPECT_EQ(swarm.redirectTime(), -1);
}
