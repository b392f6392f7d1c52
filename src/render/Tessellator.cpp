#include "render/Tessellator.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cstddef>
#include <vector>

namespace {

using Slot = std::array<GLdouble, 3>;

GLUtesselator* tessellator = nullptr;
// GLU keeps pointers into the slots until gluTessEndPolygon returns, so they are only resized
// (for an outline longer than any before) before the first gluTessVertex of a polygon.
std::vector<Slot> vertexSlots;
std::vector<float> pendingX;
std::vector<float> pendingY;

void GLAPIENTRY emitVertex(void* data) {
    const auto* slot = static_cast<const GLdouble*>(data);
    glVertex2d(slot[0], slot[1]);
}

using TessCallback = void(GLAPIENTRY*)();

}  // namespace

void tessInit() {
    if (tessellator) return;
    tessellator = gluNewTess();
    vertexSlots.resize(1000);
    pendingX.reserve(1000);
    pendingY.reserve(1000);
    gluTessCallback(tessellator, GLU_TESS_BEGIN, reinterpret_cast<TessCallback>(&glBegin));
    gluTessCallback(tessellator, GLU_TESS_VERTEX, reinterpret_cast<TessCallback>(&emitVertex));
    gluTessCallback(tessellator, GLU_TESS_END, reinterpret_cast<TessCallback>(&glEnd));
}

void tessBeginPolygon(float r, float g, float b, float a) {
    pendingX.clear();
    pendingY.clear();
    glColor4f(r, g, b, a);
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
    for (size_t i = 0; i < n; ++i) {
        Slot& slot = vertexSlots[i];
        slot = Slot{static_cast<GLdouble>(pendingX[i]), static_cast<GLdouble>(pendingY[i]), 0.0};
        gluTessVertex(tessellator, slot.data(), slot.data());
    }
    gluTessEndContour(tessellator);
    gluTessEndPolygon(tessellator);
}
