#include "render/ShowRenderer.h"

#ifdef __EMSCRIPTEN__
#include "render/WebGLRenderer.h"
using Backed = WebGLRenderer;
#else
#include "render/GLRenderer.h"
using Backed = GLRenderer;
#endif

// Depth order changes no pixel and spares the pixels a later opaque primitive covers: most of the
// grass's edges, under the blades drawn after them (the clouds' slowest frames by a sixth).
BatchRenderer* makeShowRenderer(int width, int height) {
    auto* renderer = new Backed(width, height);
    renderer->setDepthOrder(true);
    return renderer;
}
