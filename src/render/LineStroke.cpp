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

// The smoothed band as a grid: stations along the line by offsets across it, each with the share
// of coverage it carries. Neighbouring stations that coincide are dropped, so a one-pixel line is
// two fringes with no core, and a segment under a pixel long has one middle station.
struct Station {
    float at;
    float share;
};

size_t stations(float lo, float hi, float span, Station (&out)[4]) {
    out[0] = {lo - 0.5f, 0.0f};
    if (span > 1.0f) {
        out[1] = {lo + 0.5f, 1.0f};
        out[2] = {hi - 0.5f, 1.0f};
        out[3] = {hi + 0.5f, 0.0f};
        return 4;
    }
    // The two ramps meet: the middle has the lesser of them, as it has on a longer line.
    out[1] = {(lo + hi) / 2.0f, 0.5f + span / 2.0f};
    out[2] = {hi + 0.5f, 0.0f};
    return 3;
}

void smoothSegment(const BatchVertex& a, const BatchVertex& b, float ax, float ay, float dx, float dy, float length,
                   const StrokeStyle& style, std::vector<BatchVertex>& vertices, std::vector<uint32_t>& indices) {
    const float ux = dx / length, uy = dy / length;  // along
    const float nx = -uy, ny = ux;                     // across
    const float width = std::max(style.width, 1.0f);
    Station lengthwise[4], crosswise[4];
    const size_t columns = stations(0.0f, length, length, lengthwise);
    const size_t rows = stations(-width / 2.0f, width / 2.0f, width, crosswise);

    const auto base = static_cast<uint32_t>(vertices.size());
    for (size_t i = 0; i < columns; ++i) {
        const Station& l = lengthwise[i];
        for (size_t j = 0; j < rows; ++j) {
            const Station& c = crosswise[j];
            BatchVertex v = along(a, b, l.at / length, ax + ux * l.at + nx * c.at, ay + uy * l.at + ny * c.at, style);
            v.a *= l.share * c.share;
            vertices.push_back(v);
        }
    }
    for (size_t i = 0; i + 1 < columns; ++i)
        for (size_t j = 0; j + 1 < rows; ++j) {
            const auto corner = static_cast<uint32_t>(base + i * rows + j);
            const auto next = static_cast<uint32_t>(corner + rows);
            indices.insert(indices.end(), {corner, next, next + 1, corner, next + 1, corner + 1});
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
