#include "render/GLRenderer.h"

#include <GL/gl.h>

#include "render/Viewport.h"
#include "resources/Image.h"

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

GLRenderer::GLRenderer(int, int) {}

// Texture names are kept until exit on purpose: the renderer lives for the whole run and the
// context may already be gone when it is destroyed.
GLRenderer::~GLRenderer() = default;

void GLRenderer::begin(int primitive) {
    if (!projectionSet) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 640, 480, 0, -1, 1000);
        projectionSet = true;
    }
    switch (primitive) {
    case PrimitiveLines:
        glBegin(GL_LINES);
        break;
    case PrimitivePolygon:
    case 8:
    case 16:
        glBegin(GL_POLYGON);
        break;
    default:
        break;
    }
}

void GLRenderer::end() { glEnd(); }

void GLRenderer::clear(float r, float g, float b) {
    clearBars();
    glClearColor(r, g, b, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GLRenderer::vertex(float x, float y, float z) { glVertex3f(x, y, z); }

void GLRenderer::colour(float r, float g, float b, float a) { glColor4f(r, g, b, a); }

void GLRenderer::texCoord(float s, float t) { glTexCoord2f(s, t); }

void GLRenderer::setSmooth(bool on) {
    smooth = on;
    if (on) {
        glEnable(GL_POLYGON_SMOOTH);
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_POINT_SMOOTH);
        glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        // Blending stays on so that translucent fills keep working with smoothing off.
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_POLYGON_SMOOTH);
        glDisable(GL_POINT_SMOOTH);
    }
}

// The remembered flag, not the GL state: fills switch polygon smoothing off behind our back.
bool GLRenderer::isSmooth() { return smooth; }

void GLRenderer::bindTexture(const Image* image) {
    auto found = textures.find(image);
    if (found == textures.end() || found->second == -1) {
        glEnable(GL_TEXTURE_2D);
        GLuint name = static_cast<GLuint>(-1);
        glGenTextures(1, &name);
        textures[image] = static_cast<int32_t>(name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, 4, image->width(), image->height(), 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                     image->pixels());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    found = textures.find(image);
    int32_t wanted = found == textures.end() ? -1 : found->second;
    if (wanted != boundTexture) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(wanted));
        boundTexture = wanted;
    }
}

float GLRenderer::lineWidth() {
    float width = -1.0f;
    glGetFloatv(GL_LINE_WIDTH, &width);
    return width;
}

void GLRenderer::setLineWidth(float width) { glLineWidth(width); }
