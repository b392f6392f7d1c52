// The renderer the program draws the show with: the one its build has a backend for (OpenGL 1.1 on
// the desktops, WebGL in a page), so that start-up is the same code in every home.
#pragma once
#include "render/BatchRenderer.h"

// Made once at start-up and kept to the end of the process; makes no GL call. Depth order and tight
// sprites are on.
BatchRenderer* makeShowRenderer(int width, int height);
