// The value types every layer shares: a point (or offset, or pair of scale factors) in the 640 x 480
// virtual space, a closed outline of points, and a straight-alpha colour. Nothing here draws.
#pragma once
#include <vector>

struct Point2 {
    float x = 0.0f;
    float y = 0.0f;
};

using PointList = std::vector<Point2>;

struct Colour {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

inline constexpr Point2 ZeroOffset{0.0f, 0.0f};
inline constexpr Point2 UnitScale{1.0f, 1.0f};
