// The GL renderer against a real context: its projection, primitives, batches, smoothing flags and
// the texture cache, checked through GL state and pixels read back after a flush.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "render/DrawHelpers.h"
#include "render/GLRenderer.h"
#include "render/ShowRenderer.h"
#include "base/Image.h"
#include "support/GlTestContext.h"

namespace {

class GLRendererTest : public testgl::GlTest {
protected:
    void TearDown() override {
        // An end() without an open primitive (unknown codes) leaves a GL error behind; drop it.
        while (glGetError() != GL_NO_ERROR) {
        }
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    void fillRect(GLRenderer& r, int code, float x0, float y0, float x1, float y1, float z = 0.0f) {
        r.begin(code);
        r.vertex(x0, y0, z);
        r.vertex(x1, y0, z);
        r.vertex(x1, y1, z);
        r.vertex(x0, y1, z);
        r.end();
        r.flush();
    }
};

bool lit(const testgl::Rgba& p) { return p.r > 200 && p.g > 200 && p.b > 200; }
bool dark(const testgl::Rgba& p) { return p.r < 30 && p.g < 30 && p.b < 30; }

TEST_F(GLRendererTest, ConstructorLeavesGlAloneAndFirstBeginSetsTopLeftProjectionOnce) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(2.0f, 2.0f, 2.0f);
    GLRenderer renderer(1024, 768);
    float m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 2.0f) << "the constructor must not touch GL";

    renderer.colour(1, 1, 1, 1);
    fillRect(renderer, PrimitivePolygon, 100, 50, 200, 100);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 2.0f / 640.0f);
    EXPECT_FLOAT_EQ(m[5], -2.0f / 480.0f);
    // y grows downwards from the top-left corner.
    EXPECT_TRUE(lit(testgl::pixelAtVirtual(150, 75)));
    EXPECT_TRUE(dark(testgl::pixelAtVirtual(150, 480 - 75)));
    EXPECT_TRUE(dark(testgl::pixelAtVirtual(50, 75)));

    // Later begins never reload the projection, whatever the caller did to it.
    glLoadIdentity();
    fillRect(renderer, PrimitivePolygon, 0, 0, 1, 1);
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 1.0f);
}

TEST_F(GLRendererTest, UnknownCodeOpensNothingButStillSetsTheProjection) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    while (glGetError() != GL_NO_ERROR) {
    }
    GLRenderer renderer(640, 480);
    renderer.colour(1, 1, 1, 1);
    renderer.begin(3);
    // Had a primitive been opened, these corners would fill a square and the glEnd below would
    // close it quietly; with none open they draw nothing and the glEnd is an error.
    renderer.vertex(100, 100, 0);
    renderer.vertex(200, 100, 0);
    renderer.vertex(200, 200, 0);
    renderer.vertex(100, 200, 0);
    glEnd();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION)) << "a primitive was left open";
    EXPECT_TRUE(dark(testgl::pixelAtVirtual(150, 150)));
    float m[16];
    std::fill(std::begin(m), std::end(m), -7.0f);
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 2.0f / 640.0f);
    EXPECT_FLOAT_EQ(m[5], -2.0f / 480.0f);
}

TEST_F(GLRendererTest, PolygonCodesFillAndLinesCodeStrokes) {
    GLRenderer renderer(640, 480);
    renderer.colour(1, 1, 1, 1);
    struct Case {
        int code;
        float x;
    };
    for (Case c : {Case{4, 20}, Case{8, 120}, Case{16, 220}}) {
        fillRect(renderer, c.code, c.x, 20, c.x + 60, 80);
        EXPECT_TRUE(lit(testgl::pixelAtVirtual(c.x + 30, 50))) << "code " << c.code;
    }
    renderer.setLineWidth(3.0f);
    renderer.begin(PrimitiveLines);
    renderer.vertex(20, 300, 0);
    renderer.vertex(600, 300, 0);
    renderer.end();
    renderer.setLineWidth(1.0f);
    renderer.flush();
    EXPECT_TRUE(lit(testgl::pixelAtVirtual(300, 300)));
    EXPECT_TRUE(dark(testgl::pixelAtVirtual(300, 310)));
}

TEST_F(GLRendererTest, VertexAtDepthOneLiesOnTheNearPlaneAndIsDrawn) {
    GLRenderer renderer(640, 480);
    renderer.colour(1, 1, 1, 1);
    fillRect(renderer, PrimitivePolygon, 100, 100, 300, 300, 1.0f);
    EXPECT_TRUE(lit(testgl::pixelAtVirtual(200, 200)));
}

