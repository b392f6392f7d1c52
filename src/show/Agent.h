// A creature that moves by itself over the 640 x 480 virtual space: owners call step() once per
// frame, which updates and then draws. All randomness comes from crt::rand(), in a fixed order.
#pragma once
#include "base/Geometry.h"

class Renderer;

class Agent {
public:
    virtual ~Agent() = default;

    // update() then draw(renderer); a null renderer updates without drawing.
    virtual void step(Renderer* renderer);
    virtual void setPosition(Point2 point);
    virtual Point2 position() const;
    virtual void update() = 0;
    virtual void draw(Renderer* renderer) = 0;

protected:
    Point2 position_;
};

// A random offset of about +-span/2: (rand() % (trunc(span) + 1)) - trunc(span) / 2 for spans above
// 1; spans of 1 or less (negative ones included) give 0 and draw no random number.
float jitter(float span);

// (rand() % 1001 - 500) * 0.001: -0.5 ... 0.5 in steps of 0.001.
float smallRandom();
