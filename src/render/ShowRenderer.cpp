#include "render/ShowRenderer.h"

#ifdef __EMSCRIPTEN__
#include "render/WebGLRenderer.h"
using Backed = WebGLRenderer;
#else
#include "render/GLRenderer.h"
using Backed = GLRenderer;
#endif

// Depth order changes no pixel and spares the pixels a later opaque primitive covers: most of the
// grass's edges, under the blades drawn after them (the clouds' slowest frames by a sixth). Tight
// sprites move a pixel by 2 levels at most and spare the clear third of every ant's square, the
// finale's main cost on a CPU rasterizer. The core cuts the quads, so every backend draws the same.
BatchRenderer* makeShowRenderer(int width, int height) {
    auto* renderer = new Backed(width, height);
    renderer->setDepthOrder(true);
    renderer->setTightSprites(true);
    return renderer;
}
