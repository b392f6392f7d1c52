// The shader backend against the desktop's fixed-function one in the same real context: the very
// batches the renderer's core makes (fills, both kinds of line fringe, textured and blended
// sprites, frames of the show's parts) give the same pixels through either, and its buffers grow.
// The shader calls (glUseProgram, buffers) that undo the backend's state between comparisons.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "render/BatchRenderer.h"
#include "render/GLBackend.h"
#include "render/Tessellator.h"
#include "render/WebGLBackend.h"
#include "base/Image.h"
#include "platform/Random.h"
#include "show/BoxesPart.h"
#include "show/CloudsPart.h"
#include "show/FinalePart.h"
#include "show/TilesPart.h"
#include "support/ShowDataTest.h"
#include "time/Clock.h"

namespace {

// What the core hands its backend over one frame, kept in order to be handed again to a real one.
class FrameRecorder : public RenderBackend {
public:
    struct Step {
        bool clear = false;
        float r = 0, g = 0, b = 0;
        TriangleBatch batch;
    };
    // The test window is 640 x 480: one pixel a unit, as a real backend reports it there.
    void pixelScale(float& across, float& down) override { across = down = 1.0f; }
    void clear(float r, float g, float b) override { steps.push_back({true, r, g, b, {}}); }
    int32_t createTexture(const Image& image) override {
        images.push_back(&image);
        return static_cast<int32_t>(images.size()) - 1;
    }
    void draw(const TriangleBatch& batch) override { steps.push_back({false, 0, 0, 0, batch}); }
    // The test window's depth buffer, when the core may order by depth.
    int depthBits() override { return depth; }

