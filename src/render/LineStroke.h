// A line segment as triangles, measured in window pixels as OpenGL measures line width: smoothed,
// a band whose alpha carries its coverage and fades out over one pixel; aliased, a solid band.
#pragma once
#include <cstdint>
#include <vector>

#include "render/TriangleBatch.h"

// How window pixels lie over the 640 x 480 virtual space, and the line drawn.
struct StrokeStyle {
    float pixelsAcross = 1.0f;  // window pixels per virtual unit along x
    float pixelsDown = 1.0f;    // and along y
    float width = 1.0f;         // in window pixels
    bool smooth = false;
};

// Appends the triangles of the segment from `a` to `b` to `vertices` and `indices` (indices count
// from the start of `vertices`). Colour, texture coordinates and depth run from one end to the other.
//
// Smoothed: across the line, the coverage OpenGL's smoothed lines give (a pixel box filter over the
// line's width): full over the width less one pixel, falling to nothing half a pixel past each
// side; a width under one pixel counts as one. The ends are square, cut at the end points.
// Aliased: the pixels whose centres lie within half the width (rounded to whole pixels) of the line
// along the minor axis, with the ends of a one-pixel line's diamond-exit rule.
// A segment of no length draws nothing.
void strokeSegment(const BatchVertex& a, const BatchVertex& b, const StrokeStyle& style,
                   std::vector<BatchVertex>& vertices, std::vector<uint32_t>& indices);
