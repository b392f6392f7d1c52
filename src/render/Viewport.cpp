/*
 * Fits the picture into the window and keeps the result in OpenGL's state alone. The clears
 * consult the scissor switch and the pixel scale reads the viewport back. A rectangle must
 * therefore be applied before either, and again after a resize.
 */
#include "render/Viewport.h"

#include <GL/gl.h>

PictureRect pictureRect(int drawableWidth, int drawableHeight, bool keepAspect) {
    PictureRect picture{0, 0, drawableWidth, drawableHeight};
    if (!keepAspect || drawableWidth <= 0 || drawableHeight <= 0) return picture;
    // 64-bit products: a width times 3 cannot overflow whatever the window.
    const long long w = drawableWidth, h = drawableHeight;
    // Cross-multiplied, so the 4:3 comparison has no rounding: 1920 x 1080 gives 5760 > 4320,
    // hence width 1440 and x 240.
    if (w * 3 > h * 4) {
        picture.width = static_cast<int>(h * 4 / 3);
        picture.x = static_cast<int>((w - picture.width) / 2);
    } else {
        picture.height = static_cast<int>(w * 3 / 4);
        picture.y = static_cast<int>((h - picture.height) / 2);
    }
    return picture;
}

void applyPictureRect(const PictureRect& picture, int drawableWidth, int drawableHeight) {
    glViewport(picture.x, picture.y, picture.width, picture.height);
    const bool bars = picture.x > 0 || picture.y > 0 || picture.width < drawableWidth || picture.height < drawableHeight;
    if (bars) {
        // Wide lines and the part's own clear would otherwise reach into the bars.
        glScissor(picture.x, picture.y, picture.width, picture.height);
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void clearBars() {
    if (!glIsEnabled(GL_SCISSOR_TEST)) return;
    // glClear obeys the scissor box, so the test goes off to reach the bars; switching it back on
    // reuses the same box.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
}

void clearPicture(float r, float g, float b) {
    // Goes first, since it blackens the whole window and the clear colour.
    clearBars();
    glClearColor(r, g, b, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void viewportPixelScale(float& across, float& down) {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] > 0 && viewport[3] > 0) {
        across = static_cast<float>(viewport[2]) / 640.0f;
        down = static_cast<float>(viewport[3]) / 480.0f;
    }
}
