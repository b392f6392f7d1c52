// A real OpenGL context for drawing tests (a 640 x 480 window, under Xvfb on a server) and
// pixel read-back from the back buffer, top-left origin like the show's virtual space.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace testgl {

struct Rgba {
    uint8_t r, g, b, a;
};

// Opens the shared window once per test program; later calls reuse it.
inline void ensureContext(int width = 640, int height = 480) {
    static bool open = false;
    if (open) return;
    std::string error;
    ASSERT_TRUE(platform::openWindow(width, height, false, "rulo_p test", {}, error)) << error;
    open = true;
    int w = 0, h = 0;
    platform::drawableSize(w, h);
    glViewport(0, 0, w, h);
}

// The pixel at window position (x, y), y counted down from the top, read from the back buffer.
inline Rgba pixelAt(int x, int y) {
    int w = 0, h = 0;
    platform::drawableSize(w, h);
    glFinish();
    glReadBuffer(GL_BACK);
    Rgba p{};
    glReadPixels(x, h - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
}

// The whole back buffer as RGBA bytes, bottom row first.
inline std::vector<uint8_t> wholeFrame() {
    int w = 0, h = 0;
    platform::drawableSize(w, h);
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    glFinish();
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The pixel under virtual-space point (vx, vy) of the 640 x 480 space.
inline Rgba pixelAtVirtual(float vx, float vy) {
    int w = 0, h = 0;
    platform::drawableSize(w, h);
    return pixelAt(static_cast<int>(vx * w / 640.0f), static_cast<int>(vy * h / 480.0f));
}

// Fixture for tests that draw: a context, a fresh model-view/projection and a cleared frame.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureContext();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

}  // namespace testgl
