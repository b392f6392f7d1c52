// A strip of ground with 1200 grass blades that sprout, sway, shrink and grow on command, and a
// flower bed among them. Five commands drive it from the owning part's timeline.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Geometry.h"
#include "render/FlowerBed.h"
#include "time/Command.h"
#include "time/Track.h"

class Renderer;

class GrassBlade {
public:
    // Draws its duration, then its aim's x and y from the shared generator.
    GrassBlade(float x, float y);

    // Grows from now on; before 55000 ms with a head start. Its full length is the profile's
    // value at the blade's last drawn left foot times its nominal height.
    void startGrowing(Track& profile);
    // Back to dormant (invisible until grown again).
    void reset();
    // Moves the growth by -3000..1500 ms, never below 0.
    void nudgeGrowth();
    // Grows, sways and draws one frame; dormant blades draw nothing.
    void update(Renderer& renderer);

    float growth() const { return growth_; }
    float maxGrowth() const { return maxGrowth_; }
    float duration() const { return duration_; }
    float speed() const { return speed_; }
    bool growing() const { return growing_; }
    Point2 base() const { return base_; }
    Point2 aim() const { return aim_; }
    const std::array<Point2, 4>& quad() const { return quad_; }
    // Whether the last update drew the blade.
    bool drawn() const { return drawn_; }

private:
    Colour colour_;
    Colour tipEdgeColour_;
    Colour baseEdgeColour_;
    Point2 base_;
    Point2 aim_;
    Point2 direction_;
    std::array<Point2, 4> quad_{};
    float speed_ = 0.0f;
    float startedAt_ = 0.0f;
    float duration_ = 0.0f;
    // A blade stirred by nudgeGrowth before it was ever started has no length to reach.
    float maxGrowth_ = 0.0f;
    float width_ = 4.0f;
    float growth_ = 0.0f;
    bool growing_ = false;
    bool drawn_ = false;
};

class GrassField {
public:
    static constexpr int BladeCount = 1200;

    GrassField();
    GrassField(const GrassField&) = delete;
    GrassField& operator=(const GrassField&) = delete;

    // Draws the ground, the blades with the flowers among them, and the ground strip over their feet.
    void update(Renderer& renderer);
    void setVisible(bool on) { visible_ = on; }
    bool isVisible() const { return visible_; }

    // Starts 30 random blades (100 after 19199 ms) with the current profile, then nudges 300.
    Command& growCommand() { return *grow_; }
    // Resets 150 random blades.
    Command& shrinkSomeCommand() { return *shrinkSome_; }
    Command& toggleCommand() { return *toggle_; }
    // Resets every blade.
    Command& resetAllCommand() { return *resetAll_; }
    // Four random flowers of the first bed bloom.
    Command& bloomCommand() { return *bloom_; }

    GrassBlade& blade(int index) { return blades_[static_cast<size_t>(index)]; }
    FlowerBed& bed(int index) { return *beds_[static_cast<size_t>(index)]; }
    int32_t growCount() const { return growCount_; }
    // The profile the next grow command uses: shaped from 45000 ms on (set when drawn), else flat.
    bool shapedProfileActive() const { return profile_ == &shapedProfile_; }

private:
    void grow();
    void shrinkSome();
    void resetAll();
    void bloom();

    bool visible_ = false;
    Colour groundColour_;
    Colour edgeColour_;
    PointList ground_;
    std::vector<GrassBlade> blades_;
    std::vector<std::unique_ptr<FlowerBed>> beds_;
    int32_t growCount_ = 10;
    Track shapedProfile_{1.0f};
    Track flatProfile_{1.0f};
    Track* profile_ = &flatProfile_;
    std::unique_ptr<Command> grow_;
    std::unique_ptr<Command> shrinkSome_;
    std::unique_ptr<Command> toggle_;
    std::unique_ptr<Command> resetAll_;
    std::unique_ptr<Command> bloom_;
};
