// Where one frame's pixels go: the frame's primitives rasterised again on the CPU, in drawing order,
// counting per kind of triangle the pixels touched, those that change the picture and those a later opaque pixel hides.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "render/TriangleBatch.h"

class Image;

// One thing the frame did, in order: a clear, or a primitive as the renderer's core placed it.
struct FrameEvent {
    bool clear = false;
    float r = 0, g = 0, b = 0;
    TriangleBatch primitive;
    bool line = false;
};

enum class PixelKind { Sprite, Fill, LineCore, LineFringe };
constexpr int PixelKinds = 4;
const char* kindName(PixelKind kind);

struct KindCount {
    uint64_t triangles = 0;
    uint64_t touched = 0;      // fragments rasterised (pixel centres covered)
    uint64_t transparent = 0;  // blended with an alpha that rounds to 0: they cannot change anything
    uint64_t changed = 0;      // fragments that left their pixel different from before
    uint64_t opaque = 0;       // fragments whose result does not depend on what lay below
    uint64_t hidden = 0;       // fragments a later opaque fragment (or clear) of the frame covers
    // fragments a later opaque primitive covers: those the renderer's depth order rejects before
    // shading them (an opaque triangle within a blended primitive, a line's core, writes no depth)
    uint64_t rejected = 0;
};

struct Census {
    int width = 0, height = 0;
    std::array<KindCount, PixelKinds> kinds{};
    // A 4 x 4 grid over the picture, row by row from the top: fragments touched, and fragments that
    // changed their pixel.
    static constexpr int Grid = 4;
    std::array<uint64_t, Grid * Grid> touched{};
    std::array<uint64_t, Grid * Grid> changed{};
    std::array<uint64_t, Grid * Grid> pixels{};
    // The picture the census drew, RGB rows from the top.
    std::vector<uint8_t> picture;
};

// Rasterises the events over a window of `width` x `height` pixels that shows the 640 x 480 virtual
// space whole, as OpenGL does: a pixel belongs to a triangle when its centre does, colours and
// texture coordinates are interpolated over the triangle, textures (from `textures`, indexed by the
// state's texture name) filtered linearly and repeated, blending is (SRC_ALPHA, ONE_MINUS_SRC_ALPHA)
// in 8-bit levels. Close to llvmpipe, not bit-exact: the result's picture says how close.
Census takeCensus(const std::vector<FrameEvent>& events, const std::vector<const Image*>& textures, int width,
                  int height);
