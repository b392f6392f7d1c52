// The pulsing boxes part played frame by frame on a stepped clock in a real GL window: which boxes
// are on, what the score's tracks feed them, and the pictures read back at chosen moments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>

#include "render/GLRenderer.h"
#include "show/BoxesPart.h"
#include "support/ShowDataTest.h"

namespace {

bool white(const testgl::Rgba& p) { return p.r > 250 && p.g > 250 && p.b > 250; }
// Yellow over white: red and green stay full while blue drops.
bool yellowish(const testgl::Rgba& p) { return p.r > 240 && p.g > 240 && p.b < 200; }

::testing::AssertionResult pixelIs(bool (*test)(const testgl::Rgba&), const char* what, float x, float y) {
    testgl::Rgba p = testgl::pixelAtVirtual(x, y);
    if (test(p)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") = (" << int(p.r) << ", " << int(p.g)
                                         << ", " << int(p.b) << ") is not " << what;
}
#define EXPECT_PIXEL(test, x, y) EXPECT_TRUE(pixelIs(test, #test, x, y))

class BoxesPartTest : public testgl::ShowDataTest {
protected:
    void SetUp() override {
        ShowDataTest::SetUp();
        if (HasFatalFailure()) return;
        ticks.set(100000);
        part.initialise();
        part.activate();
        part.renderFrame();
        renderer.flush();
    }

    // Plays frames of at most 10 ms until the part's clock reads `partMs`.
    void runTo(int32_t partMs) {
        while (now < partMs) {
            const int32_t step = partMs - now < 10 ? partMs - now : 10;
            ticks.advance(step);
            now += step;
            part.renderFrame();
            renderer.flush();
        }
    }
    // Which of the six boxes are on, as a string of 1 and 0 in drawing order.
    std::string visibleBoxes() {
        std::string out;
        for (size_t i = 0; i < part.boxCount(); ++i) out += part.box(i).isVisible() ? '1' : '0';
        return out;
    }

    GLRenderer renderer{640, 480};
    BoxesPart part{&renderer};
    int32_t now = 0;
};

TEST_F(BoxesPartTest, BoxesComeAndGoOnTheirToggleTimes) {
    struct Step {
        int32_t ms;
        const char* visible;  // F1 F2 F3 F4 F5 F6
    } steps[] = {
        {0, "111001"},     {927, "111001"},   {928, "111101"},   {968, "111101"},   {969, "111111"},
        {1010, "111111"},  {1011, "111011"},  {2820, "111011"},  {2821, "111111"},  {23583, "111111"},
        {23584, "000000"}, {25970, "000000"}, {25971, "000001"}, {38880, "000001"},
    };
    ASSERT_EQ(part.boxCount(), 6u);
    for (const Step& s : steps) {
        runTo(s.ms);
        EXPECT_EQ(visibleBoxes(), s.visible) << "at " << s.ms << " ms";
    }
}

TEST_F(BoxesPartTest, TheScoreFeedsTheBoxesIncludingItsOutOfOrderKeys) {
    // Between 16999 and 17321 the keys 16194 -> 17321 are joined (they were added after 16999).
    const float joined17000 = 0.2f - 0.1f * 806.0f / 1127.0f;
    struct Pin {
        int32_t ms;
        float mainRandom, f5Random, f4Random, f4Alpha, f1Alpha;
    } pins[] = {
        {100, 0.0035f, 0.01f * 100.0f / 963.0f, 0.01f - 0.01f * 100.0f / 12670.0f, 0.0f, 0.0f},
        {16500, 0.01f, 0.0f, 0.0f, 0.6f, 0.7375f},
        {16998, 0.1f, 0.1f, 0.1f, 0.6f, 0.77485f},
        {17000, joined17000, joined17000, joined17000, 0.6f, 0.775f},
        {18976, 0.1f, 0.1f, 0.1f, 0.6f, 0.9232f},
        {19300, 0.0f, 0.0f, 0.1f, 0.6f, 0.9475f},
    };
    for (const Pin& p : pins) {
        SCOPED_TRACE(p.ms);
        runTo(p.ms);
        EXPECT_NEAR(part.box(5).randomness(), p.mainRandom, 1e-5);
        EXPECT_NEAR(part.box(4).randomness(), p.f5Random, 1e-5);
        EXPECT_NEAR(part.box(3).randomness(), p.f4Random, 1e-5);
        EXPECT_NEAR(part.box(3).alphaOverride(), p.f4Alpha, 1e-5);
        EXPECT_NEAR(part.box(0).alphaOverride(), p.f1Alpha, 1e-4);
        EXPECT_EQ(part.box(2).randomness(), 0.0f) << "F3 never jitters";
    }
    runTo(30000);
    EXPECT_NEAR(part.box(5).aspect(), 1.3f + 8.7f * 2166.0f / 8166.0f, 1e-4);
    EXPECT_NEAR(part.box(5).alphaOverride(), 0.7f - 0.7f * 2166.0f / 11166.0f, 1e-5);
}

TEST_F(BoxesPartTest, ShowsTheMainBoxTheFlareAndTheFadingBar) {
    // The main box glows on white from the start; the large squares are still transparent.
    runTo(100);
    EXPECT_PIXEL(yellowish, 320, 240);
    EXPECT_PIXEL(white, 420, 240);
    EXPECT_PIXEL(white, 100, 100);

    // The large square F1 has faded in around the others.
    runTo(12000);
    EXPECT_PIXEL(yellowish, 320, 240);
    EXPECT_PIXEL(yellowish, 320 + 130, 240);
    EXPECT_PIXEL(white, 320 + 170, 240);

    // All boxes go out together; the blue box starts from nothing.
    runTo(23584);
    for (float x : {100.0f, 320.0f, 450.0f}) EXPECT_PIXEL(white, x, 240);

    auto blueTint = [](const testgl::Rgba& p) { return p.r < 200 && p.b > p.r + 30 && p.b > 200; };
    runTo(24800);
    EXPECT_PIXEL(blueTint, 100, 100);
    EXPECT_PIXEL(blueTint, 320, 240);
    EXPECT_PIXEL(white, 630, 240);
    EXPECT_PIXEL(white, 320, 410);

    // The flare is over before the main box returns.
    runTo(25971);
    EXPECT_PIXEL(white, 100, 100);

    // The main box alone, 70 wide each way and 91 high each way; no ground line below it.
    runTo(26500);
    EXPECT_PIXEL(yellowish, 320, 240);
    EXPECT_PIXEL(yellowish, 320 + 60, 240);
    EXPECT_PIXEL(yellowish, 320, 240 + 85);
    EXPECT_PIXEL(white, 320 + 80, 240);
    EXPECT_PIXEL(white, 320, 240 + 100);
    EXPECT_PIXEL(white, 320, 440);
    EXPECT_PIXEL(white, 100, 100);

    // A narrow upright bar (half-width about 5, stretched to about 19 each way) fading out.
    runTo(30000);
    EXPECT_PIXEL(yellowish, 320, 240);
    EXPECT_PIXEL(yellowish, 320, 240 + 15);
    EXPECT_PIXEL(white, 320 + 12, 240);
    EXPECT_PIXEL(white, 320, 240 + 25);
}

}  // namespace