    int depth = 0;
    std::vector<Step> steps;
    std::vector<const Image*> images;
};

// The shader backend leaves its program and buffers bound, which a fixed-function draw after it
// would use; a real run has one backend per context.
void leaveShaders() {
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (GLuint i = 0; i < 3; ++i) glDisableVertexAttribArray(i);
}

// The recorded frame drawn by a fresh backend on black, read back whole.
std::vector<uint8_t> replay(const FrameRecorder& frame, std::unique_ptr<RenderBackend> backend) {
    float across = 0, down = 0;
    backend->pixelScale(across, down);
    glClearColor(0, 0, 0, 0);
    // An earlier replay may have left depth writes off, which would keep its depth.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    std::vector<int32_t> names;
    for (const Image* image : frame.images) names.push_back(backend->createTexture(*image));
    for (const FrameRecorder::Step& step : frame.steps) {
        if (step.clear) {
            backend->clear(step.r, step.g, step.b);
            continue;
        }
        TriangleBatch batch = step.batch;
        if (batch.state.texture >= 0) batch.state.texture = names.at(static_cast<size_t>(batch.state.texture));
        backend->draw(batch);
    }
    std::vector<uint8_t> pixels = testgl::wholeFrame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    leaveShaders();
    return pixels;
}

struct Difference {
    size_t pixels = 0;     // pixels whose colour differs at all
    int largest = 0;       // the largest difference of one channel, in levels of 255
    size_t colours = 0;    // distinct colours in the desktop backend's frame: proof something was drawn
};

// How `other` differs from `desktop`, both read back whole.
Difference differ(const std::vector<uint8_t>& desktop, const std::vector<uint8_t>& shaders) {
    Difference d;
    std::set<uint32_t> colours;
    for (size_t i = 0; i < desktop.size(); i += 4) {
        bool differs = false;
        // Alpha too: blending writes it, and a canvas may show it.
        for (size_t c = 0; c < 4; ++c) {
            const int delta = std::abs(desktop[i + c] - shaders[i + c]);
            d.largest = std::max(d.largest, delta);
            differs = differs || delta != 0;
        }
        d.pixels += differs;
        colours.insert(desktop[i] | desktop[i + 1] << 8 | desktop[i + 2] << 16);
    }
    d.colours = colours.size();
    return d;
}

Difference compare(const FrameRecorder& frame) {
    return differ(replay(frame, std::make_unique<GLBackend>()), replay(frame, std::make_unique<WebGLBackend>()));
}

// The same frame recorded in the painter's order and in depth order; the depth-ordered one drawn
// through either backend against the painter's order drawn by the desktop's. `draw` draws the
// frame on the renderer it is given; `depthBatches` counts the depth-ordered recording's batches
// that wrote depth, to show that depth was used at all.
struct DepthComparison {
    Difference desktop, shaders;
    size_t depthBatches = 0;
};

DepthComparison depthAgainstPainter(const FrameRecorder& painter, const FrameRecorder& ordered) {
    const std::vector<uint8_t> expected = replay(painter, std::make_unique<GLBackend>());
    DepthComparison c;
    c.desktop = differ(expected, replay(ordered, std::make_unique<GLBackend>()));
    c.shaders = differ(expected, replay(ordered, std::make_unique<WebGLBackend>()));
    for (const FrameRecorder::Step& step : ordered.steps)
        c.depthBatches += !step.clear && step.batch.state.depth == DepthUse::Write;
    return c;
}

int contextDepthBits() {
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    return bits;
}

struct Corner {
    float x, y, r, g, b, a;
    float s = 0, t = 0;
};

void shape(Renderer& r, int code, const std::vector<Corner>& corners) {
    r.begin(code);
    for (const Corner& c : corners) {
        r.colour(c.r, c.g, c.b, c.a);
        r.texCoord(c.s, c.t);
        r.vertex(c.x, c.y, 0.0f);
    }
    r.end();
}

// Shaded, translucent shapes with edges at fractional positions, where any other projection or
// rasterisation rule shows.
void fills(Renderer& r) {
    shape(r, PrimitivePolygon,
          {{100.3f, 40.7f, 1, 0, 0, 0.9f}, {220.6f, 90.2f, 0, 1, 0, 0.5f}, {190.1f, 230.9f, 0, 0, 1, 0.7f},
           {80.8f, 210.4f, 1, 1, 0, 0.3f}, {40.2f, 120.5f, 0, 1, 1, 1.0f}});
    shape(r, PrimitiveQuads,
          {{300.5f, 40.2f, 1, 0, 0, 1}, {310.1f, 200.7f, 0, 1, 0, 0.4f}, {420.9f, 220.3f, 0, 0, 1, 0.8f},
           {440.4f, 30.6f, 1, 1, 1, 0.6f}, {360.2f, 60.1f, 1, 0, 1, 1}, {370.7f, 180.8f, 0, 0, 0, 0.5f},
           {600.3f, 170.2f, 1, 1, 0, 0.9f}, {590.6f, 50.4f, 0, 1, 1, 0.2f}});
    shape(r, PrimitiveTriangleStrip,
          {{40.5f, 300.2f, 1, 0, 0, 1}, {60.1f, 440.7f, 0, 1, 0, 0.6f}, {140.9f, 290.3f, 0, 0, 1, 0.8f},
           {170.4f, 450.6f, 1, 1, 1, 0.5f}, {260.2f, 310.1f, 1, 0, 1, 1}, {250.7f, 430.8f, 0, 1, 1, 0.7f}});
    // Colours past white and below black: fixed-function GL clamps them before it shades between
    // the corners.
    shape(r, PrimitiveQuads,
          {{450.2f, 250.3f, 1.6f, -0.4f, 0.5f, 1}, {630.7f, 250.3f, -0.5f, 1.3f, 0.2f, 1.4f},
           {630.7f, 470.9f, 0.3f, 0.4f, 2.0f, 0.6f}, {450.2f, 470.9f, 0.9f, 1.1f, -1.0f, -0.2f}});
    // Slivers thinner than a pixel and a fill over the whole space.
    shape(r, PrimitiveTriangles,
          {{330.1f, 300.3f, 1, 1, 1, 1}, {630.9f, 301.1f, 0.5f, 0.2f, 0.9f, 1}, {330.3f, 300.9f, 0.2f, 1, 0.4f, 1}});
    shape(r, PrimitiveQuads,
          {{0, 0, 0.1f, 0.2f, 0.3f, 0.25f}, {640, 0, 0.4f, 0.5f, 0.6f, 0.25f}, {640, 480, 0.7f, 0.8f, 0.9f, 0.25f},
           {0, 480, 1, 0.5f, 0, 0.25f}});
}

// Lines of every slope, at fractional places, from under a pixel wide to four.
void lines(Renderer& r) {
    const float widths[] = {0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f};
    for (int w = 0; w < 6; ++w) {
        r.setLineWidth(widths[w]);
        const float cx = 60.3f + 105.1f * static_cast<float>(w), cy = 240.6f;
        std::vector<Corner> spokes;
        for (int k = 0; k < 12; ++k) {
            const float angle = 0.5236f * static_cast<float>(k) + 0.1f;
            spokes.push_back({cx, cy, 1, 1, 1, 1});
            spokes.push_back({cx + 50.7f * std::cos(angle), cy + 200.2f * std::sin(angle), static_cast<float>(k % 2),
                              0.5f, 1, 0.8f});
        }
        shape(r, PrimitiveLines, spokes);
    }
    r.setLineWidth(1.0f);
}

// Four by four texels, each channel its own (red and blue apart, so a missed swizzle shows), alpha
// from opaque to clear.
const uint32_t fixtureTexels[16] = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0x80FF0000, 0xC00000FF, 0x40FF8000,
                                    0xFF2040C0, 0x00FFFFFF, 0xFFC04020, 0x80000080, 0xFFFFFFFF, 0xFF000000,
                                    0x20FF00FF, 0xE0FFFF00, 0xFF00FFFF, 0x60102030};

