// Winged creatures: walkers drawn as two flapping wings turned in 3D and projected at their
// position, and swarms that send a few of them across the screen from a start time on.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "show/Walker.h"

class Renderer;

// One wing outline, turned (roll for the beat, yaw for the heading, a fixed pitch) and projected
// with perspective about its centre; filled white at half alpha and stroked black.
class WingShape {
public:
    struct Point3 {
        float x, y, z;
    };

    WingShape();

    void setCentre(Point2 point) { centre_ = point; }
    Point2 centre() const { return centre_; }
    // Angles in radians.
    void draw(Renderer& renderer, float roll, float yaw);

    // The last draw's turned model points and their screen positions.
    const std::vector<Point3>& turned() const { return turned_; }
    const PointList& projected() const { return projected_; }

    static constexpr int PointCount = 8;

private:
    std::vector<Point3> outline_;
    std::vector<Point3> turned_;
    PointList projected_;
    Point2 centre_{100.0f, 100.0f};
    float nearness_ = 0.0003f;
};

class WingedAgent : public Walker {
public:
    WingedAgent();

    // Both wings at the agent's position: the first rolled by beatB, the second by beatA.
    void drawBody(Renderer* renderer, float beatA, float beatB, float heading) override;

    const WingShape& wing(int index) const { return index == 0 ? first_ : second_; }

private:
    WingShape first_;
    WingShape second_;
};

class WingedSwarm {
public:
    // `count` agents a little right of `from`, bound for `to`; dormant before startTime (part ms).
    WingedSwarm(int count, Point2 from, Point2 to, int32_t startTime);
    WingedSwarm(const WingedSwarm&) = delete;
    WingedSwarm& operator=(const WingedSwarm&) = delete;

    // Sends every member to `target` on the first update at or after `time` (part ms), once.
    void redirect(Point2 target, int32_t time);
    // Once started: steps every member (update, then draw), then fires a due redirect.
    void update(Renderer* renderer);

    const std::vector<std::unique_ptr<WingedAgent>>& members() const { return members_; }
    int32_t startTime() const { return startTime_; }
    int32_t redirectTime() const { return redirectTime_; }

private:
    std::vector<std::unique_ptr<WingedAgent>> members_;
    int32_t startTime_;
    int32_t redirectTime_ = -1;
    Point2 redirectTarget_;
};
