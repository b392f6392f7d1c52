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

// While shut, smoothing is only noted and set once on opening: frames toggle it hundreds of times
// (once per blade of grass).
void GatedRenderer::setSmooth(bool on) {
    if (drawing_) {
        inner_.setSmooth(on);
        return;
    }
    smooth_ = on;
    smoothedOnce_ = smoothedOnce_ || on;
}

// Opening sets smoothing anew, which covers polygon smoothing too.
void GatedRenderer::setPolygonSmooth(bool on) {
    if (drawing_) inner_.setPolygonSmooth(on);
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

