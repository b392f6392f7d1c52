#include "render/LineStroke.h"

#include <algorithm>
#include <cmath>

namespace {

// The vertex `t` of the way from `a` to `b` (clamped to the segment), at pixel position (px, py).
BatchVertex along(const BatchVertex& a, const BatchVertex& b, float t, float px, float py, const StrokeStyle& style) {
    t = std::clamp(t, 0.0f, 1.0f);
    const auto mix = [t](float p, float q) { return p + (q - p) * t; };
    return {px / style.pixelsAcross, py / style.pixelsDown, mix(a.z, b.z), mix(a.s, b.s), mix(a.t, b.t),
            mix(a.r, b.r),           mix(a.g, b.g),         mix(a.b, b.b), mix(a.a, b.a)};
}

// Offsets across a smoothed line, in pixels from its centre, each with the share of coverage it
// carries: a core of full coverage, if the line is wider than a pixel, between two fringes.
struct Station {
    float at;
    float share;
};

size_t crosswise(float width, Station (&out)[4]) {
    const float lo = -width / 2.0f, hi = width / 2.0f;
    out[0] = {lo - 0.5f, 0.0f};
    if (width > 1.0f) {
        out[1] = {lo + 0.5f, 1.0f};
        out[2] = {hi - 0.5f, 1.0f};
        out[3] = {hi + 0.5f, 0.0f};
        return 4;
    }
    // The two ramps meet in the middle (widths under one pixel count as one).
    out[1] = {0.0f, 1.0f};
    out[2] = {hi + 0.5f, 0.0f};
    return 3;
}

// Lengthwise the band ends square at the end points. OpenGL fades each end over a pixel centred
// there instead, which puts the same ink in the end pixel on average; the fade would cost three
// times the triangles, and the show's lines meet other lines at nearly every end.
void smoothSegment(const BatchVertex& a, const BatchVertex& b, float ax, float ay, float dx, float dy, float length,
                   const StrokeStyle& style, std::vector<BatchVertex>& vertices, std::vector<uint32_t>& indices) {
    const float ux = dx / length, uy = dy / length;  // along
    const float nx = -uy, ny = ux;                     // across
    Station across[4];
    const size_t rows = crosswise(std::max(style.width, 1.0f), across);

    // Coverage times an alpha that changes along the line is not linear across a quad: such a line
    // is cut into pieces short enough for the triangles to follow it to a level or two.
    const float change = std::fabs(b.a - a.a);
    const uint32_t pieces = change > 0.0f ? static_cast<uint32_t>(std::ceil(std::min(change, 1.0f) * 32.0f)) : 1;
    const auto base = static_cast<uint32_t>(vertices.size());
    for (uint32_t k = 0; k <= pieces; ++k) {
        const float at = length * static_cast<float>(k) / static_cast<float>(pieces);
        for (size_t j = 0; j < rows; ++j) {
            const Station& c = across[j];
            BatchVertex v = along(a, b, at / length, ax + ux * at + nx * c.at, ay + uy * at + ny * c.at, style);
            v.a *= c.share;
            vertices.push_back(v);
        }
    }
    for (uint32_t k = 0; k < pieces; ++k)
        for (size_t j = 0; j + 1 < rows; ++j) {
            const auto side = static_cast<uint32_t>(base + k * rows + j);
            const auto end = static_cast<uint32_t>(side + rows);
            indices.insert(indices.end(), {side, end, end + 1, side, end + 1, side + 1});
        }
}

// Whether the point lies inside the diamond of the pixel it falls in (|dx| + |dy| < 1/2 from the
// centre): a one-pixel line draws the pixels whose diamonds it leaves.
bool inDiamond(float x, float y) {
    return std::fabs(x - std::floor(x) - 0.5f) + std::fabs(y - std::floor(y) - 0.5f) < 0.5f;
}

void aliasedSegment(const BatchVertex& a, const BatchVertex& b, float ax, float ay, float dx, float dy,
                    const StrokeStyle& style, std::vector<BatchVertex>& vertices, std::vector<uint32_t>& indices) {
    // Along the major axis (m) the line runs from one end to the other; across it (n) it is `width`
    // whole pixels high. Swapping the axes of a y-major line reduces it to the x-major case.
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const float m0 = xMajor ? ax : ay, n0 = xMajor ? ay : ax;
    const float dm = xMajor ? dx : dy, dn = xMajor ? dy : dx;
    const float direction = dm > 0 ? 1.0f : -1.0f;
    // The pixel an end lies in is drawn at the start, and left out at the end, when the end lies
    // inside its diamond; elsewhere the pixels whose centres the line passes are drawn.
    const auto entryEdge = [direction](float m) { return std::floor(m) + 0.5f - direction * 0.5f; };
    float start = m0, stop = m0 + dm;
    if (inDiamond(ax, ay)) start = entryEdge(m0);
    if (inDiamond(ax + dx, ay + dy)) stop = entryEdge(stop);
    if ((stop - start) * direction <= 0.0f) return;

    const float half = std::max(1.0f, std::round(style.width)) / 2.0f;
    const auto base = static_cast<uint32_t>(vertices.size());
    for (const float m : {start, stop}) {
        const float t = (m - m0) / dm;
        const float n = n0 + dn * t;
        for (const float side : {-half, half}) {
            const float px = xMajor ? m : n + side, py = xMajor ? n + side : m;
            vertices.push_back(along(a, b, t, px, py, style));
        }
    }
    indices.insert(indices.end(), {base, base + 2, base + 3, base, base + 3, base + 1});
}

}  // namespace

void strokeSegment(const BatchVertex& a, const BatchVertex& b, const StrokeStyle& style,
                   std::vector<BatchVertex>& vertices, std::vector<uint32_t>& indices) {
    const float ax = a.x * style.pixelsAcross, ay = a.y * style.pixelsDown;
    const float dx = b.x * style.pixelsAcross - ax, dy = b.y * style.pixelsDown - ay;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f) || !std::isfinite(length)) return;
    if (style.smooth)
        smoothSegment(a, b, ax, ay, dx, dy, length, style, vertices, indices);
    else
        aliasedSegment(a, b, ax, ay, dx, dy, style, vertices, indices);
}