void sprites(Renderer& r, const Image& image) {
    r.setTexturing(true);
    r.bindTexture(&image);
    // Magnified (the linear filter between texels shows), tinted, once with coordinates past 1
    // where the texture repeats, and many small ones at fractional places.
    shape(r, PrimitiveQuads,
          {{20.5f, 20.5f, 1, 1, 1, 1, 0, 0}, {300.2f, 20.5f, 1, 1, 1, 1, 1, 0}, {300.2f, 300.7f, 1, 1, 1, 1, 1, 1},
           {20.5f, 300.7f, 1, 1, 1, 1, 0, 1}});
    shape(r, PrimitiveQuads,
          {{320.3f, 20.1f, 1, 0.8f, 0.6f, 0.9f, -0.5f, -0.5f}, {620.8f, 20.1f, 1, 0.8f, 0.6f, 0.9f, 2.5f, -0.5f},
           {620.8f, 240.4f, 0.2f, 0.8f, 1, 0.5f, 2.5f, 1.5f}, {320.3f, 240.4f, 0.2f, 0.8f, 1, 0.5f, -0.5f, 1.5f}});
    for (int i = 0; i < 40; ++i) {
        const float x = 20.3f + 15.37f * static_cast<float>(i), y = 320.6f + 3.1f * static_cast<float>(i % 7);
        shape(r, PrimitiveQuads,
              {{x, y, 0, 0, 0, 1, 0, 0}, {x + 13.4f, y, 0, 0, 0, 1, 1, 0}, {x + 13.4f, y + 13.4f, 0, 0, 0, 1, 1, 1},
               {x, y + 13.4f, 0, 0, 0, 1, 0, 1}});
    }
    r.setTexturing(false);
    // An untextured fill between textured ones: the program switches back and forth.
    shape(r, PrimitiveQuads, {{250, 250, 0, 1, 0, 0.5f}, {400, 250, 0, 1, 0, 0.5f}, {400, 400, 0, 1, 0, 0.5f},
                              {250, 400, 0, 1, 0, 0.5f}});
    r.setTexturing(true);
    r.bindTexture(&image);
    shape(r, PrimitiveQuads, {{300, 300, 1, 1, 1, 1, 0, 0}, {460, 300, 1, 1, 1, 1, 1, 0}, {460, 460, 1, 1, 1, 1, 1, 1},
                              {300, 460, 1, 1, 1, 1, 0, 1}});
    r.setTexturing(false);
}

class WebGLBackendTest : public testgl::GlTest {};

