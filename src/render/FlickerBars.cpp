/*
 * Keeps a fixed ring of bars, each with its own life track, and draws those still lit. spawnBar()
 * picks a random strip across the rectangle and lights the bar at nextBar_; draw() then walks the
 * ring in index order, and each lit bar outlines and fills itself after zooming copies of its
 * corners, so the stored ones stay unzoomed.
 */
#include "render/FlickerBars.h"

#include "render/DrawHelpers.h"
#include "render/Renderer.h"

FlickerBar::FlickerBar() : life_(0.0f) {
    life_.addKey(1.0f, 0);
    life_.addKey(0.0f, 100);
}

void FlickerBar::light(Point2 topLeft, Point2 bottomRight, const Colour& colour) {
    topLeft_ = topLeft;
    bottomRight_ = bottomRight;
    colour_ = colour;
    life_.execute(0);
}

void FlickerBar::draw(Renderer& renderer, float zoom) {
    // Returns before touching the renderer, so an unlit bar changes neither colour, smoothing nor
    // width.
    if (life_.currentValue() <= 0.0f) return;

    const bool savedSmooth = renderer.isSmooth();
    const float savedWidth = renderer.lineWidth();
    renderer.setLineWidth(1.0f);
    renderer.setSmooth(true);

    Point2 a = topLeft_;
    Point2 b = bottomRight_;
    zoomAboutCentre(a, zoom);
    zoomAboutCentre(b, zoom);

    // The frame deliberately sets no colour: it takes whatever colour is current, which for every
    // bar after the first of a frame is the previous bar's fill.
    const Point2 corners[4] = {{a.x, a.y}, {a.x, b.y}, {b.x, b.y}, {b.x, a.y}};
    renderer.begin(PrimitiveLineLoop);
    for (const Point2& p : corners) renderer.vertex(p.x, p.y, 0.0f);
    renderer.end();

    renderer.setSmooth(false);
    renderer.colour(colour_.r, colour_.g, colour_.b, colour_.a);
    renderer.begin(PrimitivePolygon);
    for (const Point2& p : corners) renderer.vertex(p.x, p.y, 1.0f);
    renderer.end();

    renderer.setSmooth(savedSmooth);
    renderer.setLineWidth(savedWidth);
}

FlickerBars::FlickerBars(Renderer* renderer, Point2 topLeft, Point2 bottomRight, const Colour& colour)
    : renderer_(renderer),
      topLeft_(topLeft),
      bottomRight_(bottomRight),
      colour_(colour),
      bars_(BarCount),
      spawn_(std::make_unique<BoundCall<FlickerBars>>(this, &FlickerBars::spawnBar)) {}

void FlickerBars::spawnBar() {
    const float x0 = topLeft_.x, y0 = topLeft_.y, x1 = bottomRight_.x, y1 = bottomRight_.y;
    // The draw order is part of the show's repeatable picture: inset, top, height, alpha, green.
    const float inset = randomInRange(0.0f, (x1 - x0) * 0.125f, 1);
    const float top = randomInRange(y0, y1, 1);
    // Rounded up before clamping, so the height is 1 or 2 and the green shift below is 0 or 0.15.
    const float height = randomInRange(0.1f, 2.0f, 1);
    Colour colour = colour_;
    colour.a += randomInRange(-1.0f, 0.0f, 1);
    colour.g += randomInRange(-0.15f, 0.15f, 1);

    bars_[nextBar_].light({x0 + inset, top}, {x1 - inset, top + height}, colour);
    // After bar 499 comes bar 0 again, so a 501st spawn relights the first bar even if it is still
    // lit.
    nextBar_ = (nextBar_ + 1) % BarCount;
}

void FlickerBars::draw() {
    for (FlickerBar& bar : bars_) bar.draw(*renderer_, zoom_);
}
