#include "render/ShowRenderer.h"

#ifdef __EMSCRIPTEN__
#include "render/WebGLRenderer.h"
using Backed = WebGLRenderer;
#else
#include "render/GLRenderer.h"
using Backed = GLRenderer;
#endif

BatchRenderer* makeShowRenderer(int width, int height) { return new Backed(width, height); }
