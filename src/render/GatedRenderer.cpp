#include "render/GatedRenderer.h"

// A primitive code that opens nothing: the renderer still sets up its projection on it, which
// drawing made straight with OpenGL later relies on.
constexpr int NoPrimitive = 0;

void GatedRenderer::setDrawing(bool drawing) {
    if (drawing == drawing_) return;
    if (drawing) {
        // Switching on sets up blending for good; switching off afterwards leaves it as it was.
        if (smoothedOnce_) inner_.setSmooth(true);
        if (!smooth_ || !smoothedOnce_) inner_.setSmooth(smooth_);
    } else {
        smooth_ = inner_.isSmooth();
        smoothedOnce_ = false;
    }
    drawing_ = drawing;
}

// Every change of smoothing makes OpenGL flush what is pending: while shut, it is only noted, as
// frames toggle it hundreds of times (once per blade of grass).
void GatedRenderer::setSmooth(bool on) {
    if (drawing_) {
        inner_.setSmooth(on);
        return;
    }
    smooth_ = on;
    smoothedOnce_ = smoothedOnce_ || on;
}

void GatedRenderer::begin(int primitive) { inner_.begin(drawing_ ? primitive : NoPrimitive); }

void GatedRenderer::end() {
    if (drawing_) inner_.end();
}

void GatedRenderer::clear(float r, float g, float b) {
    if (drawing_) inner_.clear(r, g, b);
}

void GatedRenderer::vertex(float x, float y, float z) {
    if (drawing_) inner_.vertex(x, y, z);
}

void GatedRenderer::colour(float r, float g, float b, float a) {
    if (drawing_) inner_.colour(r, g, b, a);
}

void GatedRenderer::texCoord(float s, float t) {
    if (drawing_) inner_.texCoord(s, t);
}
