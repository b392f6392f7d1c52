// Where the picture goes in the window (stretched, or 4:3 with black bars) and the gated renderer
// that holds drawing back while a start is skipped to, against a real context.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "render/GLRenderer.h"
#include "render/GatedRenderer.h"
#include "render/Viewport.h"
#include "support/GlTestContext.h"

namespace {

TEST(PictureRect, LargestCentred4By3RectangleOrTheWholeDrawable) {
    const struct {
        int w, h;
        bool keep;
        PictureRect expected;
    } cases[] = {
        {1280, 720, true, {160, 0, 960, 720}},   // wide: bands left and right
        {960, 720, true, {0, 0, 960, 720}},      // exactly 4:3: no bars
        {800, 800, true, {0, 100, 800, 600}},    // tall: bands above and below
        {1001, 600, true, {100, 0, 800, 600}},   // odd margin: the extra pixel goes right
        {601, 1000, true, {0, 275, 601, 450}},   // 4:3 rounded down to fit
        {1280, 720, false, {0, 0, 1280, 720}},   // stretch
        {0, 480, true, {0, 0, 0, 480}},          // nothing to fit in
    };
    for (const auto& c : cases) {
        const PictureRect r = pictureRect(c.w, c.h, c.keep);
        EXPECT_EQ(r.x, c.expected.x) << c.w << " x " << c.h;
        EXPECT_EQ(r.y, c.expected.y) << c.w << " x " << c.h;
        EXPECT_EQ(r.width, c.expected.width) << c.w << " x " << c.h;
        EXPECT_EQ(r.height, c.expected.height) << c.w << " x " << c.h;
    }
}

class PicturePlaceTest : public testgl::GlTest {
protected:
    void TearDown() override { applyPictureRect(pictureRect(640, 480, false), 640, 480); }
};

TEST_F(PicturePlaceTest, BarsStayBlackWhateverThePartClearsAndDraws) {
    // The 640 x 480 test window stands in for a 640 x 360 drawable (its bottom 360 rows): a 480 x 360
    // picture with 80-pixel bands. Stale colour in the bands must go at the next clear.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    applyPictureRect(pictureRect(640, 360, true), 640, 360);
    GLRenderer renderer(640, 360);
    renderer.clear(1, 1, 1);
    // A wide line across the whole virtual space may not reach into the bands either.
    renderer.setLineWidth(8.0f);
    renderer.begin(PrimitiveLines);
    renderer.colour(0, 0, 1, 1);
    renderer.vertex(-50, 240, 0);
    renderer.vertex(690, 240, 0);
    renderer.end();
    renderer.setLineWidth(1.0f);
    renderer.flush();
    const int row = 479 - 180;  // the middle row of the picture, counted from the top of the window
    for (int x : {0, 40, 79, 560, 600, 639}) {
        const testgl::Rgba p = testgl::pixelAt(x, row);
        EXPECT_TRUE(p.r < 10 && p.g < 10 && p.b < 10) << "band pixel " << x << " is " << +p.r << "," << +p.g << "," << +p.b;
    }
    const testgl::Rgba inside = testgl::pixelAt(200, row - 60);
    EXPECT_TRUE(inside.r > 240 && inside.g > 240 && inside.b > 240) << "the picture was not cleared white";
    const testgl::Rgba line = testgl::pixelAt(320, row);
    EXPECT_TRUE(line.b > 200 && line.r < 50) << "the line is missing inside the picture";
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST) == GL_FALSE);
    applyPictureRect(pictureRect(640, 480, true), 640, 480);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)) << "a picture that fills the drawable needs no scissor";
}

TEST_F(PicturePlaceTest, ShutGateDrawsNothingButKeepsStateAndRestoresSmoothing) {
    GLRenderer inner(640, 480);
    GatedRenderer gate(inner);
    gate.setSmooth(false);
    gate.setDrawing(false);
    gate.clear(1, 1, 1);
    gate.begin(PrimitivePolygon);
    gate.colour(1, 1, 1, 1);
    gate.vertex(0, 0, 0);
    gate.vertex(640, 0, 0);
    gate.vertex(640, 480, 0);
    gate.end();
    gate.setLineWidth(3.0f);
    gate.setSmooth(true);
    EXPECT_FALSE(inner.isSmooth()) << "smoothing reached the renderer while shut";
    gate.setSmooth(false);
    EXPECT_FALSE(gate.isSmooth());
    gate.flush();
    const testgl::Rgba p = testgl::pixelAt(600, 50);
    EXPECT_TRUE(p.r < 10 && p.g < 10 && p.b < 10) << "a shut gate drew";
    EXPECT_FLOAT_EQ(inner.lineWidth(), 3.0f) << "line width is state and must go through";
    // Opening sets what the skipped frames left: smoothing off, but blending on, as after a real
    // switch on and off.
    gate.setDrawing(true);
    EXPECT_FALSE(inner.isSmooth());
    gate.begin(PrimitiveLines);
    gate.vertex(0, 470, 0);
    gate.vertex(10, 470, 0);
    gate.end();
    gate.flush();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FLOAT_EQ(inner.lineWidth(), 3.0f);
    gate.setLineWidth(1.0f);
    glDisable(GL_BLEND);
}

}  // namespace
