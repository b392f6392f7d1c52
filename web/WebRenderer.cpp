// The show's one drawing object in a web page: the renderer's core over the WebGL backend. The
// program makes it under the desktop's name, so start-up is the same code in both homes.
#include <memory>

#include "render/GLRenderer.h"
#include "render/WebGLBackend.h"

GLRenderer::GLRenderer(int, int) : BatchRenderer(std::make_unique<WebGLBackend>()) {}
