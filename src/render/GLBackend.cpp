#include "render/GLBackend.h"

#include <GL/gl.h>
// On Windows gl.h brings windows.h, which names a Win32 function DrawState through a macro.
#undef DrawState

#include "render/Viewport.h"
#include "base/Image.h"

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace {
void setEnabled(GLenum capability, bool on) {
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}
}  // namespace

void GLBackend::pixelScale(float& across, float& down) {
    if (!projectionSet_) {
        project(false);
        projectionSet_ = true;
    }
    viewportPixelScale(across, down);
}

// Only the depth row differs between the two: x and y come out the same to the bit.
void GLBackend::project(bool depth) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (depth)
        glOrtho(0, 640, 480, 0, 0, -1);
    else
        glOrtho(0, 640, 480, 0, -1, 1000);
    depthProjection_ = depth;
}

void GLBackend::clear(float r, float g, float b) {
    // The depth buffer is cleared only while writing depth is allowed (whoever last disallowed it).
    glDepthMask(GL_TRUE);
    depthWrites_ = true;
    clearPicture(r, g, b);
}

int GLBackend::depthBits() {
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    return bits;
}

// Texture names are kept until exit on purpose: the renderer lives for the whole run and the
// context may already be gone when it is destroyed.
int32_t GLBackend::createTexture(const Image& image) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    bound_ = static_cast<int32_t>(name);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, image.width(), image.height(), 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, image.pixels());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return static_cast<int32_t>(name);
}

void GLBackend::draw(const TriangleBatch& batch) {
    apply(batch.state);
    const BatchVertex* v = batch.vertices.data();
    glVertexPointer(3, GL_FLOAT, sizeof(BatchVertex), &v->x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(BatchVertex), &v->s);
    glColorPointer(4, GL_FLOAT, sizeof(BatchVertex), &v->r);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indices.size()), GL_UNSIGNED_INT, batch.indices.data());
}

void GLBackend::apply(const DrawState& state) {
    if (!known_) {
        // Whatever OpenGL holds now (a test or an earlier renderer may have changed it) is replaced
        // by this backend's own starting state.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.0f);
        glDepthMask(GL_TRUE);
        depthWrites_ = true;
        gl_ = DrawState{};
        known_ = true;
    }
    if (state.depth != gl_.depth) setEnabled(GL_DEPTH_TEST, state.depth != DepthUse::Off);
    const bool writes = state.depth != DepthUse::Test;
    if (writes != depthWrites_) glDepthMask((depthWrites_ = writes) ? GL_TRUE : GL_FALSE);
    if ((state.depth != DepthUse::Off) != depthProjection_) project(state.depth != DepthUse::Off);
    gl_.depth = state.depth;
    const bool wasCut = gl_.texture >= 0 && gl_.blending;
    if (state.blending != gl_.blending) setEnabled(GL_BLEND, gl_.blending = state.blending);
    const bool texturing = state.texture >= 0;
    // A blended texel at alpha 0 leaves its pixel as it was: such pixels are dropped before they
    // are blended, and a block of them costs little more than its sampling.
    if ((texturing && state.blending) != wasCut) setEnabled(GL_ALPHA_TEST, texturing && state.blending);
    if (texturing != (gl_.texture >= 0)) setEnabled(GL_TEXTURE_2D, texturing);
    gl_.texture = state.texture;
    if (texturing && state.texture != bound_) {
        bound_ = state.texture;
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(state.texture));
    }
}
