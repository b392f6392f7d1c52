// The GL renderer's batches against a real context: primitives drawn through it cover and shade
// exactly the pixels OpenGL's own primitives would, every overlap in the order given, in as few
// draws as their state and overlaps allow, and a frame that repeats allocates nothing.
// The shader calls that put the fixed-function state back after the shader backend has drawn.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "render/GLRenderer.h"
#include "render/WebGLBackend.h"
#include "base/Image.h"
#include "support/AllocationCounter.h"
#include "support/GlTestContext.h"

namespace {

class GLBatchTest : public testgl::GlTest {
protected:
    void TearDown() override {
        renderer.setTexturing(false);
        renderer.setSmooth(false);
        renderer.flush();
    }

    static void clearTo(float grey) {
        glClearColor(grey, grey, grey, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    GLRenderer renderer{640, 480};
};

struct Corner {
    float x, y, r, g, b, a;
};

// Translucent, shaded shapes with edges at fractional positions, where any other split into
// triangles or any other line rasterisation shows.
const std::vector<Corner> pentagon{{100.3f, 40.7f, 1, 0, 0, 0.9f},
                                   {220.6f, 90.2f, 0, 1, 0, 0.5f},
                                   {190.1f, 230.9f, 0, 0, 1, 0.7f},
                                   {80.8f, 210.4f, 1, 1, 0, 0.3f},
                                   {40.2f, 120.5f, 0, 1, 1, 1.0f}};
const std::vector<Corner> quads{{300.5f, 40.2f, 1, 0, 0, 1},     {310.1f, 200.7f, 0, 1, 0, 0.4f},
                                {420.9f, 220.3f, 0, 0, 1, 0.8f}, {440.4f, 30.6f, 1, 1, 1, 0.6f},
                                {460.2f, 60.1f, 1, 0, 1, 1},     {470.7f, 180.8f, 0, 0, 0, 0.5f},
                                {600.3f, 170.2f, 1, 1, 0, 0.9f}, {590.6f, 50.4f, 0, 1, 1, 0.2f}};
const std::vector<Corner> strip{{40.5f, 300.2f, 1, 0, 0, 1},     {60.1f, 440.7f, 0, 1, 0, 0.6f},
                                {140.9f, 290.3f, 0, 0, 1, 0.8f}, {170.4f, 450.6f, 1, 1, 1, 0.5f},
                                {260.2f, 310.1f, 1, 0, 1, 1},    {250.7f, 430.8f, 0, 1, 1, 0.7f}};
// The pentagon under half a level of alpha (one corner below none, which clamps to none), and so
// but at one corner, which has a level.
const std::vector<Corner> clearPentagon{{100.3f, 40.7f, 1, 0, 0, 0},
                                        {220.6f, 90.2f, 0, 1, 0, 0.0019f},
                                        {190.1f, 230.9f, 0, 0, 1, -0.5f},
                                        {80.8f, 210.4f, 1, 1, 0, 0.001f},
                                        {40.2f, 120.5f, 0, 1, 1, 0}};
const std::vector<Corner> faintPentagon{{100.3f, 40.7f, 1, 0, 0, 0},
                                        {220.6f, 90.2f, 0, 1, 0, 0.0019f},
                                        {190.1f, 230.9f, 0, 0, 1, 1.0f / 255.0f},
                                        {80.8f, 210.4f, 1, 1, 0, 0},
                                        {40.2f, 120.5f, 0, 1, 1, 0}};
const std::vector<Corner> loop{{330.4f, 300.3f, 1, 1, 1, 1},
                               {610.2f, 320.9f, 1, 0, 0, 0.8f},
                               {580.7f, 460.1f, 0, 1, 0, 0.6f},
                               {350.9f, 440.6f, 0, 0, 1, 0.9f},
                               {420.1f, 350.2f, 1, 1, 0, 0.5f}};

template <typename Corners>
void drawCorners(Renderer& r, int code, const Corners& corners) {
    r.begin(code);
    for (const Corner& c : corners) {
        r.colour(c.r, c.g, c.b, c.a);
        r.vertex(c.x, c.y, 0.0f);
    }
    r.end();
}
void drawThrough(Renderer& r, int code, const std::vector<Corner>& corners) { drawCorners(r, code, corners); }
// A list written in place, without a vector (and its allocation) in between.
void drawThrough(Renderer& r, int code, std::initializer_list<Corner> corners) { drawCorners(r, code, corners); }

void drawStraight(GLenum mode, const std::vector<Corner>& corners) {
    glBegin(mode);
    for (const Corner& c : corners) {
        glColor4f(c.r, c.g, c.b, c.a);
        glVertex2f(c.x, c.y);
    }
    glEnd();
}

TEST_F(GLBatchTest, EveryFilledShapeMatchesOpenGLsOwnPrimitivePixelForPixel) {
    struct Case {
        const char* name;
        std::function<void(Renderer&)> through;
        std::function<void()> straight;
    };
    const Case cases[] = {
        {"polygon", [](Renderer& r) { drawThrough(r, PrimitivePolygon, pentagon); },
         [] { drawStraight(GL_POLYGON, pentagon); }},
        {"quads", [](Renderer& r) { drawThrough(r, PrimitiveQuads, quads); }, [] { drawStraight(GL_QUADS, quads); }},
        {"triangle strip", [](Renderer& r) { drawThrough(r, PrimitiveTriangleStrip, strip); },
         [] { drawStraight(GL_TRIANGLE_STRIP, strip); }},
        {"triangle fan", [](Renderer& r) { drawThrough(r, PrimitiveTriangleFan, pentagon); },
         [] { drawStraight(GL_TRIANGLE_FAN, pentagon); }},
        {"triangles", [](Renderer& r) { drawThrough(r, PrimitiveTriangles, strip); },
         [] { drawStraight(GL_TRIANGLES, strip); }},
        // Left out by the renderer, as blending it changes nothing; the faint one is drawn.
        {"polygon under half a level of alpha at every corner", [](Renderer& r) { drawThrough(r, PrimitivePolygon, clearPentagon); },
         [] { drawStraight(GL_POLYGON, clearPentagon); }},
        {"polygon so but at one corner", [](Renderer& r) { drawThrough(r, PrimitivePolygon, faintPentagon); },
         [] { drawStraight(GL_POLYGON, faintPentagon); }},
    };
    for (const Case& c : cases) {
        // Blending on (as after the show's first smoothing), over a grey that blending changes.
        renderer.setSmooth(true);
        clearTo(0.3f);
        c.through(renderer);
        c.through(renderer);  // twice in one batch: translucent overlap shows the order as well
        renderer.flush();
        const std::vector<uint8_t> batched = testgl::wholeFrame();

        // The renderer left OpenGL in the state it drew with: the same shape straight on top of it.
        clearTo(0.3f);
        c.straight();
        c.straight();
        const std::vector<uint8_t> straight = testgl::wholeFrame();
        size_t differing = 0;
        for (size_t i = 0; i < batched.size(); ++i) differing += batched[i] != straight[i];
        EXPECT_EQ(differing, 0u) << c.name;
    }
}

// Lines drawn through the renderer (as triangles) and by OpenGL itself, each on black: how far
// apart the red channels of the two frames are.
struct LineComparison {
    int largest = 0;        // the largest difference of one pixel, in levels of 255
    double meanOver = 0.0;  // the mean difference over the pixels either frame lit
    double inkRatio = 0.0;  // the renderer's summed coverage over OpenGL's
    int largestAway = 0;    // the same, over pixels more than 3 pixels from every end point
    size_t differing = 0;   // pixels that differ at all
    size_t lit = 0;         // pixels either frame lit
};

LineComparison compareLines(GLRenderer& renderer, GLenum mode, const std::vector<Corner>& corners, float width,
                            bool smooth) {
    renderer.setSmooth(true);  // blending on for good, as in the show
    renderer.setSmooth(smooth);
    renderer.setLineWidth(width);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    drawThrough(renderer, mode == GL_LINE_LOOP ? PrimitiveLineLoop : PrimitiveLines, corners);
    renderer.flush();
    renderer.setLineWidth(1.0f);
    const std::vector<uint8_t> through = testgl::wholeFrame();

    glClear(GL_COLOR_BUFFER_BIT);
    if (smooth) glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glLineWidth(width);
    drawStraight(mode, corners);
    glLineWidth(1.0f);
    glDisable(GL_LINE_SMOOTH);
    const std::vector<uint8_t> straight = testgl::wholeFrame();

    LineComparison result;
    double sumThrough = 0, sumStraight = 0, sumDifference = 0;
    size_t lit = 0;
    for (size_t i = 0; i < through.size(); i += 4) {
        const int a = through[i], b = straight[i];
        result.largest = std::max(result.largest, std::abs(a - b));
        result.differing += a != b;
        // The test window is 640 x 480: pixels and virtual units coincide; row 0 is the bottom.
        const float px = static_cast<float>((i / 4) % 640) + 0.5f, py = 479.5f - static_cast<float>((i / 4) / 640);
        const bool away = std::all_of(corners.begin(), corners.end(), [&](const Corner& c) {
            return (c.x - px) * (c.x - px) + (c.y - py) * (c.y - py) > 9.0f;
        });
        if (away) result.largestAway = std::max(result.largestAway, std::abs(a - b));
        sumThrough += a;
        sumStraight += b;
        if (a > 0 || b > 0) {
            sumDifference += std::abs(a - b);
            ++lit;
        }
    }
    result.lit = lit;
    result.meanOver = lit ? sumDifference / static_cast<double>(lit) : 0.0;
    result.inkRatio = sumStraight > 0 ? sumThrough / sumStraight : 0.0;
    return result;
}

// Blended sprites drop their clear texels before blending (an alpha test): the picture is the one
// blending every texel gives, over a background that any blend at all would change.
TEST_F(GLBatchTest, BlendedSpritesLeaveThePixelsOfBlendingEveryTexel) {
    // Four by four texels, clear ones among them, and some faint.
    const uint32_t texels[16] = {0x00FFFFFF, 0xFF0000FF, 0x01FF00FF, 0x80FF0000, 0x00000000, 0x40FF8000,
                                 0xFF2040C0, 0x00FFFFFF, 0xFFC04020, 0x02000080, 0x00FF00FF, 0xFF000000,
                                 0x20FF00FF, 0x00FFFF00, 0xFF00FFFF, 0x60102030};
    const Image image(texels, 4, 4, false);
    const struct {
        float x, y, s, t;
    } corners[4] = {{40.3f, 30.6f, -0.2f, -0.3f}, {600.1f, 50.2f, 1.6f, -0.3f}, {580.7f, 450.9f, 1.6f, 1.4f},
                    {20.2f, 430.4f, -0.2f, 1.4f}};
    renderer.setSmooth(true);
    clearTo(0.4f);
    renderer.setTexturing(true);
    renderer.bindTexture(&image);
    renderer.colour(0.9f, 0.7f, 1.0f, 0.8f);
    renderer.begin(PrimitiveQuads);
    for (const auto& c : corners) {
        renderer.texCoord(c.s, c.t);
        renderer.vertex(c.x, c.y, 0);
    }
    renderer.end();
    renderer.flush();
    const std::vector<uint8_t> batched = testgl::wholeFrame();

    // The same texture is still bound and enabled: the quad straight, every texel blended.
    clearTo(0.4f);
    glDisable(GL_ALPHA_TEST);
    glBegin(GL_QUADS);
    glColor4f(0.9f, 0.7f, 1.0f, 0.8f);
    for (const auto& c : corners) {
        glTexCoord2f(c.s, c.t);
        glVertex2f(c.x, c.y);
    }
    glEnd();
    const std::vector<uint8_t> straight = testgl::wholeFrame();
    size_t differing = 0, background = 0;
    for (size_t i = 0; i < batched.size(); ++i) differing += batched[i] != straight[i];
    for (size_t i = 0; i < batched.size(); i += 4) background += straight[i] == straight[i + 1];
    EXPECT_EQ(differing, 0u);
    EXPECT_LT(background, batched.size() / 4 / 2) << "the sprite should cover most of the picture";
}

TEST_F(GLBatchTest, SmoothedLinesCoverWhatOpenGLsSmoothedLinesCover) {
    // White lines at fractional positions, of every slope, and widths from under one pixel to four.
    const std::vector<Corner> spokes{{320.3f, 240.6f, 1, 1, 1, 1}, {600.7f, 250.2f, 1, 1, 1, 1},
                                     {320.3f, 240.6f, 1, 1, 1, 1}, {420.1f, 460.4f, 1, 1, 1, 1},
                                     {320.3f, 240.6f, 1, 1, 1, 1}, {60.6f, 100.9f, 1, 1, 1, 1},
                                     {320.3f, 240.6f, 1, 1, 1, 1}, {330.2f, 20.3f, 1, 1, 1, 1},
                                     {100.4f, 400.5f, 1, 1, 1, 1}, {250.8f, 400.5f, 1, 1, 1, 1}};
    struct Case {
        const char* name;
        GLenum mode;
        const std::vector<Corner>* corners;
        float width;
    };
    const Case cases[] = {{"spokes, width 1", GL_LINES, &spokes, 1.0f},
                          {"spokes, width 0.5", GL_LINES, &spokes, 0.5f},
                          {"spokes, width 1.5", GL_LINES, &spokes, 1.5f},
                          {"spokes, width 2", GL_LINES, &spokes, 2.0f},
                          {"spokes, width 4", GL_LINES, &spokes, 4.0f},
                          {"a shaded loop, its closing side too", GL_LINE_LOOP, &loop, 1.5f}};
    for (const Case& c : cases) {
        const LineComparison d = compareLines(renderer, c.mode, *c.corners, c.width, true);
        // Along their length the two agree to a level or two. OpenGL fades a line's ends over a
        // pixel, where the triangles end square: end pixels differ by up to 0.4 of the colour,
        // with the same ink on the whole.
        EXPECT_LE(d.largestAway, 3) << c.name;
        EXPECT_LE(d.largest, 110) << c.name;
        EXPECT_LE(d.meanOver, 5.0) << c.name;
        EXPECT_NEAR(d.inkRatio, 1.0, 0.02) << c.name;
    }
}

TEST_F(GLBatchTest, AliasedLinesLightOpenGLsPixels) {
    // Ends and centre lines away from pixel centres and diamond edges, where rounding could tip a
    // pixel either way; widths as the tiles' edges use them.
    const std::vector<Corner> lines{{20.3f, 30.2f, 1, 1, 1, 1},   {600.7f, 90.9f, 1, 1, 1, 1},
                                    {40.2f, 460.1f, 1, 1, 1, 1},  {120.9f, 40.4f, 1, 1, 1, 1},
                                    {610.4f, 400.3f, 1, 1, 1, 1}, {200.1f, 420.7f, 1, 1, 1, 1},
                                    {300.7f, 100.8f, 1, 1, 1, 1}, {300.7f, 300.2f, 1, 1, 1, 1}};
    for (const float width : {1.0f, 2.0f, 3.0f}) {
        const LineComparison d = compareLines(renderer, GL_LINES, lines, width, false);
        // Where the centre line passes within a thousandth of a pixel of a pixel's edge, OpenGL's
        // fixed-point stepping and the triangles' edges may each pick a side: a few such pixels,
        // one column apart, out of thousands.
        EXPECT_LE(d.differing, d.lit / 200) << "width " << width << ": " << d.differing << " of " << d.lit;
        EXPECT_NEAR(d.inkRatio, 1.0, 0.001) << "width " << width;
    }
}

TEST_F(GLBatchTest, PrimitivesSharingTheirStateGoInOneDrawAndOnlyVisibleChangesSplit) {
    uint32_t pixels[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    Image sprite(pixels, 2, 2, false);
    const auto fill = [&](float x, float y = 10) {
        drawThrough(renderer, PrimitivePolygon, {{x, y, 1, 1, 1, 1}, {x + 5, y, 1, 1, 1, 1}, {x, y + 5, 1, 1, 1, 1}});
    };
    const auto line = [&](float x) {
        drawThrough(renderer, PrimitiveLines, {{x, 12, 1, 1, 1, 1}, {x + 5, 12, 1, 1, 1, 1}});
    };
    const auto textured = [&](float x, float y = 10) {
        renderer.setTexturing(true);
        renderer.bindTexture(&sprite);
        fill(x, y);
        renderer.setTexturing(false);
    };
    struct Case {
        const char* name;
        std::function<void()> draw;
        uint64_t draws;
    };
    const Case cases[] = {
        {"100 fills, colours apart",
         [&] {
             for (int i = 0; i < 100; ++i) {
                 renderer.colour(0, 0, 1, 1);
                 fill(i * 6.0f);
             }
         },
         1},
        {"fills and lines over each other, line width and smoothing changing between them",
         [&] {
             renderer.setSmooth(true);
             for (int i = 0; i < 10; ++i) {
                 renderer.setLineWidth(1.0f + i);
                 renderer.setSmooth(i % 2 == 0);
                 renderer.setPolygonSmooth(i % 3 == 0);
                 fill(i * 2.0f);
                 line(i * 2.0f);
             }
             renderer.setLineWidth(1.0f);
             renderer.setSmooth(false);
         },
         1},
        {"a fill, a textured fill far from it, a fill: the second fill joins the first",
         [&] {
             fill(0);
             textured(100);
             fill(300);
         },
         2},
        {"a fill, a textured fill over it, a fill over that: three in order",
         [&] {
             fill(0);
             textured(2);
             fill(4);
         },
         3},
        {"fills alternating with textured fills, all apart: two batches",
         [&] {
             for (int i = 0; i < 50; ++i) {
                 fill(i * 12.0f);
                 textured(i * 12.0f, 100);
             }
         },
         2},
        {"nothing drawn", [] {}, 0},
    };
    for (const Case& c : cases) {
        renderer.flush();
        const uint64_t before = renderer.drawCalls();
        c.draw();
        renderer.flush();
        EXPECT_EQ(renderer.drawCalls() - before, c.draws) << c.name;
    }
}

TEST_F(GLBatchTest, ALaterFillCoversAnEarlierEdgeWhereBladesCross) {
    // Two blades, each a fill and then its smoothed edge, crossing: the second blade's fill lies
    // over the first one's edge, and all of it is one draw.
    renderer.setSmooth(true);
    renderer.setLineWidth(2.0f);
    const std::vector<Corner> first{{100, 100, 0, 1, 0, 1}, {120, 100, 0, 1, 0, 1}, {120, 300, 0, 1, 0, 1},
                                    {100, 300, 0, 1, 0, 1}};
    const std::vector<Corner> firstEdge{{120, 100, 1, 1, 1, 1}, {120, 300, 1, 1, 1, 1}};
    const std::vector<Corner> second{{60, 190, 0, 0, 1, 1}, {200, 190, 0, 0, 1, 1}, {200, 210, 0, 0, 1, 1},
                                     {60, 210, 0, 0, 1, 1}};
    const std::vector<Corner> secondEdge{{60, 210, 1, 0, 0, 1}, {200, 210, 1, 0, 0, 1}};
    clearTo(0.0f);
    renderer.flush();
    const uint64_t before = renderer.drawCalls();
    drawThrough(renderer, PrimitivePolygon, first);
    drawThrough(renderer, PrimitiveLines, firstEdge);
    drawThrough(renderer, PrimitivePolygon, second);
    drawThrough(renderer, PrimitiveLines, secondEdge);
    renderer.flush();
    renderer.setLineWidth(1.0f);
    EXPECT_EQ(renderer.drawCalls() - before, 1u);
    const testgl::Rgba crossing = testgl::pixelAtVirtual(120, 200);
    EXPECT_TRUE(crossing.b > 240 && crossing.r < 10 && crossing.g < 10) << "the earlier edge shows through the fill";
    const testgl::Rgba edgeAbove = testgl::pixelAtVirtual(120, 150);
    EXPECT_TRUE(edgeAbove.r > 200 && edgeAbove.g > 200 && edgeAbove.b > 200);
    const testgl::Rgba laterEdge = testgl::pixelAtVirtual(110, 210);
    EXPECT_TRUE(laterEdge.r > 200 && laterEdge.g < 10) << "the later edge lies over the earlier fill";
}

TEST_F(GLBatchTest, LaterPrimitivesCoverEarlierOnesAcrossBatchesAndClears) {
    // Red fill, a white smoothed line 4 wide across it, a blue fill over the line's middle.
    drawThrough(renderer, PrimitivePolygon,
                {{100, 100, 1, 0, 0, 1}, {300, 100, 1, 0, 0, 1}, {300, 300, 1, 0, 0, 1}, {100, 300, 1, 0, 0, 1}});
    renderer.setSmooth(true);
    renderer.setLineWidth(4.0f);
    drawThrough(renderer, PrimitiveLines, {{50, 200, 1, 1, 1, 1}, {350, 200, 1, 1, 1, 1}});
    renderer.setLineWidth(1.0f);
    renderer.setSmooth(false);
    drawThrough(renderer, PrimitivePolygon,
                {{180, 150, 0, 0, 1, 1}, {220, 150, 0, 0, 1, 1}, {220, 250, 0, 0, 1, 1}, {180, 250, 0, 0, 1, 1}});
    renderer.flush();
    const testgl::Rgba onLine = testgl::pixelAtVirtual(120, 200);
    const testgl::Rgba covered = testgl::pixelAtVirtual(200, 200);
    const testgl::Rgba red = testgl::pixelAtVirtual(120, 120);
    EXPECT_TRUE(onLine.r > 240 && onLine.g > 240 && onLine.b > 240);
    EXPECT_TRUE(covered.b > 240 && covered.r < 10 && covered.g < 10);
    EXPECT_TRUE(red.r > 240 && red.g < 10);

    // Drawn before a clear, gone after it, even though it was only held back.
    drawThrough(renderer, PrimitivePolygon, {{0, 0, 1, 1, 1, 1}, {640, 0, 1, 1, 1, 1}, {640, 480, 1, 1, 1, 1}});
    renderer.clear(0, 0, 0);
    renderer.flush();
    EXPECT_EQ(testgl::pixelAtVirtual(600, 20).r, 0);
}

// Thousands of fills and smoothed lines, then six thousand sprites: the show's busiest kinds of frame.
void drawBusyFrame(Renderer& renderer, const Image& sprite) {
    renderer.clear(1, 1, 1);
    for (int i = 0; i < 3000; ++i) {
        const float x = static_cast<float>(i % 600);
        renderer.setSmooth(false);
        drawThrough(renderer, PrimitiveQuads,
                    {{x, 10, 0, 1, 0, 1}, {x, 50, 0, 1, 0, 1}, {x + 4, 50, 0, 1, 0, 1}, {x + 4, 10, 0, 1, 0, 1}});
        renderer.setSmooth(true);
        drawThrough(renderer, PrimitiveLines, {{x, 10, 0, 0.5f, 0, 1}, {x, 50, 0, 0.5f, 0, 1}});
    }
    renderer.setTexturing(true);
    renderer.bindTexture(&sprite);
    for (int i = 0; i < 6000; ++i)
        drawThrough(renderer, 16,
                    {{10, 100, 0, 0, 0, 1}, {10, 120, 0, 0, 0, 1}, {30, 120, 0, 0, 0, 1}, {30, 100, 0, 0, 0, 1}});
    renderer.setTexturing(false);
    renderer.flush();
}

// Operator new calls made by the frame after it has been drawn often enough for the driver:
// llvmpipe compiles faster code for a shader it has used often, with LLVM, which allocates
// through the same operator new.
long allocationsOfARepeatedFrame(Renderer& renderer, const Image& sprite) {
    for (int i = 0; i < 6; ++i) drawBusyFrame(renderer, sprite);
    allocationCount = 0;
    countAllocations = true;
    drawBusyFrame(renderer, sprite);
    countAllocations = false;
    return allocationCount.load();
}

TEST_F(GLBatchTest, AFrameThatRepeatsAllocatesNothing) {
    uint32_t pixels[4] = {0x80000000u, 0xFF000000u, 0x40000000u, 0x00000000u};
    Image sprite(pixels, 2, 2, false);
    EXPECT_EQ(allocationsOfARepeatedFrame(renderer, sprite), 0);
}

TEST_F(GLBatchTest, AFrameThatRepeatsAllocatesNothingThroughTheShaderBackendEither) {
    uint32_t pixels[4] = {0x80000000u, 0xFF000000u, 0x40000000u, 0x00000000u};
    Image sprite(pixels, 2, 2, false);
    {
        BatchRenderer shaders(std::make_unique<WebGLBackend>());
        EXPECT_EQ(allocationsOfARepeatedFrame(shaders, sprite), 0);
        // Drawn at all: six thousand sprites black out their place, the fills turn the white green.
        EXPECT_LT(testgl::pixelAtVirtual(20, 110).r, 10);
        const testgl::Rgba fill = testgl::pixelAtVirtual(200, 30);
        EXPECT_TRUE(fill.r == 0 && fill.g > 100 && fill.b == 0);
    }
    // Back to the fixed-function state the other tests draw with.
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (GLuint i = 0; i < 3; ++i) glDisableVertexAttribArray(i);
}

}  // namespace