TEST_F(GLRendererTest, ClearUsesZeroAlphaAndColourIsStraight) {
    GLRenderer renderer(640, 480);
    renderer.clear(0.2f, 0.4f, 0.6f);
    float cc[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, cc);
    EXPECT_FLOAT_EQ(cc[3], 0.0f);
    testgl::Rgba p = testgl::pixelAtVirtual(10, 10);
    EXPECT_NEAR(p.r, 51, 2);
    EXPECT_NEAR(p.g, 102, 2);
    EXPECT_NEAR(p.b, 153, 2);

    // Half-transparent white over the cleared colour, once smoothing has turned blending on.
    renderer.setSmooth(true);
    renderer.setSmooth(false);
    renderer.colour(1, 1, 1, 0.5f);
    fillRect(renderer, PrimitivePolygon, 0, 0, 100, 100);
    p = testgl::pixelAtVirtual(50, 50);
    EXPECT_NEAR(p.r, (51 + 255) / 2, 3);
    EXPECT_NEAR(p.b, (153 + 255) / 2, 3);
}

// A line and a fill, so that the state of both kinds of primitive reaches OpenGL.
void drawLineAndFill(GLRenderer& r) {
    r.begin(PrimitiveLines);
    r.vertex(10, 400, 0);
    r.vertex(50, 400, 0);
    r.end();
    r.begin(PrimitivePolygon);
    r.vertex(10, 410, 0);
    r.vertex(50, 410, 0);
    r.vertex(50, 450, 0);
    r.end();
    r.flush();
}

TEST_F(GLRendererTest, SmoothingAndWidthStayInTheRendererAndBlendingStaysOn) {
    glLineWidth(1.0f);
    GLRenderer renderer(640, 480);
    EXPECT_FALSE(renderer.isSmooth());
    EXPECT_FLOAT_EQ(renderer.lineWidth(), 1.0f) << "OpenGL's own starting width";

    renderer.setSmooth(true);
    renderer.setLineWidth(2.5f);
    EXPECT_TRUE(renderer.isSmooth());
    EXPECT_FLOAT_EQ(renderer.lineWidth(), 2.5f);
    drawLineAndFill(renderer);
    // Lines reach OpenGL as triangles: its own line and polygon smoothing and width stay untouched.
    for (GLenum cap : {GL_POLYGON_SMOOTH, GL_LINE_SMOOTH}) EXPECT_FALSE(glIsEnabled(cap)) << std::hex << cap;
    float width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_FLOAT_EQ(width, 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);

    renderer.setSmooth(false);
    renderer.setLineWidth(1.0f);
    EXPECT_FALSE(renderer.isSmooth());
    EXPECT_FLOAT_EQ(renderer.lineWidth(), 1.0f);
    drawLineAndFill(renderer);
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "blending must survive smoothing being switched off";
}

TEST_F(GLRendererTest, FillConvexKeepsTheSmoothingFlag) {
    GLRenderer renderer(640, 480);
    renderer.setSmooth(true);
    fillConvex(renderer, {{10, 10}, {60, 10}, {60, 60}}, Colour{1, 1, 1, 1});
    strokeOutline(renderer, {{100, 100}, {200, 100}}, Colour{1, 1, 1, 1});
    renderer.flush();
    EXPECT_TRUE(renderer.isSmooth());
    EXPECT_TRUE(lit(testgl::pixelAtVirtual(50, 20)));
    // The outline's two sides lie on the border between two rows of pixels, half of each in each
    // row: 1 - (1 - 1/2)^2 of white over black.
    EXPECT_NEAR(testgl::pixelAtVirtual(150, 100).r, 191, 3);
}

GLint boundName() {
    GLint name = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

void drawTexturedQuad(BatchRenderer& r, float x0, float y0, float x1, float y1) {
    r.colour(1, 1, 1, 1);
    r.begin(PrimitivePolygon);
    r.texCoord(0, 0);
    r.vertex(x0, y0, 0);
    r.texCoord(1, 0);
    r.vertex(x1, y0, 0);
    r.texCoord(1, 1);
    r.vertex(x1, y1, 0);
    r.texCoord(0, 1);
    r.vertex(x0, y1, 0);
    r.end();
    r.flush();
}

TEST_F(GLRendererTest, TextureUploadsBgraPixelsOnceWithRowZeroAtTheTop) {
    // 2 x 2: top row opaque red, green; bottom row blue, white. Values are 0xAARRGGBB.
    uint32_t pixels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    Image image(pixels, 2, 2, false);
    GLRenderer renderer(640, 480);
    renderer.bindTexture(&image);
    // Wrap mode stays GL_REPEAT and filtering GL_LINEAR, so sample at the texel centres.
    drawTexturedQuad(renderer, 0, 0, 400, 400);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "the first upload enables texturing";
    GLint name = boundName();
    EXPECT_GT(name, 0);
    GLint w = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 2);

    struct Expect {
        float x, y;
        int r, g, b;
    };
    for (Expect e : {Expect{100, 100, 255, 0, 0}, Expect{300, 100, 0, 255, 0}, Expect{100, 300, 0, 0, 255},
                     Expect{300, 300, 255, 255, 255}}) {
        testgl::Rgba p = testgl::pixelAtVirtual(e.x, e.y);
        EXPECT_NEAR(p.r, e.r, 8) << e.x << "," << e.y;
        EXPECT_NEAR(p.g, e.g, 8) << e.x << "," << e.y;
        EXPECT_NEAR(p.b, e.b, 8) << e.x << "," << e.y;
    }

    // Changing the pixels afterwards uploads nothing: the texture keeps the first picture.
    pixels[0] = 0xFF000000u;
    renderer.bindTexture(&image);
    EXPECT_EQ(boundName(), name);
    drawTexturedQuad(renderer, 0, 0, 400, 400);
    EXPECT_GT(testgl::pixelAtVirtual(100, 100).r, 240);
}

