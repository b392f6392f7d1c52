/*
 * Gives the batching core sole ownership of a new WebGL backend.
 */
#include "render/WebGLRenderer.h"

#include <memory>

#include "render/WebGLBackend.h"

WebGLRenderer::WebGLRenderer(int, int) : BatchRenderer(std::make_unique<WebGLBackend>()) {}
