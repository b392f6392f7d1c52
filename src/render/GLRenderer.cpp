#include "render/GLRenderer.h"

#include <GL/gl.h>

#include <algorithm>

#include "render/Viewport.h"
#include "resources/Image.h"

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace {
// How far past a primitive's corners (and half a line's width) its pixels may lie: a pixel is drawn
// when its centre, half a pixel away, is covered, and a smoothed edge fades out over one more half.
constexpr float FringePixels = 1.0f;

void setEnabled(GLenum capability, bool on) {
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}
}  // namespace

GLRenderer::GLRenderer(int, int) { batches_.reserve(MaxBatches); }

// Texture names are kept until exit on purpose: the renderer lives for the whole run and the
// context may already be gone when it is destroyed.
GLRenderer::~GLRenderer() = default;

void GLRenderer::begin(int primitive) {
    if (!projectionSet_) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 640, 480, 0, -1, 1000);
        projectionSet_ = true;
        readViewport();
    }
    if (assembler_.isOpen()) end();
    const PrimitiveAssembler::Output output = PrimitiveAssembler::outputOf(primitive);
    if (output == PrimitiveAssembler::Output::Nothing) return;
    primitiveState_ = stateFor(output);
    primitive_.clear();
    assembler_.begin(primitive, primitive_);
}

void GLRenderer::end() {
    if (!assembler_.isOpen()) return;
    assembler_.end();
    if (!primitive_.empty()) place();
}

// A primitive has to be drawn after every batch that may touch the same pixels (or at the end of
// the latest of them). It joins the first batch from there on that is drawn with its state, or
// starts a batch of its own at the end. Primitives that cannot touch the same pixels look the same
// in either order, so the picture is the one drawing them in the order given makes.
void GLRenderer::place() {
    const CellSpan cells = reach();
    size_t target = static_cast<size_t>(std::max(covered_.latest(cells), 0));
    while (target < open_ && !(batches_[target].state == primitiveState_)) ++target;
    if (target == open_) {
        if (open_ == MaxBatches) {
            flush();
            target = 0;
        }
        if (open_ == batches_.size()) batches_.emplace_back();
        batches_[open_++].state = primitiveState_;
    }
    Batch& batch = batches_[target];
    batch.vertices.insert(batch.vertices.end(), primitive_.begin(), primitive_.end());
    covered_.note(cells, static_cast<int>(target));
}

// The primitive's bounds in virtual units, widened by half the line width and the fringe in pixels.
CellSpan GLRenderer::reach() const {
    float minX = primitive_.front().x, maxX = minX;
    float minY = primitive_.front().y, maxY = minY;
    for (const BatchVertex& v : primitive_) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    const bool lines = primitiveState_.output == PrimitiveAssembler::Output::Lines;
    const float pixels = FringePixels + (lines ? primitiveState_.lineWidth / 2.0f : 0.0f);
    const float margin = pixels / pixelsPerUnit_;
    return CoverageGrid::span(minX - margin, minY - margin, maxX + margin, maxY + margin);
}

void GLRenderer::readViewport() {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] > 0 && viewport[3] > 0) {
        pixelsPerUnit_ = std::min(static_cast<float>(viewport[2]) / 640.0f, static_cast<float>(viewport[3]) / 480.0f);
    }
}

void GLRenderer::clear(float r, float g, float b) {
    flush();
    // Every frame begins here: the picture's size may have changed with the window.
    readViewport();
    clearBars();
    glClearColor(r, g, b, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GLRenderer::vertex(float x, float y, float z) {
    current_.x = x;
    current_.y = y;
    current_.z = z;
    assembler_.add(current_);
}

void GLRenderer::colour(float r, float g, float b, float a) {
    current_.r = r;
    current_.g = g;
    current_.b = b;
    current_.a = a;
}

void GLRenderer::texCoord(float s, float t) {
    current_.s = s;
    current_.t = t;
}

// Blending is switched on with the first smoothing and stays on, so that translucent fills keep
// working with smoothing off.
void GLRenderer::setSmooth(bool on) {
    smooth_ = on;
    polygonSmooth_ = on;
    blending_ = blending_ || on;
}

void GLRenderer::bindTexture(const Image* image) {
    auto found = textures_.find(image);
    if (found == textures_.end()) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        gl_.texture = static_cast<int32_t>(name);
        glTexImage2D(GL_TEXTURE_2D, 0, 4, image->width(), image->height(), 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                     image->pixels());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        found = textures_.emplace(image, static_cast<int32_t>(name)).first;
        texturing_ = true;
    }
    boundTexture_ = found->second;
}

void GLRenderer::flush() {
    for (size_t i = 0; i < open_; ++i) {
        Batch& batch = batches_[i];
        apply(batch.state);
        const BatchVertex* v = batch.vertices.data();
        glVertexPointer(3, GL_FLOAT, sizeof(BatchVertex), &v->x);
        glTexCoordPointer(2, GL_FLOAT, sizeof(BatchVertex), &v->s);
        glColorPointer(4, GL_FLOAT, sizeof(BatchVertex), &v->r);
        const bool lines = batch.state.output == PrimitiveAssembler::Output::Lines;
        glDrawArrays(lines ? GL_LINES : GL_TRIANGLES, 0, static_cast<GLsizei>(batch.vertices.size()));
        ++drawCalls_;
        batch.vertices.clear();
    }
    open_ = 0;
    covered_.clear();
}

GLRenderer::DrawState GLRenderer::stateFor(PrimitiveAssembler::Output output) const {
    DrawState state;
    state.output = output;
    state.blending = blending_;
    state.texturing = texturing_;
    state.texture = texturing_ ? boundTexture_ : -1;
    if (output == PrimitiveAssembler::Output::Lines) {
        state.smooth = smooth_;
        state.lineWidth = lineWidth_;
    } else {
        state.smooth = polygonSmooth_;
    }
    return state;
}

void GLRenderer::apply(const DrawState& state) {
    if (!gl_.known) {
        // Whatever OpenGL holds now (a test or an earlier renderer may have changed it) is replaced
        // by this renderer's own starting state.
        glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        gl_ = GlState{true, false, false, 1.0f, false, gl_.texture, false};
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_POLYGON_SMOOTH);
        glLineWidth(1.0f);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
    }
    if (state.blending != gl_.blending) setEnabled(GL_BLEND, gl_.blending = state.blending);
    if (state.texturing != gl_.texturing) setEnabled(GL_TEXTURE_2D, gl_.texturing = state.texturing);
    if (state.texturing && state.texture != gl_.texture && state.texture >= 0) {
        gl_.texture = state.texture;
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(state.texture));
    }
    if (state.output == PrimitiveAssembler::Output::Lines) {
        if (state.smooth != gl_.lineSmooth) setEnabled(GL_LINE_SMOOTH, gl_.lineSmooth = state.smooth);
        if (state.lineWidth != gl_.lineWidth) glLineWidth(gl_.lineWidth = state.lineWidth);
    } else if (state.smooth != gl_.polygonSmooth) {
        setEnabled(GL_POLYGON_SMOOTH, gl_.polygonSmooth = state.smooth);
    }
}
