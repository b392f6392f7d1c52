// A translucent rectangle centred on the screen whose half-width is re-drawn at random inside a
// track-driven range every few ms; it carries halo copies or, in glow mode, a white glow until 23583 ms.
#pragma once
#include <cstdint>
#include <memory>

#include "base/Geometry.h"
#include "render/Renderer.h"
#include "time/Command.h"
#include "time/Track.h"

// The bounds of a box's half-width over time; both tracks default to 0.
class SizeRange {
public:
    SizeRange() : minTrack_(0.0f), maxTrack_(0.0f) {}
    Track& minTrack() { return minTrack_; }
    Track& maxTrack() { return maxTrack_; }
    // Adds a key to both tracks at the same time.
    void addKeys(float min, float max, int32_t timeMs) {
        minTrack_.addKey(min, timeMs);
        maxTrack_.addKey(max, timeMs);
    }

private:
    Track minTrack_;
    Track maxTrack_;
};

class JitterBox {
public:
    // The halo count that selects the white glow (two halo copies from 23583 ms of the part on).
    static constexpr int32_t GlowMode = -1;
    static constexpr int32_t GlowEndMs = 23583;

    // Hidden after construction; the first rectangle uses the range's unstarted (default) values.
    JitterBox(std::unique_ptr<SizeRange> range, Colour colour, float aspect, float alpha, int32_t haloCount);

    // Whatever the flag, the opacity returns to the initial alpha.
    void setVisible(bool visible);
    bool isVisible() const { return visible_; }
    // Flips the visibility; owned by the box, so whoever schedules it must not delete it.
    Command& visibilityToggle() { return toggle_; }

    void setRandomness(float value) { randomness_ = value; }
    void setAspect(float value) { aspect_ = value; }
    // 0 or more replaces the opacity on every drawn frame; negative lets it fade by itself.
    void setAlphaOverride(float value) { alphaOverride_ = value; }
    float randomness() const { return randomness_; }
    float aspect() const { return aspect_; }
    float alphaOverride() const { return alphaOverride_; }
    float opacity() const { return colour_.a; }
    const PointList& outline() const { return outline_; }
    SizeRange& range() { return *range_; }

    // Starts both range tracks at the clock's time, then re-draws the rectangle.
    void start();
    void draw(Renderer& renderer);

private:
    void toggleVisible() { setVisible(!visible_); }
    void redraw();
    void drawHalo(Renderer& renderer, int32_t count);

    PointList outline_;
    Point2 centre_{320.0f, 240.0f};
    Colour colour_;
    float aspect_;
    bool visible_ = false;
    int32_t haloCount_;
    float randomness_ = 1.0f;
    std::unique_ptr<SizeRange> range_;
    float initialAlpha_;
    int32_t refreshMs_ = 0;
    float alphaOverride_ = -1.0f;
    BoundCall<JitterBox> toggle_;
    // Working copy for the halo, sized once so drawing never allocates.
    PointList halo_;
};
