#include "render/Tessellator.h"

#include <GL/gl.h>
#include <GL/glu.h>

// Windows' glu32 calls back with its own convention, which its headers name APIENTRY only.
#ifndef GLAPIENTRY
#define GLAPIENTRY APIENTRY
#endif

#include <array>
#include <cstddef>
#include <vector>

#include "render/Renderer.h"

namespace {

using Slot = std::array<GLdouble, 3>;

GLUtesselator* tessellator = nullptr;
// GLU keeps pointers into the slots until gluTessEndPolygon returns, so they are only resized
// (for an outline longer than any before) before the first gluTessVertex of a polygon.
std::vector<Slot> vertexSlots;
std::vector<float> pendingX;
std::vector<float> pendingY;
Renderer* target = nullptr;
// Trembling outlines may cross themselves; GLU then needs a new vertex at every crossing. They
// come from this fixed pool (reused per polygon, never moved while GLU holds pointers into it).
constexpr size_t CrossingCapacity = 4096;
std::vector<Slot> crossingSlots;
size_t crossingsUsed = 0;

// GLU hands over its triangles as fans, strips and separate triangles, with OpenGL's codes.
void GLAPIENTRY beginPrimitive(GLenum type) {
    switch (type) {
    case GL_TRIANGLE_FAN: target->begin(PrimitiveTriangleFan); break;
    case GL_TRIANGLE_STRIP: target->begin(PrimitiveTriangleStrip); break;
    case GL_TRIANGLES: target->begin(PrimitiveTriangles); break;
    default: target->begin(0); break;
    }
}

void GLAPIENTRY emitVertex(void* data) {
    const auto* slot = static_cast<const GLdouble*>(data);
    target->vertex(static_cast<float>(slot[0]), static_cast<float>(slot[1]), 0.0f);
}

void GLAPIENTRY endPrimitive() { target->end(); }

void GLAPIENTRY combineVertex(GLdouble coords[3], void*[4], GLfloat[4], void** out) {
    if (crossingsUsed == crossingSlots.size()) {
        // Out of room: GLU skips this polygon, as it would without a combine callback.
        *out = nullptr;
        return;
    }
    Slot& slot = crossingSlots[crossingsUsed++];
    slot = Slot{coords[0], coords[1], coords[2]};
    *out = slot.data();
}

using TessCallback = void(GLAPIENTRY*)();

}  // namespace

void tessInit() {
    if (tessellator) return;
    tessellator = gluNewTess();
    vertexSlots.resize(1000);
    pendingX.reserve(1000);
    pendingY.reserve(1000);
    crossingSlots.resize(CrossingCapacity);
    gluTessCallback(tessellator, GLU_TESS_BEGIN, reinterpret_cast<TessCallback>(&beginPrimitive));
    gluTessCallback(tessellator, GLU_TESS_VERTEX, reinterpret_cast<TessCallback>(&emitVertex));
    gluTessCallback(tessellator, GLU_TESS_END, reinterpret_cast<TessCallback>(&endPrimitive));
    gluTessCallback(tessellator, GLU_TESS_COMBINE, reinterpret_cast<TessCallback>(&combineVertex));
}

void tessBeginPolygon(Renderer& renderer, float r, float g, float b, float a) {
    pendingX.clear();
    pendingY.clear();
    target = &renderer;
    renderer.colour(r, g, b, a);
    if (!tessellator) return;
    gluTessBeginPolygon(tessellator, nullptr);
    gluTessBeginContour(tessellator);
}

void tessAddVertex(float x, float y) {
    pendingX.push_back(x);
    pendingY.push_back(y);
}

void tessEndPolygon() {
    if (!tessellator) return;
    const size_t n = pendingX.size();
    if (n > vertexSlots.size()) vertexSlots.resize(n);
    crossingsUsed = 0;
    for (size_t i = 0; i < n; ++i) {
        Slot& slot = vertexSlots[i];
        slot = Slot{static_cast<GLdouble>(pendingX[i]), static_cast<GLdouble>(pendingY[i]), 0.0};
        gluTessVertex(tessellator, slot.data(), slot.data());
    }
    gluTessEndContour(tessellator);
    gluTessEndPolygon(tessellator);
}
