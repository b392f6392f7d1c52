// A large blue panel that fades on tracks behind the clouds, with a flickering translucent frame.
// Each switch-on starts the next fade in its list (fade in once, then fade out); off draws nothing.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Geometry.h"
#include "time/Command.h"
#include "time/Track.h"

class Renderer;

class GradientPanel {
public:
    GradientPanel();
    GradientPanel(const GradientPanel&) = delete;
    GradientPanel& operator=(const GradientPanel&) = delete;

    // Switching on starts the frame's dimming tracks the first time, then the next fade.
    void setOn(bool on);
    bool isOn() const { return on_; }
    // Flips the panel on or off; for the owning part's timeline.
    Command& toggleCommand() { return *toggle_; }

    // Plain GL quad and line loop; leaves the GL line width at 2 when it draws.
    void draw(Renderer& renderer);

    // The opacity track now in use, and the index of the fade the next switch-on starts.
    Track& alphaTrack() { return *alpha_; }
    int32_t nextFade() const { return nextFade_; }
    Track& edgeFadeSides() { return edgeFadeSides_; }
    Track& edgeFadeEnds() { return edgeFadeEnds_; }

private:
    Track* alpha_;
    Track edgeFadeSides_{0.0f};
    Track edgeFadeEnds_{0.0f};
    Colour baseColour_;
    PointList corners_;
    std::vector<std::unique_ptr<Track>> fades_;
    int32_t nextFade_ = 0;
    bool on_ = false;
    // The frame's dimming runs once per panel, from its first switch-on.
    bool edgeFadesPending_ = true;
    std::unique_ptr<Command> toggle_;
};
