// The GLU tessellator module against a real context: concave fills, winding independence,
// degenerate outlines, separate polygons and outlines longer than the slot buffer.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/Geometry.h"
#include "render/GLRenderer.h"
#include "render/Tessellator.h"
#include "support/GlTestContext.h"

namespace {

class TessellatorTest : public testgl::GlTest {
protected:
    GLRenderer renderer{640, 480};

    void SetUp() override {
        testgl::GlTest::SetUp();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The first begin sets the projection the tessellator draws under.
        renderer.begin(PrimitiveLines);
        renderer.end();
        tessInit();
    }

    void fill(const PointList& outline, float r, float g, float b, float a) {
        tessBeginPolygon(renderer, r, g, b, a);
        for (const Point2& p : outline) tessAddVertex(p.x, p.y);
        tessEndPolygon();
        renderer.flush();
    }

    static bool blank(const std::vector<uint8_t>& pixels) {
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (pixels[i] | pixels[i + 1] | pixels[i + 2]) return false;
        return true;
    }
};

bool white(const testgl::Rgba& p) { return p.r > 250 && p.g > 250 && p.b > 250; }
bool black(const testgl::Rgba& p) { return p.r == 0 && p.g == 0 && p.b == 0; }

// An L: a 200 x 200 square at (100, 100) without its top-right 100 x 100 quarter. Anticlockwise on screen.
const PointList lShape{{100, 100}, {200, 100}, {200, 200}, {300, 200}, {300, 300}, {100, 300}};

TEST_F(TessellatorTest, ConcaveOutlineIsFilledWithoutItsNotchWhicheverTheWinding) {
    fill(lShape, 1, 1, 1, 1);
    for (auto [x, y] : {std::pair{150, 150}, {150, 250}, {250, 250}, {110, 290}, {290, 210}})
        EXPECT_TRUE(white(testgl::pixelAtVirtual(x, y))) << x << "," << y;
    for (auto [x, y] : {std::pair{250, 150}, {210, 190}, {290, 110}, {50, 50}, {350, 250}})
        EXPECT_TRUE(black(testgl::pixelAtVirtual(x, y))) << "notch/outside " << x << "," << y;
    const std::vector<uint8_t> forward = testgl::wholeFrame();

    glClear(GL_COLOR_BUFFER_BIT);
    PointList reversed(lShape.rbegin(), lShape.rend());
    fill(reversed, 1, 1, 1, 1);
    EXPECT_TRUE(forward == testgl::wholeFrame()) << "clockwise and anticlockwise outlines must fill the same pixels";
}

TEST_F(TessellatorTest, OutlinesWithoutAreaDrawNothing) {
    for (const PointList& outline : {PointList{}, PointList{{10, 10}}, PointList{{10, 10}, {300, 300}},
                                     PointList{{10, 10}, {100, 100}, {300, 300}}}) {
        fill(outline, 1, 1, 1, 1);
        EXPECT_TRUE(blank(testgl::wholeFrame())) << outline.size() << " points";
    }
}

TEST_F(TessellatorTest, EachPolygonHasItsOwnColourAndPoints) {
    fill({{20, 20}, {120, 20}, {120, 120}, {20, 120}}, 1, 0, 0, 1);
    fill({{400, 300}, {500, 300}, {500, 400}, {400, 400}}, 0, 0, 1, 1);
    testgl::Rgba a = testgl::pixelAtVirtual(70, 70);
    testgl::Rgba b = testgl::pixelAtVirtual(450, 350);
    EXPECT_TRUE(a.r > 250 && a.b == 0);
    EXPECT_TRUE(b.b > 250 && b.r == 0);
    // Had the second polygon kept the first one's points, it would cover the space between them.
    EXPECT_TRUE(black(testgl::pixelAtVirtual(260, 210)));

    // With blending on (as the renderer leaves it), alpha gives a translucent fill.
    renderer.setSmooth(true);
    renderer.setSmooth(false);
    fill({{400, 20}, {500, 20}, {500, 120}, {400, 120}}, 1, 1, 1, 0.5f);
    EXPECT_NEAR(testgl::pixelAtVirtual(450, 70).g, 128, 3);
}

TEST_F(TessellatorTest, OutlinesLongerThanTheSlotBufferStillFill) {
    PointList circle;
    for (int i = 0; i < 2500; ++i) {
        const double a = 2 * M_PI * i / 2500;
        circle.push_back({static_cast<float>(320 + 150 * std::cos(a)), static_cast<float>(240 + 150 * std::sin(a))});
    }
    fill(circle, 1, 1, 1, 1);
    for (auto [x, y] : {std::pair{320, 240}, {460, 240}, {320, 105}, {220, 340}})
        EXPECT_TRUE(white(testgl::pixelAtVirtual(x, y))) << x << "," << y;
    for (auto [x, y] : {std::pair{180, 100}, {470, 240}, {460, 380}})
        EXPECT_TRUE(black(testgl::pixelAtVirtual(x, y))) << x << "," << y;

    // A short outline afterwards uses the first slots again, unaffected.
    glClear(GL_COLOR_BUFFER_BIT);
    fill(lShape, 1, 1, 1, 1);
    EXPECT_TRUE(white(testgl::pixelAtVirtual(150, 250)));
    EXPECT_TRUE(black(testgl::pixelAtVirtual(250, 150)));
    EXPECT_TRUE(black(testgl::pixelAtVirtual(320, 240)));
}

TEST_F(TessellatorTest, SelfCrossingOutlineFillsBothLobesAndLeavesLaterPolygonsAlone) {
    // A trembling cloud outline can cross itself: the bow tie must still be filled, lobe by lobe,
    // and the gaps between the lobes left empty.
    fill({{100, 100}, {300, 300}, {300, 100}, {100, 300}}, 1, 1, 1, 1);
    EXPECT_TRUE(white(testgl::pixelAtVirtual(120, 200)));
    EXPECT_TRUE(white(testgl::pixelAtVirtual(280, 200)));
    EXPECT_TRUE(black(testgl::pixelAtVirtual(200, 120)));
    EXPECT_TRUE(black(testgl::pixelAtVirtual(200, 280)));
    glClear(GL_COLOR_BUFFER_BIT);
    fill(lShape, 1, 1, 1, 1);
    EXPECT_TRUE(white(testgl::pixelAtVirtual(150, 250)));
    EXPECT_TRUE(black(testgl::pixelAtVirtual(250, 150)));
}

}  // namespace