TEST_F(WebGLBackendTest, DrawsTheCoresBatchesAsTheDesktopBackendDoes) {
    const Image fixture(fixtureTexels, 4, 4, false);
    struct Case {
        const char* name;
        std::function<void(Renderer&)> draw;
    };
    const Case cases[] = {
        {"fills written as they are, over grey",
         [](Renderer& r) {
             r.clear(0.3f, 0.3f, 0.3f);
             fills(r);
         }},
        {"fills blended, over grey",
         [](Renderer& r) {
             r.clear(0.3f, 0.3f, 0.3f);
             r.setSmooth(true);  // the show's blending comes with smoothing
             r.setPolygonSmooth(true);
             fills(r);
         }},
        {"smoothed lines (alpha fringes), blended",
         [](Renderer& r) {
             r.clear(0.1f, 0.2f, 0.4f);
             r.setSmooth(true);
             lines(r);
         }},
        {"aliased lines",
         [](Renderer& r) {
             r.clear(0.1f, 0.2f, 0.4f);
             lines(r);
         }},
        {"textured sprites, blended, and fills between them",
         [&](Renderer& r) {
             r.clear(0.9f, 0.6f, 0.2f);
             r.setSmooth(true);
             sprites(r, fixture);
         }},
        {"textured sprites written as they are",
         [&](Renderer& r) {
             r.clear(0.9f, 0.6f, 0.2f);
             sprites(r, fixture);
         }},
    };
    for (const Case& c : cases) {
        auto recorder = std::make_unique<FrameRecorder>();
        FrameRecorder& frame = *recorder;
        BatchRenderer renderer(std::move(recorder));
        c.draw(renderer);
        renderer.flush();
        const Difference d = compare(frame);
        EXPECT_GT(d.colours, 50u) << c.name << ": too little drawn to compare";
        EXPECT_EQ(d.pixels, 0u) << c.name << ": largest difference " << d.largest;
    }
}

TEST_F(WebGLBackendTest, DepthOrderLeavesEveryPixelAsThePaintersOrderDoes) {
    const Image fixture(fixtureTexels, 4, 4, false);
    // Opaque fills written as they are (quads over each other within one primitive and across),
    // then blended: lines, fills with and without full alpha, sprites, an opaque fill over all of
    // them and lines again over that.
    const auto frame = [&](Renderer& r) {
        r.clear(0.3f, 0.3f, 0.3f);
        fills(r);
        r.setSmooth(true);
        lines(r);
        fills(r);
        sprites(r, fixture);
        shape(r, PrimitiveQuads, {{150.5f, 150.2f, 0.8f, 0.1f, 0.1f, 1}, {500.7f, 160.1f, 0.1f, 0.8f, 0.1f, 1},
                                  {490.3f, 330.9f, 0.1f, 0.1f, 0.8f, 1}, {160.1f, 340.6f, 0.9f, 0.9f, 0.1f, 1}});
        r.setSmooth(false);
        lines(r);
    };
    auto painterRecorder = std::make_unique<FrameRecorder>();
    auto orderedRecorder = std::make_unique<FrameRecorder>();
    FrameRecorder& painter = *painterRecorder;
    FrameRecorder& ordered = *orderedRecorder;
    ordered.depth = contextDepthBits();
    ASSERT_GE(ordered.depth, 16) << "the test window has no depth buffer to order by";
    BatchRenderer plain(std::move(painterRecorder));
    BatchRenderer deep(std::move(orderedRecorder));
    deep.setDepthOrder(true);
    for (Renderer* r : {static_cast<Renderer*>(&plain), static_cast<Renderer*>(&deep)}) {
        frame(*r);
        r->flush();
    }
    const DepthComparison c = depthAgainstPainter(painter, ordered);
    EXPECT_GE(c.depthBatches, 2u) << "no opaque batch was drawn front to back";
    EXPECT_GT(c.desktop.colours, 50u);
    EXPECT_EQ(c.desktop.pixels, 0u) << "desktop backend: largest difference " << c.desktop.largest;
    EXPECT_EQ(c.shaders.pixels, 0u) << "shader backend: largest difference " << c.shaders.largest;
}

