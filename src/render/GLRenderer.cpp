/*
 * Supplies BatchRenderer with an OpenGL backend; both int arguments are ignored.
 */
#include "render/GLRenderer.h"

#include <memory>

#include "render/GLBackend.h"

GLRenderer::GLRenderer(int, int) : BatchRenderer(std::make_unique<GLBackend>()) {}
