// Small drawing and number helpers every effect uses: stroke and fill closed outlines, colours from
// bytes, random numbers in a range (from the program-wide generator), clamping and zooming.
#pragma once
#include "base/Geometry.h"
#include "render/Renderer.h"

Colour colourFromBytes(int r, int g, int b);
// Anti-aliased separate segments 0-1, 1-2, ..., (n-1)-0; restores the smoothing flag.
void strokeOutline(Renderer& renderer, const PointList& points, const Colour& colour,
                   Point2 offset = ZeroOffset, Point2 scale = UnitScale);
// One convex polygon, its edges never smoothed (the renderer's smoothing flag stays as it was).
void fillConvex(Renderer& renderer, const PointList& points, const Colour& colour,
                Point2 offset = ZeroOffset, Point2 scale = UnitScale);
// Four corners as one primitive (quads or a line loop) at depth 0, shaded from side to side:
// corners 0 and 3 in `outer`, 1 and 2 in `inner`.
void twoToneQuad(Renderer& renderer, int primitive, const Point2* corners, const Colour& outer, const Colour& inner);
float randomInRange(float lo, float hi, int step);
float clampToRange(float lo, float hi, float x);
void zoomAboutCentre(Point2& point, float factor);
