/*
 * Samples a curve along each way between two points and stores the results as keys of two parallel
 * tracks, one per axis. Points are collected first, then built, then started; key times count from
 * the start call, as each track subtracts its own start time.
 */
#include "time/EasedPath.h"

EasedPath::EasedPath() : xTrack_(0.0f), yTrack_(0.0f) {}

void EasedPath::addPoint(Point2 point, int32_t timeMs, Curve* curve) {
    points_.push_back(point);
    times_.push_back(timeMs);
    curves_.push_back(curve);
}

void EasedPath::build() {
    constexpr int keysPerWay = 50;
    constexpr float step = 0.02f;  // slightly below 0.02: most key times fall 1 ms short of a 20 ms grid
    for (size_t i = 1; i < points_.size(); ++i) {
        const Point2 a = points_[i - 1];
        const Point2 b = points_[i];
        const double timeA = times_[i - 1];
        const double timeB = times_[i];
        // The curve belongs to the way's first point, so the last point's curve is never read. It
        // must be started, or every sample is its default 0.
        Curve& curve = *curves_[i - 1];
        for (int s = 0; s < keysPerWay; ++s) {
            const float u = static_cast<float>(s * static_cast<double>(step));
            const float sampleMs = static_cast<float>(static_cast<double>(curve.lengthMs()) * u);
            // Curve values run up to 1000, so the ease curve's 532 at 400 ms becomes 0.532 of the
            // way.
            const double v = static_cast<double>(curve.valueAtTime(sampleMs)) / curve.lengthMs();
            const float x = static_cast<float>(a.x + v * static_cast<double>(b.x - a.x));
            const float y = static_cast<float>(a.y + v * static_cast<double>(b.y - a.y));
            // Spans time(a)..time(b); for a way that starts at 0 ms this is u * time(b) exactly.
            const int32_t t = static_cast<int32_t>(u * (timeB - timeA) + timeA);
            xTrack_.addKey(x, t);
            yTrack_.addKey(y, t);
        }
    }
}

void EasedPath::startTracks() {
    xTrack_.execute(0);
    yTrack_.execute(0);
}

float EasedPath::currentX() { return xTrack_.currentValue(); }

float EasedPath::currentY() { return yTrack_.currentValue(); }
