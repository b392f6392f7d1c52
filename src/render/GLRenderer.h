// The one drawing object of the desktop show: the renderer's core over the OpenGL 1.1 backend,
// drawing a fixed 640 x 480 virtual space (origin top left, y down) stretched over the window.
#pragma once
#include "render/BatchRenderer.h"

class GLRenderer : public BatchRenderer {
public:
    // The window size is accepted and ignored: the virtual space is the same whatever the window.
    // The constructor makes no GL call.
    GLRenderer(int width, int height);
};
