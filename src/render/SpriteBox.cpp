/*
 * Finds which part of a sprite's texture can show and shrinks quads to it, so that fewer empty
 * pixels are drawn. spriteBoxOf scans the alpha once, and cutToBox then applies the resulting box
 * to each quad, moving positions and texture coordinates together so that the picture stays in
 * place.
 */
#include "render/SpriteBox.h"

#include <algorithm>
#include <cmath>

#include "base/Image.h"

// A linear filter at u texels across reads the texels either side of u - 1/2, so texel i counts
// for u in (i - 1/2, i + 3/2). The box keeps a sixteenth of a texel more on each side, for rounding.
SpriteBox spriteBoxOf(const Image& image) {
    const int w = image.width(), h = image.height();
    // Starts inside out, so a maxX still at -1 after the scan means that no texel has alpha.
    int minX = w, maxX = -1, minY = h, maxY = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (image.pixels()[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] >> 24) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    SpriteBox box;
    if (maxX < 0) return box;
    const auto axis = [](int low, int high, int size, float& from, float& to) {
        if (low == 0 || high == size - 1) return;
        constexpr float reach = 0.5f + 1.0f / 16.0f;
        // With texels 4 to 11 of 16 showing, the box runs from 3.4375 / 16 to 12.5625 / 16.
        from = (static_cast<float>(low) - reach) / static_cast<float>(size);
        to = (static_cast<float>(high) + 1.0f + reach) / static_cast<float>(size);
    };
    axis(minX, maxX, w, box.s0, box.s1);
    axis(minY, maxY, h, box.t0, box.t1);
    return box;
}

bool cutToBox(std::vector<BatchVertex>& vertices, const SpriteBox& box) {
    if (vertices.size() != 4 || box.whole()) return false;
    const BatchVertex* corner[2][2] = {};
    for (const BatchVertex& v : vertices) {
        if ((v.s != 0 && v.s != 1) || (v.t != 0 && v.t != 1)) return false;
        const BatchVertex*& slot = corner[v.s == 1][v.t == 1];
        // Four vertices without a repeated corner fill all four slots, so no pointer read below is
        // null.
        if (slot) return false;
        slot = &v;
        const BatchVertex& first = vertices.front();
        if (v.r != first.r || v.g != first.g || v.b != first.b || v.a != first.a || v.z != first.z) return false;
    }
    const BatchVertex &p00 = *corner[0][0], &p10 = *corner[1][0], &p01 = *corner[0][1], &p11 = *corner[1][1];
    const float ux = p10.x - p00.x, uy = p10.y - p00.y, vx = p01.x - p00.x, vy = p01.y - p00.y;
    const float size = std::max({std::fabs(ux), std::fabs(uy), std::fabs(vx), std::fabs(vy)});
    if (std::fabs(p00.x + ux + vx - p11.x) > size * 1e-4f || std::fabs(p00.y + uy + vy - p11.y) > size * 1e-4f)
        return false;
    // Copied first, because p00 refers into the vector that the loop overwrites.
    const float x0 = p00.x, y0 = p00.y;
    for (BatchVertex& v : vertices) {
        const float s = v.s == 1 ? box.s1 : box.s0, t = v.t == 1 ? box.t1 : box.t0;
        // For an upright quad from x 100 to 200, s from 0.25 to 0.75 gives 125 to 175.
        v.x = x0 + s * ux + t * vx;
        v.y = y0 + s * uy + t * vy;
        v.s = s;
        v.t = t;
    }
    return true;
}
