/*
 * Takes the alpha from the track at every visible draw, then fills the four corners, stored in
 * order around the rectangle.
 */
#include "render/FadingBox.h"

#include "render/DrawHelpers.h"

FadingBox::FadingBox(Point2 a, Point2 b, Colour colour, Track& opacity)
    : colour_(colour), opacity_(opacity), corners_{{a.x, a.y}, {a.x, b.y}, {b.x, b.y}, {b.x, a.y}} {}

void FadingBox::draw(Renderer& renderer) {
    if (!visible_) return;
    const float alpha = opacity_.currentValue();
    if (alpha <= 0.0f) return;
    colour_.a = alpha;
    fillConvex(renderer, corners_, colour_);
}
