// Agents drawn through the real renderer: a sprite ant's picture is tinted black, shaped by its alpha
// and faces its travel; a winged agent leaves a pale wing with a dark rim at its position.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/Random.h"
#include "platform/TickSource.h"
#include "render/GLRenderer.h"
#include "base/Image.h"
#include "show/SpriteWanderer.h"
#include "show/WingedSwarm.h"
#include "support/GlTestContext.h"
#include "time/Clock.h"

namespace {

// An 8 x 8 picture: the top half opaque white, the bottom half fully transparent.
std::vector<uint32_t> topHalfPicture() {
    std::vector<uint32_t> pixels(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pixels[y * 8 + x] = y < 4 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    return pixels;
}

int grey(const testgl::Rgba& p) { return (p.r + p.g + p.b) / 3; }

class AgentDrawTest : public testgl::GlTest {
protected:
    platform::SteppedTickSource ticks;
    GLRenderer renderer{640, 480};

    void SetUp() override {
        testgl::GlTest::SetUp();
        platform::setTickSource(&ticks);
        ticks.set(0);
        Clock::instance().restart();
        Clock::instance().update();
        // The show has blending on by the time agents draw.
        renderer.setSmooth(true);
        renderer.setSmooth(false);
    }
    void TearDown() override { platform::setTickSource(nullptr); }
};

}  // namespace

TEST_F(AgentDrawTest, AntPictureIsTintedBlackShapedByAlphaAndFacesItsTravel) {
    const auto pixels = topHalfPicture();
    Image picture(pixels.data(), 8, 8, true);
    crt::srand(7);
    for (int i = 0; i < 4; ++i) {
        SpriteWanderer ant({100, 100}, {101, 101});
        ant.addFrame(&picture);
        ant.setSize(3.0f);  // a 60 x 60 square
        ant.setPosition({320, 240});
        const Point2 d = ant.direction();
        SCOPED_TRACE(::testing::Message() << "direction " << d.x << "," << d.y);

        renderer.clear(1, 1, 1);
        renderer.setTexturing(true);
        ant.draw(&renderer);
        renderer.setTexturing(false);
        renderer.flush();

        // Ahead of the centre lies the picture's opaque top, tinted black; behind it, the
        // transparent half lets the white through.
        EXPECT_LT(grey(testgl::pixelAtVirtual(320 + 15 * d.x, 240 + 15 * d.y)), 30);
        EXPECT_GT(grey(testgl::pixelAtVirtual(320 - 15 * d.x, 240 - 15 * d.y)), 225);
        // Outside the square nothing changed.
        EXPECT_GT(grey(testgl::pixelAtVirtual(320 + 50 * d.x, 240 + 50 * d.y)), 250);

    }
}

TEST_F(AgentDrawTest, AntsOffScreenLeaveTheFrameUntouched) {
    const auto pixels = topHalfPicture();
    Image picture(pixels.data(), 8, 8, true);
    SpriteWanderer ant({100, 100}, {101, 101});
    ant.addFrame(&picture);
    ant.setSize(3.0f);
    renderer.clear(1, 1, 1);
    renderer.setTexturing(true);
    for (Point2 at : {Point2{-30, 240}, Point2{670, 240}, Point2{320, -30}, Point2{320, 510}}) {
        ant.setPosition(at);
        ant.draw(&renderer);
    }
    renderer.setTexturing(false);
    renderer.flush();
    for (int x : {0, 5, 634, 639})
        for (int y : {0, 5, 240, 474, 479}) EXPECT_EQ(grey(testgl::pixelAtVirtual(x, y)), 255) << x << "," << y;
}

TEST_F(AgentDrawTest, WingedAgentShowsAPaleWingWithADarkRimAtItsPosition) {
    WingedSwarm swarm(1, {300, 240}, {-100, 240}, 0);
    ticks.set(16);
    Clock::instance().update();
    renderer.clear(0.5f, 0.5f, 0.5f);
    swarm.update(&renderer);
    renderer.flush();
    const Point2 at = swarm.members()[0]->position();

    int pale = 0, dark = 0;
    for (int y = -14; y <= 14; ++y)
        for (int x = -14; x <= 14; ++x) {
            const int g = grey(testgl::pixelAtVirtual(at.x + x, at.y + y));
            if (g > 160) ++pale;
            if (g < 60) ++dark;
        }
    EXPECT_GT(pale, 3);
    EXPECT_GT(dark, 10);
    // Far from the agent the background is untouched.
    EXPECT_NEAR(grey(testgl::pixelAtVirtual(at.x + 60, at.y)), 128, 2);
    EXPECT_NEAR(grey(testgl::pixelAtVirtual(at.x, at.y + 60)), 128, 2);
}
