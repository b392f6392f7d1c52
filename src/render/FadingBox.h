// A filled axis-aligned rectangle whose opacity follows a track it does not own or start: nothing
// is drawn while hidden or while the track gives 0 or less; values above 1 are passed on unchanged.
#pragma once
#include "base/Geometry.h"
#include "render/Renderer.h"
#include "time/Track.h"

class FadingBox {
public:
    // `opacity` must outlive the box.
    FadingBox(Point2 cornerA, Point2 cornerB, Colour colour, Track& opacity);

    Track& opacityTrack() { return opacity_; }
    void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    const PointList& corners() const { return corners_; }

    void draw(Renderer& renderer);

private:
    bool visible_ = true;
    Colour colour_;
    Track& opacity_;
    PointList corners_;
};
