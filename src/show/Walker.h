// An agent that walks to a target along a trembling cubic Bezier path, turns along it and swings a
// pair of beat angles; subclasses draw the body through the drawBody/drawExtra hooks.
#pragma once
#include <cstdint>

#include "show/Agent.h"

class Walker : public Agent {
public:
    Walker();

    // Stores the target and rebuilds the path from the current position.
    void setTarget(Point2 point);
    // Stores the speed (1 = 0.03 units per ms along the straight line) and rebuilds the path.
    void setSpeed(float value);
    // Sets how fast the beat swings and starts it at a random phase.
    void setBeat(float rate);

    void update() override;
    // drawBody then drawExtra; nothing with a null renderer.
    void draw(Renderer* renderer) override;

    // Hooks for subclasses; empty here.
    virtual void drawBody(Renderer* renderer, float beatA, float beatB, float heading);
    virtual void drawExtra(Renderer* renderer, float heading);

    Point2 target() const { return target_; }
    // The current path's control points: 0 start, 1 and 2 inner, 3 end.
    Point2 controlPoint(int index) const;
    float heading() const { return heading_; }
    float progress() const { return t_; }
    float progressPerMs() const { return tPerMs_; }
    float speed() const { return speed_; }
    float beatRate() const { return beatRate_; }
    float beatPhase() const { return beatPhase_; }
    float beatA() const { return beatA_; }
    float beatB() const { return beatB_; }
    bool arrived() const { return t_ >= 1.0f; }

    // The millisecond accumulator shared by every walker; a walker whose addition crosses its
    // interval trembles and resets it.
    static int32_t trembleClock();
    static void setTrembleClock(int32_t ms);

protected:
    void rebuildPath();
    Point2 bezier(float s) const;

    Point2 target_;
    Point2 p0_, p1_, p2_, p3_;
    float heading_ = 0.0f;
    float dt_ = 0.0f;
    float beatPhase_ = 0.0f;
    float beatRate_ = 0.0f;
    float t_ = 0.0f;
    float tPerMs_ = 0.0f;
    float speed_ = 1.0f;
    int32_t trembleInterval_ = 10;
    float beatA_ = 0.0f;
    float beatB_ = 0.0f;
};
