// An ant: a textured square turned to its heading and animated through picture frames; it runs
// straight on and turns by small random amounts at random moments. Updates never allocate.
#pragma once
#include <cstdint>
#include <vector>

#include "show/Agent.h"

class Image;

class SpriteWanderer : public Agent {
public:
    // Spawns at a random point of the rectangle low..high (each side must be at least one unit)
    // heading in a random direction.
    SpriteWanderer(Point2 low, Point2 high);

    void setSpeed(float value) { speed_ = value; }
    void setFrameRate(float value) { frameRate_ = value; }
    // Higher spreads bring the next turn sooner (turns follow within (1 - spread) * 400 + 10 ms).
    void setTurnSpread(float value) { turnSpread_ = value; }
    // How far a turn may swing; must stay below 1.
    void setWander(float value) { wander_ = value; }
    // The drawn square has half-side size * 10.
    void setSize(float value) { size_ = value; }
    // While set, time comes from setManualTime instead of the Clock.
    void setManualClock(bool on) { manualClock_ = on; }
    void setManualTime(float ms, float ticks) {
        manualMs_ = ms;
        manualTicks_ = ticks;
    }
    // Appends a frame (not owned) and restarts the animation at a random frame of those held.
    void addFrame(const Image* image);

    void update() override;
    // Draws nothing without a renderer, without frames, or when the square is off screen.
    void draw(Renderer* renderer) override;

    Point2 direction() const { return direction_; }
    int32_t nextTurnMs() const { return nextTurnMs_; }
    float framePhase() const { return framePhase_; }
    void setFramePhase(float phase) { framePhase_ = phase; }
    // The frame the next draw shows, or null when there are none.
    const Image* currentFrame() const;
    bool onScreen() const;

private:
    int32_t timeNow() const;
    float tickDelta() const;

    Point2 direction_;
    int32_t nextTurnMs_ = 0;
    std::vector<const Image*> frames_;
    float framePhase_ = 0.0f;
    float size_ = 1.0f;
    float speed_ = 1.0f;
    float frameRate_ = 1.0f;
    float turnSpread_ = 0.75f;
    float wander_ = 1.0f;
    bool manualClock_ = false;
    float manualTicks_ = 0.0f;
    float manualMs_ = 0.0f;
};
