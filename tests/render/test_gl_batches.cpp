// The GL renderer's batches against a real context: primitives drawn through it cover and shade
// exactly the pixels OpenGL's own primitives would, every overlap in the order given, in as few
// draws as their state and overlaps allow, and a frame that repeats allocates nothing.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "render/GLRenderer.h"
#include "resources/Image.h"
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

TEST_F(GLBatchTest, EveryShapeMatchesOpenGLsOwnPrimitivePixelForPixel) {
    struct Case {
        const char* name;
        bool smooth;
        float width;
        std::function<void(Renderer&)> through;
        std::function<void()> straight;
    };
    const Case cases[] = {
        {"polygon", false, 1, [](Renderer& r) { drawThrough(r, PrimitivePolygon, pentagon); },
         [] { drawStraight(GL_POLYGON, pentagon); }},
        {"quads", false, 1, [](Renderer& r) { drawThrough(r, PrimitiveQuads, quads); },
         [] { drawStraight(GL_QUADS, quads); }},
        {"triangle strip", false, 1, [](Renderer& r) { drawThrough(r, PrimitiveTriangleStrip, strip); },
         [] { drawStraight(GL_TRIANGLE_STRIP, strip); }},
        {"triangle fan", false, 1, [](Renderer& r) { drawThrough(r, PrimitiveTriangleFan, pentagon); },
         [] { drawStraight(GL_TRIANGLE_FAN, pentagon); }},
        {"triangles", false, 1, [](Renderer& r) { drawThrough(r, PrimitiveTriangles, strip); },
         [] { drawStraight(GL_TRIANGLES, strip); }},
        {"smooth line loop 1.5 wide", true, 1.5f, [](Renderer& r) { drawThrough(r, PrimitiveLineLoop, loop); },
         [] { drawStraight(GL_LINE_LOOP, loop); }},
        {"smooth lines 2 wide", true, 2.0f, [](Renderer& r) { drawThrough(r, PrimitiveLines, quads); },
         [] { drawStraight(GL_LINES, quads); }},
        {"plain lines", false, 1.0f, [](Renderer& r) { drawThrough(r, PrimitiveLines, strip); },
         [] { drawStraight(GL_LINES, strip); }},
    };
    for (const Case& c : cases) {
        // Blending on (as after the show's first smoothing), over a grey that blending changes.
        renderer.setSmooth(true);
        renderer.setSmooth(c.smooth);
        renderer.setLineWidth(c.width);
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

TEST_F(GLBatchTest, PrimitivesSharingTheirStateGoInOneDrawAndOnlyVisibleChangesSplit) {
    const auto fill = [&](float x) {
        drawThrough(renderer, PrimitivePolygon, {{x, 10, 1, 1, 1, 1}, {x + 5, 10, 1, 1, 1, 1}, {x, 15, 1, 1, 1, 1}});
    };
    const auto line = [&](float x) {
        drawThrough(renderer, PrimitiveLines, {{x, 20, 1, 1, 1, 1}, {x + 5, 20, 1, 1, 1, 1}});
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
        {"fills with line width and line smoothing changing between them",
         [&] {
             for (int i = 0; i < 10; ++i) {
                 renderer.setLineWidth(1.0f + i);
                 fill(i * 6.0f);
             }
             renderer.setLineWidth(1.0f);
         },
         1},
        {"lines with polygon smoothing changing between them",
         [&] {
             renderer.setSmooth(true);
             for (int i = 0; i < 10; ++i) {
                 renderer.setPolygonSmooth(i % 2 == 0);
                 line(i * 6.0f);
             }
             renderer.setSmooth(false);
         },
         1},
        {"a fill, lines far from it, a fill: the second fill joins the first",
         [&] {
             fill(0);
             line(100);
             line(200);
             fill(300);
         },
         2},
        {"a fill, a line over it, a fill over the line: three in order",
         [&] {
             fill(0);
             line(0);
             drawThrough(renderer, PrimitivePolygon, {{0, 18, 1, 1, 1, 1}, {5, 18, 1, 1, 1, 1}, {0, 22, 1, 1, 1, 1}});
         },
         3},
        {"fills alternating with lines, all apart: two batches",
         [&] {
             for (int i = 0; i < 50; ++i) {
                 fill(i * 12.0f);
                 drawThrough(renderer, PrimitiveLines,
                             {{i * 12.0f, 100, 1, 1, 1, 1}, {i * 12.0f + 5, 100, 1, 1, 1, 1}});
             }
         },
         2},
        {"smoothing lines on and off, crossing",
         [&] {
             line(0);
             renderer.setSmooth(true);
             line(2);
             renderer.setSmooth(false);
             line(4);
         },
         3},
        {"line widths",
         [&] {
             line(0);
             renderer.setLineWidth(2.0f);
             line(10);
             renderer.setLineWidth(1.0f);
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

TEST_F(GLBatchTest, AFrameThatRepeatsAllocatesNothing) {
    uint32_t pixels[4] = {0x80000000u, 0xFF000000u, 0x40000000u, 0x00000000u};
    Image sprite(pixels, 2, 2, false);
    const auto drawFrame = [&] {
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
    };
    drawFrame();
    drawFrame();
    allocationCount = 0;
    countAllocations = true;
    drawFrame();
    countAllocations = false;
    EXPECT_EQ(allocationCount.load(), 0);
}

}  // namespace
