/*
 * Turns outlines, corners and numbers into calls on a Renderer or into adjusted values. The
 * outline helpers scale each point about the origin, then add the offset, and they send their
 * colour after begin() without putting the old one back, so it stays current afterwards.
 * randomInRange() draws from the shared generator, so its calls must keep their order for a run to
 * repeat.
 */
#include "render/DrawHelpers.h"

#include <algorithm>
#include <cmath>

#include "platform/Random.h"

namespace {
// Every helper vertex lies at depth 1, on the near plane of the renderer's projection.
inline void emit(Renderer& renderer, const Point2& p, const Point2& offset, const Point2& scale) {
    renderer.vertex(p.x * scale.x + offset.x, p.y * scale.y + offset.y, 1.0f);
}
}  // namespace

Colour colourFromBytes(int r, int g, int b) {
    constexpr float k = 0.003921569f;
    return Colour{static_cast<float>(r) * k, static_cast<float>(g) * k, static_cast<float>(b) * k, 1.0f};
}

void strokeOutline(Renderer& renderer, const PointList& points, const Colour& colour, Point2 offset, Point2 scale) {
    const bool saved = renderer.isSmooth();
    renderer.setSmooth(true);
    renderer.begin(PrimitiveLines);
    renderer.colour(colour.r, colour.g, colour.b, colour.a);
    const size_t n = points.size();
    if (n > 0) {
        for (size_t i = 0; i + 1 < n; ++i) {
            emit(renderer, points[i], offset, scale);
            emit(renderer, points[i + 1], offset, scale);
        }
        // The closing segment. One point gives a segment of no length, and two points give the
        // same line twice, once each way.
        emit(renderer, points[n - 1], offset, scale);
        emit(renderer, points[0], offset, scale);
    }
    renderer.end();
    renderer.setSmooth(saved);
}

void fillConvex(Renderer& renderer, const PointList& points, const Colour& colour, Point2 offset, Point2 scale) {
    // The renderer's remembered flag stays; the next setSmooth(true) turns polygon smoothing back on.
    renderer.setPolygonSmooth(false);
    renderer.begin(PrimitivePolygon);
    renderer.colour(colour.r, colour.g, colour.b, colour.a);
    for (const Point2& p : points) emit(renderer, p, offset, scale);
    renderer.end();
}

void twoToneQuad(Renderer& renderer, int primitive, const Point2* corners, const Colour& outer, const Colour& inner) {
    renderer.begin(primitive);
    for (int i = 0; i < 4; ++i) {
        const Colour& c = i == 0 || i == 3 ? outer : inner;
        renderer.colour(c.r, c.g, c.b, c.a);
        renderer.vertex(corners[i].x, corners[i].y, 0.0f);
    }
    renderer.end();
}

float randomInRange(float lo, float hi, int step) {
    // Equal bounds take no number from the generator, so the sequence does not move on.
    if (lo == hi) return lo;
    const int r = crt::rand() % 10001;
    double v = static_cast<double>(lo) + r * 0.0001 * (static_cast<double>(hi) - static_cast<double>(lo));
    // Rounding up comes before the clamp: 65 to 80 with r = 5000 gives 72.5, then 73, and a step
    // of 5 would bring that down to 70.
    v = std::ceil(v);
    // fmod keeps the dividend's sign, so negative values move up toward zero.
    if (step > 1) v -= std::fmod(std::trunc(v), static_cast<double>(step));
    return clampToRange(lo, hi, static_cast<float>(v));
}

float clampToRange(float lo, float hi, float x) { return std::min(hi, std::max(lo, x)); }

void zoomAboutCentre(Point2& point, float factor) {
    point.x = (point.x - 320.0f) * factor + 320.0f;
    // The extra third applies even at factor 1: y = 0 goes to -80 while x stays put.
    point.y = (point.y - 240.0f) * (factor * 1.333333f) + 240.0f;
}
