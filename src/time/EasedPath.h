// Moves a point from point to point in the virtual space with the speed profile of a Curve: build()
// turns the points into an x track and a y track of 50 keys per way; startTracks() sets them going.
#pragma once
#include <cstdint>
#include <vector>

#include "base/Geometry.h"
#include "time/Track.h"

class EasedPath {
public:
    EasedPath();
    virtual ~EasedPath() = default;

    // The curve (not owned) shapes the way from this point to the next one.
    void addPoint(Point2 point, int32_t timeMs, Curve* curve);
    // Call once, after the last point.
    void build();
    void startTracks();
    float currentX();
    float currentY();

    Track& xTrack() { return xTrack_; }
    Track& yTrack() { return yTrack_; }

private:
    Track xTrack_;
    Track yTrack_;
    std::vector<Point2> points_;
    std::vector<int32_t> times_;
    std::vector<Curve*> curves_;
};
