// Mesh animations drawn into a real context with a stepped show clock: the sequence phase, the rest
// loop, visibility, the unusual rest indices and empty content; meshes' fill, outline and jitter pacing.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Random.h"
#include "platform/TickSource.h"
#include "render/GLRenderer.h"
#include "render/Tessellator.h"
#include "resources/MeshAnimation.h"
#include "support/GlTestContext.h"
#include "time/Clock.h"

namespace {

// Frame i is one 80 x 100 square with its left edge at 20 + 120 i; frame times 0, 100, 200, 300, ...
std::string squares(int frames, int restIndex) {
    // Lines end in CRLF here, while the hollow animation further down uses bare LF, so the tests
    // feed the parser both endings.
    std::string text = "frames=" + std::to_string(frames) + ", restIndex=" + std::to_string(restIndex) + "\r\n";
    for (int i = 0; i < frames; ++i) {
        // Squares are 120 apart and 80 wide, so two frames never overlap and a lit pixel
        // identifies its frame.
        const int x = 20 + 120 * i;
        text += " meshes=1, time=" + std::to_string(100 * i) + "\r\n  vertices=4\r\n";
        for (auto [px, py] : {std::pair{x, 100}, {x + 80, 100}, {x + 80, 200}, {x, 200}})
            text += "  x=" + std::to_string(px) + ",y=" + std::to_string(py) + "\r\n";
    }
    return text;
}

// Gives each test a GL context, a renderer and a show clock that moves only when the test says so,
// which makes frame choices and jitter times exact.
class MeshDrawTest : public testgl::GlTest {
protected:
    GLRenderer renderer{640, 480};
    platform::SteppedTickSource ticks;

    void SetUp() override {
        testgl::GlTest::SetUp();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // An empty primitive is enough: the first begin sets the projection that tessellated fills
        // are drawn under, and a fill does not go through begin itself.
        renderer.begin(PrimitiveLines);
        renderer.end();
        tessInit();
        // The stepped source goes in before the restart, so that the clock takes its zero from it
        // and at(ms) then means show time ms.
        platform::setTickSource(&ticks);
        ticks.set(0);
        Clock::instance().restart();
        Clock::instance().update();
    }
    // The installed source is a member of this fixture, so it is withdrawn before the fixture is
    // destroyed. Smoothing is switched off because the outline pass leaves it on.
    void TearDown() override {
        renderer.setSmooth(false);
        platform::setTickSource(nullptr);
    }

    // Sets an absolute time, which may also lie before the previous one: the tests rewind to begin
    // another round.
    void at(uint32_t ms) {
        ticks.set(ms);
        Clock::instance().update();
    }

    std::unique_ptr<MeshAnimation> animation(const std::string& text) {
        auto a = std::make_unique<MeshAnimation>();
        a->parse(text.data(), text.size());
        return a;
    }