TEST_F(GLRendererTest, TexturesBindOnlyWhenTheBatchNeedsAnotherOneAndTexturingSwitches) {
    uint32_t a[1] = {0xFFFF0000u};
    uint32_t b[1] = {0xFF0000FFu};
    Image first(a, 1, 1, false);
    Image second(b, 1, 1, false);
    GLRenderer renderer(640, 480);

    renderer.bindTexture(&first);
    drawTexturedQuad(renderer, 0, 0, 100, 100);
    const GLint nameA = boundName();
    // Someone else binds another texture; the renderer believes `first` is still bound and skips.
    glBindTexture(GL_TEXTURE_2D, 0);
    renderer.bindTexture(&first);
    drawTexturedQuad(renderer, 0, 0, 100, 100);
    EXPECT_EQ(boundName(), 0) << "a bind of the texture already bound must be skipped";

    renderer.bindTexture(&second);
    drawTexturedQuad(renderer, 0, 0, 100, 100);
    const GLint nameB = boundName();
    EXPECT_NE(nameA, nameB);
    EXPECT_GT(testgl::pixelAtVirtual(50, 50).b, 240);
    for (int i = 0; i < 3; ++i) {
        renderer.bindTexture(&first);
        drawTexturedQuad(renderer, 0, 0, 100, 100);
        EXPECT_EQ(boundName(), nameA);
        renderer.bindTexture(&second);
        drawTexturedQuad(renderer, 0, 0, 100, 100);
        EXPECT_EQ(boundName(), nameB);
    }

    // With texturing off the quad takes its plain colour, and on again the bound texture.
    renderer.setTexturing(false);
    drawTexturedQuad(renderer, 0, 0, 100, 100);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(lit(testgl::pixelAtVirtual(50, 50)));
    renderer.setTexturing(true);
    drawTexturedQuad(renderer, 0, 0, 100, 100);
    EXPECT_GT(testgl::pixelAtVirtual(50, 50).b, 240);
    EXPECT_LT(testgl::pixelAtVirtual(50, 50).r, 10);
    renderer.setTexturing(false);
    renderer.flush();
}

// The show draws its sprites cut down to what can show, on every backend, since the core cuts them;
// the bare core keeps whole quads (exact pictures), and tight=off gives them back to the show.
TEST_F(GLRendererTest, TheShowsRendererCutsBlendedSpritesDownAndTheBareCoreDoesNot) {
    // Clear but for a block of texels x 4..11, y 6..9.
    std::vector<uint32_t> texels(256, 0x00FFFFFFu);
    for (int y = 6; y <= 9; ++y)
        for (int x = 4; x <= 11; ++x) texels[static_cast<size_t>(y * 16 + x)] = 0xFFFFFFFFu;
    const Image image(texels.data(), 16, 16, false);
    struct Reach : PrimitiveWatcher {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        void placed(const TriangleBatch& primitive, bool) override {
            for (const BatchVertex& v : primitive.vertices) {
                x0 = std::min(x0, v.x);
                y0 = std::min(y0, v.y);
                x1 = std::max(x1, v.x);
                y1 = std::max(y1, v.y);
            }
        }
    };
    const auto sprite = [&](BatchRenderer& renderer) {
        Reach reach;
        renderer.setWatcher(&reach);
        renderer.setSmooth(true);
        renderer.setTexturing(true);
        renderer.bindTexture(&image);
        drawTexturedQuad(renderer, 0, 0, 160, 160);
        renderer.setTexturing(false);
        renderer.setWatcher(nullptr);
        return reach;
    };
    const std::unique_ptr<BatchRenderer> show(makeShowRenderer(640, 480));
    const Reach cut = sprite(*show);
    // The texels' edges and the filter's reach with a sixteenth of a texel: ten units a texel.
    EXPECT_FLOAT_EQ(cut.x0, 34.375f);
    EXPECT_FLOAT_EQ(cut.x1, 125.625f);
    EXPECT_FLOAT_EQ(cut.y0, 54.375f);
    EXPECT_FLOAT_EQ(cut.y1, 105.625f);
    EXPECT_TRUE(lit(testgl::pixelAtVirtual(80, 80)));

    GLRenderer bare(640, 480);
    show->setTightSprites(false);
    for (BatchRenderer* renderer : {static_cast<BatchRenderer*>(&bare), show.get()}) {
        const Reach whole = sprite(*renderer);
        EXPECT_EQ(whole.x0, 0.0f);
        EXPECT_EQ(whole.y0, 0.0f);
        EXPECT_EQ(whole.x1, 160.0f);
        EXPECT_EQ(whole.y1, 160.0f);
    }
}

}  // namespace
