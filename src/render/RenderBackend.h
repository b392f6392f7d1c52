// What a drawing backend provides to the renderer's core: clearing, textures, drawing batches of
// triangles and the depth it keeps. The core calls nothing else; OpenGL 1.1 on the desktop, WebGL in a browser.
#pragma once
#include <cstdint>

#include "render/TriangleBatch.h"

class Image;

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    // Window pixels per virtual unit across and down, as the picture is now placed in the window.
    // Read at the start of every frame: line widths and fringes are measured in pixels.
    virtual void pixelScale(float& across, float& down) = 0;
    // Clears the picture (and any bars around it) to the colour.
    virtual void clear(float r, float g, float b) = 0;
    // Uploads the image once and names it for DrawState::texture (never -1).
    virtual int32_t createTexture(const Image& image) = 0;
    // Draws the batch's triangles over the 640 x 480 virtual space, origin top left, y down, and
    // meets the depth buffer as the batch's state says.
    virtual void draw(const TriangleBatch& batch) = 0;
    // The bits of depth each pixel keeps (cleared to the far end by clear()), or 0 when the core
    // must not use depth at all.
    virtual int depthBits() { return 0; }
    // Makes ahead of the first drawing what it would otherwise make itself (a page's shader programs),
    // so that start-up can pay for it in a frame of its own.
    virtual void warmUp() {}
};
