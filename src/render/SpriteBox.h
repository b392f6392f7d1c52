// The part of a sprite's square that can show: the box around its texels with alpha above 0,
// widened by the reach of linear filtering, and a sprite quad cut down to it.
#pragma once
#include <vector>

#include "render/TriangleBatch.h"

class Image;

// In texture coordinates; the whole square along an axis whose edge texels can show (a repeating
// texture reads them from the far side too).
struct SpriteBox {
    float s0 = 0, t0 = 0, s1 = 1, t1 = 1;
    bool whole() const { return s0 <= 0 && t0 <= 0 && s1 >= 1 && t1 >= 1; }
};

// Worked out once per image, from its alpha. An image with nothing above alpha 0 keeps the whole square.
SpriteBox spriteBoxOf(const Image& image);

// Cuts a sprite quad (four vertices, texture coordinates at the corners of the unit square, a
// parallelogram of one colour and depth) down to the box: the same corners in the same order,
// moved inwards along the quad's own sides. Anything else is left as it is and gives false.
bool cutToBox(std::vector<BatchVertex>& vertices, const SpriteBox& box);
