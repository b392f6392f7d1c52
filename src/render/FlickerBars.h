// Short-lived thin horizontal bars in a screen rectangle: each spawn lights the next bar of a ring of
// 500 at a random height for 100 ms. Spawning and drawing never allocate.
#pragma once
#include <memory>
#include <vector>

#include "base/Geometry.h"
#include "time/Command.h"
#include "time/Track.h"

class Renderer;

class FlickerBar {
public:
    FlickerBar();

    // Stores the corners and colour and (re)starts the 100 ms life.
    void light(Point2 topLeft, Point2 bottomRight, const Colour& colour);
    // Draws nothing once the life has run out (or before the first light).
    void draw(Renderer& renderer, float zoom);

    Point2 topLeft() const { return topLeft_; }
    Point2 bottomRight() const { return bottomRight_; }
    const Colour& colour() const { return colour_; }
    bool isLit() { return life_.currentValue() > 0.0f; }

private:
    Point2 topLeft_;
    Point2 bottomRight_;
    Track life_;
    Colour colour_;
};

class FlickerBars {
public:
    static constexpr int BarCount = 500;

    FlickerBars(Renderer* renderer, Point2 topLeft, Point2 bottomRight, const Colour& colour);
    // The spawn command points back at the group, so it stays where it was made.
    FlickerBars(const FlickerBars&) = delete;
    FlickerBars& operator=(const FlickerBars&) = delete;

    // Owned by the group; each execution calls spawnBar(). Hand the timeline a forwarder, not this.
    Command& spawnCommand() { return *spawn_; }
    void setZoom(float factor) { zoom_ = factor; }
    float zoom() const { return zoom_; }
    void spawnBar();
    void draw();

    int nextBar() const { return nextBar_; }
    FlickerBar& bar(int index) { return bars_[index]; }

private:
    Renderer* renderer_;
    Point2 topLeft_;
    Point2 bottomRight_;
    Colour colour_;
    float zoom_ = 1.0f;
    std::vector<FlickerBar> bars_;
    int nextBar_ = 0;
    std::unique_ptr<Command> spawn_;
};
