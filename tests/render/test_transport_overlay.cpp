// The transport's overlay against a real context: the position marker, the gaps between the five
// parts and the pause sign read back over light and dark pictures, and a held picture redrawn.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/Transport.h"
#include "app/TransportOverlay.h"
#include "render/GLRenderer.h"
#include "support/GlTestContext.h"

namespace {

// The show's parts as the overlay should lay them out: 267833 ms over the track from x 24 to 616.
constexpr double ShowMs = 267833;
constexpr double Boundaries[] = {6000, 97485, 136373, 255833};
double expectedX(double ms) { return 24 + ms / ShowMs * 592; }

int grey(const testgl::Rgba& p) { return (p.r + p.g + p.b) / 3; }

class TransportOverlayTest : public testgl::GlTest {
protected:
    // A plain picture the colour `level`, as the show's frame would leave it.
    void picture(float level) {
        renderer.clear(level, level, level);
        renderer.flush();
    }
    // The columns of virtual row `y` between x0 and x1 whose grey level passes `test`, as runs of
    // neighbours: each run's centre.
    template <class Test>
    std::vector<double> runs(int y, int x0, int x1, Test test) {
        std::vector<double> centres;
        int start = -1;
        for (int x = x0; x <= x1 + 1; ++x) {
            const bool in = x <= x1 && test(grey(testgl::pixelAt(x, y)));
            if (in && start < 0) start = x;
            if (!in && start >= 0) {
                // Pixel x covers [x, x + 1): a run from a to b is centred on (a + b + 1) / 2.
                centres.push_back((start + x) / 2.0);
                start = -1;
            }
        }
        return centres;
    }
    GLRenderer renderer{640, 480};
};

TEST_F(TransportOverlayTest, MarkerAndPartGapsLieWhereTheTimesAreOnLightAndDarkPictures) {
    const struct {
        int64_t ms;
        float background;
    } cases[] = {
        {0, 1.0f}, {6000, 1.0f}, {136373, 0.0f}, {200000, 1.0f}, {267833, 0.0f}, {400000, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ms << " ms over " << c.background);
        picture(c.background);
        TransportOverlay::draw(renderer, c.ms, true, false);
        const double at = expectedX(std::min<double>(c.ms, ShowMs));
        // Above the track only the marker is drawn: light on a dark picture, between its two dark
        // edges on a light one.
        if (c.background < 0.5f) {
            const std::vector<double> marker = runs(454, 18, 621, [](int g) { return g > 230; });
            ASSERT_EQ(marker.size(), 1u);
            EXPECT_NEAR(marker[0], at, 1.0);
        } else {
            const std::vector<double> edges = runs(454, 18, 621, [](int g) { return g < 128; });
            ASSERT_EQ(edges.size(), 2u);
            EXPECT_NEAR((edges[0] + edges[1]) / 2, at, 1.0);
        }
        // Along the track: the parts are light, the gaps between them dark, away from the marker.
        std::vector<double> expectedGaps;
        for (double b : Boundaries)
            if (std::abs(expectedX(b) - at) > 5) expectedGaps.push_back(expectedX(b));
        std::vector<double> gaps;
        for (double x : runs(459, 26, 614, [](int g) { return g < 128; }))
            if (std::abs(x - at) > 5) gaps.push_back(x);
        ASSERT_EQ(gaps.size(), expectedGaps.size());
        for (size_t i = 0; i < gaps.size(); ++i) EXPECT_NEAR(gaps[i], expectedGaps[i], 1.0);
        // The track's edge is dark and a little translucent; beside the track and the marker the picture
        // is untouched, and there is no pause sign without a pause.
        const int edge = grey(testgl::pixelAt(300, 456));
        if (c.background > 0.5f) {
            EXPECT_TRUE(edge > 20 && edge < 60) << edge;
        } else {
            EXPECT_LT(edge, 5);
        }
        const int untouched = c.background > 0.5f ? 255 : 0;
        for (const auto& [x, y] : {std::pair{20, 466}, std::pair{300, 450}, std::pair{300, 464}}) {
            if (std::abs(at - x) > 4) {
                EXPECT_EQ(grey(testgl::pixelAt(x, y)), untouched) << x << "," << y;
            }
        }
        EXPECT_EQ(grey(testgl::pixelAt(30, 418)), untouched);
        // What has been played is brighter than what is still to come.
        if (at > 40) {
            EXPECT_GT(grey(testgl::pixelAt(30, 459)), 240);
        }
        if (at < 590) {
            EXPECT_LT(grey(testgl::pixelAt(610, 459)), 200);
        }
    }
}

TEST_F(TransportOverlayTest, PauseSignAloneShowsTwoLightBarsAndLeavesTheTimelineOut) {
    for (float background : {1.0f, 0.0f}) {
        SCOPED_TRACE(background);
        picture(background);
        TransportOverlay::draw(renderer, 60000, false, true);
        const std::vector<double> bars = runs(418, 18, 54, [](int g) { return g > 230; });
        ASSERT_EQ(bars.size(), 2u);
        EXPECT_NEAR(bars[0], 30.5, 1.0);
        EXPECT_NEAR(bars[1], 41.5, 1.0);
        EXPECT_LT(grey(testgl::pixelAt(36, 418)), 160) << "no dark ground between the bars";
        EXPECT_EQ(grey(testgl::pixelAt(320, 459)), background > 0.5f ? 255 : 0) << "a timeline was drawn";
    }
}

TEST_F(TransportOverlayTest, LeavesTheRenderersColourTexturingAndSmoothingAsItFoundThem) {
    renderer.colour(0.25f, 0.5f, 0.75f, 0.125f);
    renderer.setTexturing(true);
    renderer.setSmooth(false);
    TransportOverlay::draw(renderer, 1000, true, true);
    float r, g, b, a;
    renderer.currentColour(r, g, b, a);
    EXPECT_EQ(r, 0.25f);
    EXPECT_EQ(g, 0.5f);
    EXPECT_EQ(b, 0.75f);
    EXPECT_EQ(a, 0.125f);
    EXPECT_TRUE(renderer.texturing());
    EXPECT_FALSE(renderer.isSmooth());
    renderer.setTexturing(false);
}

// The display beneath: presenting does nothing, so the back buffer stays as a held picture would.
class StillDisplay : public Display {
public:
    void open() override {}
    void close() override {}
    bool closeRequested() override { return false; }
    void present() override { ++presents; }
    bool isFullscreen() override { return false; }
    void setFullscreen(bool) override {}
    int presents = 0;
};

class StillShow : public TransportShow {
public:
    int64_t showTimeMs() override { return 60000; }
    void beginSeek(int64_t) override {}
    bool advanceSeek(double) override { return true; }
    void endSeek(bool) override {}
    void pause() override {}
    void resume() override {}
};

TEST_F(TransportOverlayTest, HeldPictureGetsEachPieceOnceAndTheTimelineOnlyForTwoSecondsOfRealTime) {
    platform::SteppedTickSource real(5000);
    StillDisplay inner;
    StillShow show;
    Transport transport(show);
    TransportOverlay overlay(real);
    OverlayDisplay display(inner, renderer, transport, overlay);

    // A frame the show drew with no key pressed: no overlay.
    picture(1.0f);
    display.present();
    EXPECT_EQ(grey(testgl::pixelAt(30, 456)), 255);

    // Space: the paused frames add the timeline and the pause sign over the held picture, once.
    transport.key(Transport::KeySpace);
    overlay.keyPressed();
    display.presentHeld();
    const int edge = grey(testgl::pixelAt(30, 456));
    const int box = grey(testgl::pixelAt(20, 402));
    EXPECT_LT(edge, 200);
    EXPECT_LT(box, 200);
    real.advance(1000);
    display.presentHeld();
    EXPECT_EQ(grey(testgl::pixelAt(30, 456)), edge) << "the track's edge was drawn again over itself";
    EXPECT_EQ(grey(testgl::pixelAt(20, 402)), box) << "the pause sign's box was drawn again over itself";
    EXPECT_EQ(inner.presents, 3);

    // Past 2 s the paused show's timer has not stopped; the next frame the show draws lacks the
    // timeline but keeps the pause sign.
    real.advance(1001);
    EXPECT_FALSE(overlay.timelineDue());
    picture(1.0f);
    display.present();
    EXPECT_EQ(grey(testgl::pixelAt(30, 456)), 255);
    EXPECT_EQ(grey(testgl::pixelAt(20, 402)), box);

    // Playing again, within 2 s of the key: the timeline, no pause sign.
    transport.key(Transport::KeySpace);
    overlay.keyPressed();
    picture(1.0f);
    display.present();
    EXPECT_EQ(grey(testgl::pixelAt(30, 456)), edge);
    EXPECT_EQ(grey(testgl::pixelAt(20, 402)), 255);
}

}  // namespace
