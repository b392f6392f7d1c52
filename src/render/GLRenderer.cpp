#include "render/GLRenderer.h"

#include <GL/gl.h>

#include <cstddef>

#include "render/Viewport.h"
#include "resources/Image.h"

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace {
// Room for the largest batch of a frame (the crowd's quads of one texture) from the start.
constexpr size_t InitialBatchVertices = 1u << 16;

void setEnabled(GLenum capability, bool on) {
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}
}  // namespace

GLRenderer::GLRenderer(int, int) { batch_.reserve(InitialBatchVertices); }

// Texture names are kept until exit on purpose: the renderer lives for the whole run and the
// context may already be gone when it is destroyed.
GLRenderer::~GLRenderer() = default;

void GLRenderer::begin(int primitive) {
    if (!projectionSet_) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 640, 480, 0, -1, 1000);
        projectionSet_ = true;
    }
    const PrimitiveAssembler::Output output = PrimitiveAssembler::outputOf(primitive);
    if (output == PrimitiveAssembler::Output::Nothing) return;
    const DrawState wanted = stateFor(output);
    if (!(wanted == batchState_)) {
        flush();
        batchState_ = wanted;
    }
    assembler_.begin(primitive, batch_);
}

void GLRenderer::end() { assembler_.end(); }

void GLRenderer::clear(float r, float g, float b) {
    flush();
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
    if (batch_.empty()) return;
    apply(batchState_);
    const BatchVertex* v = batch_.data();
    glVertexPointer(3, GL_FLOAT, sizeof(BatchVertex), &v->x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(BatchVertex), &v->s);
    glColorPointer(4, GL_FLOAT, sizeof(BatchVertex), &v->r);
    const bool lines = batchState_.output == PrimitiveAssembler::Output::Lines;
    glDrawArrays(lines ? GL_LINES : GL_TRIANGLES, 0, static_cast<GLsizei>(batch_.size()));
    ++drawCalls_;
    batch_.clear();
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