    // Clears, draws, and tells which square is on screen: its index, -1 for none, -2 for several.
    int drawn(MeshAnimation& a) {
        // The samples are the centres of the squares: frame 2 spans x 260 to 340, y 100 to 200,
        // and is read at (300, 150). The flush has to come before the readback. A second hit turns
        // the result into -2 and later hits keep it there, so squares 1 and 3 together give 1,
        // then -2.
        glClear(GL_COLOR_BUFFER_BIT);
        a.draw(renderer);
        renderer.flush();
        int found = -1;
        for (int i = 0; i < 5; ++i) {
            if (testgl::pixelAtVirtual(60 + 120 * i, 150).r > 200) found = found == -1 ? i : -2;
        }
        return found;
    }
};

TEST_F(MeshDrawTest, PlaysItsSequenceAtTheFrameTimesThenSettlesIntoTheRestLoop) {
    auto a = animation(squares(4, 2));
    a->setAlpha(1.0f);
    at(500);
    EXPECT_EQ(drawn(*a), -1) << "not started";
    at(1000);
    a->start();
    // At 1500 the animation is 500 ms past its start, later than every frame time, so an index
    // still at 0 shows that an invisible draw does not advance it.
    a->setAlpha(0.0f);
    at(1500);
    EXPECT_EQ(drawn(*a), -1) << "invisible at alpha 0";
    EXPECT_EQ(a->currentIndex(), 0u) << "and the playback did not move";

    a->setAlpha(1.0f);
    struct Step {
        uint32_t ms;
        int frame;
    };
    // A frame shows once the time since the start is past its own time; 1250 jumps a frame.
    for (Step s : {Step{1000, 0}, Step{1100, 0}, Step{1101, 1}, Step{1250, 2}}) {
        at(s.ms);
        EXPECT_EQ(drawn(*a), s.frame) << s.ms;
    }
    EXPECT_EQ(a->restFrame(), -1) << "the frame reaching the rest index is still shown by the sequence";

    // Seed 1: the switch comes 41 % 1500 + 200 ms later, the frame is 2 + 18467 % 2 = 3.
    crt::srand(1);
    // The delay takes the first random number and the frame the second. The modulus 2 is the count
    // of rest frames, 4 - 2, and the switch time is 1260 + 41 + 200 = 1501.
    at(1260);
    EXPECT_EQ(drawn(*a), 3);
    EXPECT_EQ(a->restFrame(), 3);
    EXPECT_EQ(a->nextSwitchTime(), 1501);
    at(1501);
    EXPECT_EQ(drawn(*a), 3);
    EXPECT_EQ(a->nextSwitchTime(), 1501) << "no new pick until the clock is past the switch time";
    at(1502);
    // Either rest frame is accepted, since a pick may repeat the frame already showing.
    const int next = drawn(*a);
    EXPECT_TRUE(next == 2 || next == 3) << next;
    EXPECT_GE(a->nextSwitchTime(), 1502 + 200);
    EXPECT_LE(a->nextSwitchTime(), 1502 + 1699);
    EXPECT_EQ(a->currentIndex(), 2u) << "the sequence never moves again";
    EXPECT_TRUE(renderer.isSmooth()) << "the outline pass leaves smoothing on";
}

TEST_F(MeshDrawTest, RestIndexAtOrPastTheEndNeverRestsAndStopsOnTheLastFrame) {
    // 3 equals the frame count, the first index with no frame behind it; 1000000 lies far beyond.
    for (int restIndex : {3, 1000000}) {
        auto a = animation(squares(3, restIndex));
        for (size_t f = 0; f < 3; ++f) EXPECT_FALSE(a->frame(f).mesh(0).isJittering());
        a->setAlpha(1.0f);
        at(0);
        a->start();
        crt::srand(1);
        // One draw has to pass all the frame times, 0, 100 and 200, at once and stop on the last
        // frame.
        at(100000);
        EXPECT_EQ(drawn(*a), 2);
        at(200000);
        EXPECT_EQ(drawn(*a), 2);
        EXPECT_EQ(a->restFrame(), -1);
        // 41 is the first number after seed 1, so getting it here means that neither a rest pick
        // nor jitter used the generator.
        EXPECT_EQ(crt::rand(), 41) << "no random numbers drawn without a rest loop";
    }
}

TEST_F(MeshDrawTest, RestIndexZeroOrBelowStartsInTheRestLoopWithEveryFrameJittering) {
    for (int restIndex : {0, -3}) {
        auto a = animation(squares(3, restIndex));
        for (size_t f = 0; f < 3; ++f) EXPECT_TRUE(a->frame(f).mesh(0).isJittering()) << restIndex;
        a->setAlpha(1.0f);
        at(0);
        a->start();
        crt::srand(7);
        bool seen[3] = {false, false, false};
        // Waits between picks are at most 1699 ms, so 40 seconds leave room for more than twenty
        // picks, enough for all three frames to turn up with this fixed seed.
        for (uint32_t ms = 1; ms < 40000; ms += 97) {
            at(ms);
            const int frame = drawn(*a);
            // Must stop the test on failure: -1 or -2 would index outside seen.
            ASSERT_GE(frame, 0) << restIndex << " at " << ms;
            ASSERT_EQ(frame, a->restFrame());
            seen[frame] = true;
        }
        EXPECT_EQ(a->currentIndex(), 0u);
        EXPECT_TRUE(seen[0] && seen[1] && seen[2]) << restIndex;
    }
}

TEST_F(MeshDrawTest, EmptyAnimationsAndFramesWithoutMeshesDrawNothing) {
    auto none = animation("");
    none->setAlpha(1.0f);
    none->start();
    crt::srand(1);
    at(5000);
    EXPECT_EQ(drawn(*none), -1);
    EXPECT_EQ(crt::rand(), 41) << "nothing to pick from, nothing drawn from the generator";

    // A mesh count of zero or below still makes a frame, just one with nothing in it.
    auto hollow = animation("frames=2, restIndex=0\n meshes=0, time=0\n meshes=-2, time=50\n");
    ASSERT_EQ(hollow->frameCount(), 2u);
    hollow->setAlpha(1.0f);
    at(0);
    hollow->start();
    for (uint32_t ms = 1; ms < 10000; ms += 250) {
        at(ms);
        EXPECT_EQ(drawn(*hollow), -1);
    }
    // Unlike the animation without frames, this one does enter the rest loop: it picks among its
    // frames although none has anything to draw.
    EXPECT_GE(hollow->restFrame(), 0);
}

TEST_F(MeshDrawTest, MeshFillsWhiteDrawsAGreyOutlineAndKeepsTheLineWidth) {
    // Rest index 5 is past the only frame, so the mesh does not jitter and its edges stay where
    // the pixels are read.
    auto a = animation(squares(1, 5));
    Mesh& mesh = a->frame(0).mesh(0);
    renderer.setSmooth(true);
    // A width other than 1 is set first, so that an outline pass leaving its own width behind
    // would be noticed.
    renderer.setLineWidth(3.0f);
    mesh.drawFilled(renderer, {100, 50}, 1.0f);
    mesh.drawOutline(renderer, {100, 50}, 1.0f);
    EXPECT_EQ(renderer.lineWidth(), 3.0f);
    renderer.setLineWidth(1.0f);
    renderer.flush();
    // Moved by the position: the square now spans x 120..200, y 150..250.
    testgl::Rgba inside = testgl::pixelAtVirtual(160, 200);
    EXPECT_TRUE(inside.r > 250 && inside.g > 250 && inside.b > 250);
    EXPECT_EQ(testgl::pixelAtVirtual(60, 150).r, 0);
    // The outline: grey at half alpha over the white fill on the inside of the edge, over black outside.
    testgl::Rgba edge = testgl::pixelAtVirtual(160, 149.5f);
    // The bounds exclude both untouched black, 0, and the full white of the fill, 255.
    EXPECT_GT(edge.r, 20);
    EXPECT_LT(edge.r, 240);
    EXPECT_EQ(edge.r, edge.b);
}

TEST_F(MeshDrawTest, AJitteringMeshWandersAtMostOncePerMillisecond) {
    auto a = animation(squares(1, 0));
    Mesh& mesh = a->frame(0).mesh(0);
    ASSERT_TRUE(mesh.isJittering());
    at(50);
    crt::srand(2);
    mesh.drawFilled(renderer, {0, 0}, 1.0f);
    // A copy, because the second draw below is compared with it.
    const std::vector<Point2> once = mesh.currentVertices();
    const int32_t wait = mesh.nextJitterTime();
    // The next step is due 0 to 9 ms after the clock. Even when it is due at 50 itself, the second
    // draw at 50 must leave the vertices alone.
    EXPECT_GE(wait, 50);
    EXPECT_LE(wait, 59);
    bool moved = false;
    for (size_t i = 0; i < once.size(); ++i)
        moved = moved || once[i].x != mesh.restVertices()[i].x || once[i].y != mesh.restVertices()[i].y;
    ASSERT_TRUE(moved) << "the seed must make a visible step for this test to mean anything";
    crt::srand(2);
    mesh.drawFilled(renderer, {0, 0}, 1.0f);  // same millisecond: a different seed state would show
    for (size_t i = 0; i < once.size(); ++i) {
        EXPECT_EQ(mesh.currentVertices()[i].x, once[i].x);
        EXPECT_EQ(mesh.currentVertices()[i].y, once[i].y);
    }
    EXPECT_EQ(mesh.nextJitterTime(), wait);
    // The outline never wanders.
    at(static_cast<uint32_t>(wait) + 1);
    // The clock is now past the due time, when a fill would take its next step, so an unchanged
    // time shows that the outline pass does not run the jitter.
    mesh.drawOutline(renderer, {0, 0}, 1.0f);
    EXPECT_EQ(mesh.nextJitterTime(), wait);
}

}  // namespace
