// The one drawing object of the show in a web page: the renderer's core over the WebGL backend,
// drawing the same fixed 640 x 480 virtual space as the desktop's GLRenderer.
#pragma once
#include "render/BatchRenderer.h"

class WebGLRenderer : public BatchRenderer {
public:
    // The window size is accepted and ignored, as the desktop's renderer does. Makes no GL call.
    WebGLRenderer(int width, int height);
};