TEST_F(WebGLBackendTest, ABatchLargerThanItsBuffersGrowsThemAndDrawsWhole) {
    // A small batch first sizes the buffers; then one of 20000 thin quads (80000 vertices, 2.9 MB)
    // over the whole space, each its own colour, must land whole.
    auto recorder = std::make_unique<FrameRecorder>();
    FrameRecorder& frame = *recorder;
    BatchRenderer renderer(std::move(recorder));
    shape(renderer, PrimitiveTriangles, {{10, 10, 1, 0, 0, 1}, {30, 10, 1, 0, 0, 1}, {10, 30, 1, 0, 0, 1}});
    renderer.flush();
    for (int i = 0; i < 20000; ++i) {
        const float x = static_cast<float>(i % 640), y = static_cast<float>(i / 640) * 15.0f;
        const float shade = static_cast<float>(i % 251) / 250.0f;
        shape(renderer, PrimitiveQuads,
              {{x, y, shade, 1 - shade, 0.5f, 1}, {x + 1, y, shade, 1 - shade, 0.5f, 1},
               {x + 1, y + 15, shade, 1 - shade, 0.5f, 1}, {x, y + 15, shade, 1 - shade, 0.5f, 1}});
    }
    renderer.flush();
    ASSERT_EQ(frame.steps.size(), 2u) << "the test needs one small batch, then one large";

    const Difference d = compare(frame);
    EXPECT_GT(d.colours, 200u);
    EXPECT_EQ(d.pixels, 0u) << "largest difference " << d.largest;
    // The last quad is the 20000th; its column is lit only if the batch was drawn to its end.
    const testgl::Rgba last = testgl::pixelAtVirtual(19999 % 640 + 0.5f, (19999 / 640) * 15.0f + 7.5f);
    EXPECT_GT(last.b, 100);

    // The buffers the backend draws from were made for the small batch and grew for the large one.
    WebGLBackend backend;
    backend.draw(frame.steps[0].batch);
    GLint vertexBytes = 0, indexBytes = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &vertexBytes);
    EXPECT_LT(static_cast<size_t>(vertexBytes), frame.steps[1].batch.vertices.size() * sizeof(BatchVertex))
        << "the small batch alone made room for the large one";
    backend.draw(frame.steps[1].batch);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &vertexBytes);
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &indexBytes);
    EXPECT_GE(static_cast<size_t>(vertexBytes), frame.steps[1].batch.vertices.size() * sizeof(BatchVertex));
    EXPECT_GE(static_cast<size_t>(indexBytes), frame.steps[1].batch.indices.size() * sizeof(uint32_t));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    leaveShaders();
}

// Frames of the show's parts: the core's batches of each recorded while the part plays on the
// stepped clock, then drawn through both backends.
class ShowFramesTest : public testgl::ShowDataTest {
protected:
    void SetUp() override {
        ShowDataTest::SetUp();
        if (HasFatalFailure()) return;
        tessInit();
    }

    // The part's frame at part time `ms`, reached in steps of `step` ms from its activation.
    Difference frameAt(Part& part, FrameRecorder& frame, Renderer& renderer, int32_t ms, int32_t step) {
        playTo(part, frame, renderer, ms, step);
        return compare(frame);
    }

    // Plays the part up to part time `ms`; the recorder keeps that frame alone.
    void playTo(Part& part, FrameRecorder& frame, Renderer& renderer, int32_t ms, int32_t step) {
        part.initialise();
        part.activate();
        for (int32_t now = 0;; now = std::min(ms, now + step)) {
            frame.steps.clear();
            ticks.set(static_cast<uint32_t>(startTicks + now));
            part.renderFrame();
            renderer.flush();
            if (now == ms) break;
        }
        part.deactivate();
    }

    // The clock as each part's run begins: the same start for every run.
    void restartClock() {
        ticks.set(startTicks);
        Clock::instance().restart();
        Clock::instance().update();
    }

    // A frame of each part, reached in steps from the part's activation. The clouds twice: late in
    // their part, with the grass at its tallest and the panel faded out, too.
    struct PartFrame {
        const char* name;
        std::function<std::unique_ptr<Part>(Renderer*)> make;
        int32_t ms;
        int32_t step;
    };
    static const std::vector<PartFrame>& partFrames() {
        static const std::vector<PartFrame> frames = {
            {"clouds: grass, blob and swarms", [](Renderer* r) { return std::make_unique<CloudsPart>(r); }, 64100, 200},
            {"clouds: the tallest grass", [](Renderer* r) { return std::make_unique<CloudsPart>(r); }, 90900, 300},
            {"boxes: translucent squares round the main box", [](Renderer* r) { return std::make_unique<BoxesPart>(r); },
             12000, 100},
            {"tiles: walls, bars and small ants", [](Renderer* r) { return std::make_unique<TilesPart>(r); }, 95000, 250},
            {"finale: six thousand ants", [](Renderer* r) { return std::make_unique<FinalePart>(r); }, 3000, 100},
        };
        return frames;
    }

    // A new part from the same start (the same random picks, the same clock), played to `ms` through
    // a renderer that `setUp` sets; the recording is read until `kept` is cleared.
    FrameRecorder& record(const std::function<std::unique_ptr<Part>(Renderer*)>& make, int32_t ms, int32_t step,
                          const std::function<void(BatchRenderer&, FrameRecorder&)>& setUp) {
        crt::srand(1);
        restartClock();
        auto recorder = std::make_unique<FrameRecorder>();
        FrameRecorder& frame = *recorder;
        auto renderer = std::make_unique<BatchRenderer>(std::move(recorder));
        setUp(*renderer, frame);
        const std::unique_ptr<Part> part = make(renderer.get());
        playTo(*part, frame, *renderer, ms, step);
        kept.push_back(std::move(renderer));
        return frame;
    }

    static constexpr uint32_t startTicks = 100000;
    // Renderers whose recordings are still read.
    std::vector<std::unique_ptr<BatchRenderer>> kept;
};

TEST_F(ShowFramesTest, PartsLookTheSameThroughEitherBackend) {
    for (const PartFrame& c : partFrames()) {
        restartClock();
        auto recorder = std::make_unique<FrameRecorder>();
        FrameRecorder& frame = *recorder;
        BatchRenderer renderer(std::move(recorder));
        const std::unique_ptr<Part> part = c.make(&renderer);
        const Difference d = frameAt(*part, frame, renderer, c.ms, c.step);
        EXPECT_GT(d.colours, 10u) << c.name << ": too little drawn to compare";
        EXPECT_EQ(d.pixels, 0u) << c.name << ": largest difference " << d.largest;
        std::printf("%s: %zu batches, %zu colours, %zu pixels differ, largest %d\n", c.name, frame.steps.size(),
                    d.colours, d.pixels, d.largest);
    }
}

TEST_F(ShowFramesTest, PartsInDepthOrderLookAsInThePaintersOrder) {
    for (const PartFrame& c : partFrames()) {
        FrameRecorder* frames[2] = {};
        for (int depth = 0; depth < 2; ++depth)
            frames[depth] = &record(c.make, c.ms, c.step, [&](BatchRenderer& renderer, FrameRecorder& frame) {
                frame.depth = depth ? contextDepthBits() : 0;
                renderer.setDepthOrder(depth == 1);
            });
        const DepthComparison d = depthAgainstPainter(*frames[0], *frames[1]);
        EXPECT_GT(d.desktop.colours, 10u) << c.name << ": too little drawn to compare";
        EXPECT_EQ(d.desktop.pixels, 0u) << c.name << ", desktop: largest difference " << d.desktop.largest;
        EXPECT_EQ(d.shaders.pixels, 0u) << c.name << ", shaders: largest difference " << d.shaders.largest;
        std::printf("%s in depth order: %zu batches (%zu opaque) against %zu, %zu pixels differ\n", c.name,
                    frames[1]->steps.size(), d.depthBatches, frames[0]->steps.size(), d.desktop.pixels + d.shaders.pixels);
        kept.clear();
    }
}

// A soft round blob, 32 x 32: alpha falling from opaque at the middle to clear at a radius of 12
// texels, a margin of clear texels around it, its colour shading across (red by x, blue by y), so
// that a box cutting off texels that show, or coordinates shaded wrongly, move whole levels.
std::vector<uint32_t> blobTexels() {
    std::vector<uint32_t> texels(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float r = std::hypot(static_cast<float>(x) - 15.5f, static_cast<float>(y) - 15.5f);
            const float a = std::clamp((12.0f - r) / 6.0f, 0.0f, 1.0f);
            texels[static_cast<size_t>(y * 32 + x)] = static_cast<uint32_t>(a * 255.0f + 0.5f) << 24 |
                                                      static_cast<uint32_t>(x * 8) << 16 | 0x40u << 8 |
                                                      static_cast<uint32_t>(y * 8);
        }
    return texels;
}

// Tight sprites are not exact: texture coordinates shaded over the cut triangles round apart from
// the whole quad's. In the frames where sprites matter most (the finale's heaviest, ants at their
// largest; one blob magnified 14 times, turned; a wall of tiles with ants walking over it) no pixel
// may move by more than 2 levels (a box that cut off texels that show would lose whole levels of
// ink) nor more than the stated share of them at all; the sprites must cover less area; and the
// shader backend must draw the cut quads as the desktop one does.
TEST_F(ShowFramesTest, TightSpritesStayWithinTwoLevelsOfWholeQuads) {
    const std::vector<uint32_t> texels = blobTexels();
    const Image blobImage(texels.data(), 32, 32, false);
    const auto blob = [&](bool tight) -> FrameRecorder& {
        auto recorder = std::make_unique<FrameRecorder>();
        FrameRecorder& frame = *recorder;
        auto renderer = std::make_unique<BatchRenderer>(std::move(recorder));
        renderer->setTightSprites(tight);
        renderer->clear(1, 1, 1);
        renderer->setSmooth(true);
        renderer->setTexturing(true);
        renderer->bindTexture(&blobImage);
        // 448 units across, turned by 30 degrees about the middle, tinted, at fractional places.
        const float c = 224.0f * std::cos(0.5236f), n = 224.0f * std::sin(0.5236f);
        const float cx = 320.3f, cy = 240.6f;
        shape(*renderer, PrimitiveQuads,
              {{cx - c + n, cy - n - c, 0.3f, 0.6f, 0.9f, 0.8f, 0, 0}, {cx + c + n, cy + n - c, 0.3f, 0.6f, 0.9f, 0.8f, 1, 0},
               {cx + c - n, cy + n + c, 0.3f, 0.6f, 0.9f, 0.8f, 1, 1}, {cx - c - n, cy - n + c, 0.3f, 0.6f, 0.9f, 0.8f, 0, 1}});
        renderer->flush();
        kept.push_back(std::move(renderer));
        return frame;
    };
    const auto part = [&](std::function<std::unique_ptr<Part>(Renderer*)> make, int32_t ms, int32_t step) {
        return [this, make, ms, step](bool tight) -> FrameRecorder& {
            return record(make, ms, step, [&](BatchRenderer& renderer, FrameRecorder&) { renderer.setTightSprites(tight); });
        };
    };
    const struct {
        const char* name;
        std::function<FrameRecorder&(bool)> record;
        double share;  // of the window's pixels that may differ at all
        double area;   // the most area the frame's triangles may keep, against the whole quads'
    } cases[] = {
        {"finale: the heaviest frame, 6000 ants at their largest",
         part([](Renderer* r) { return std::make_unique<FinalePart>(r); }, 7280, 260), 0.01, 0.8},
        {"a blob, magnified and turned", blob, 0.02, 0.7},
        // The ants are a small part of the frame's area: the walls and bars are fills.
        {"tiles: a wall with ants walking over it",
         part([](Renderer* r) { return std::make_unique<TilesPart>(r); }, 118000, 500), 0.01, 1.0},
    };
    const auto area = [](const FrameRecorder& frame) {
        double sum = 0;
        for (const FrameRecorder::Step& step : frame.steps)
            for (size_t i = 0; i + 2 < step.batch.indices.size(); i += 3) {
                const BatchVertex& a = step.batch.vertices[step.batch.indices[i]];
                const BatchVertex& b = step.batch.vertices[step.batch.indices[i + 1]];
                const BatchVertex& c = step.batch.vertices[step.batch.indices[i + 2]];
                sum += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
            }
        return sum;
    };
    for (const auto& c : cases) {
        const FrameRecorder& whole = c.record(false);
        const FrameRecorder& tight = c.record(true);
        const std::vector<uint8_t> wholePixels = replay(whole, std::make_unique<GLBackend>());
        const std::vector<uint8_t> tightPixels = replay(tight, std::make_unique<GLBackend>());
        const Difference d = differ(wholePixels, tightPixels);
        const double share = static_cast<double>(d.pixels) / static_cast<double>(wholePixels.size() / 4);
        EXPECT_GT(d.colours, 10u) << c.name << ": too little drawn to compare";
        EXPECT_LE(d.largest, 2) << c.name << ": " << d.pixels << " pixels differ";
        EXPECT_LE(share, c.share) << c.name << ": largest difference " << d.largest;
        EXPECT_LT(area(tight), c.area * area(whole)) << c.name << ": the sprites were not cut down";
        const Difference shaders = differ(tightPixels, replay(tight, std::make_unique<WebGLBackend>()));
        EXPECT_EQ(shaders.pixels, 0u) << c.name << ", the cut quads through the shader backend: largest difference "
                                      << shaders.largest;
        std::printf("tight sprites, %s: %.0f units of area against %.0f; %zu pixels differ (%.3f %%), by up to %d\n",
                    c.name, area(tight), area(whole), d.pixels, share * 100, d.largest);
        kept.clear();
    }
}

}  // namespace
