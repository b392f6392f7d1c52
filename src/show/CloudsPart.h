// The second part, 91485 ms with music from 29078 ms into the file: on white, a fading panel, the
// ring blob, three drifting clouds, the grass field with its flowers and three winged swarms.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "parts/Part.h"

class BlobConductor;
class Counter;
class GradientPanel;
class GrassField;
class MeshAnimation;
class Renderer;
class RingBlob;
class Track;
class WingedSwarm;

class CloudsPart : public Part {
public:
    static constexpr int CloudCount = 3;

    explicit CloudsPart(Renderer* renderer);
    ~CloudsPart() override;

    // Loads the music and the clouds (a missing file fails here), makes the effects and fills the
    // timeline.
    void build() override;
    // Starts the music and jumps to 29078 ms, so part time 0 is that moment of the music.
    void onActivate() override;
    void draw() override;

    GradientPanel& panel() { return *panel_; }
    RingBlob& blob() { return *blob_; }
    BlobConductor& conductor() { return *conductor_; }
    GrassField& grass() { return *grass_; }
    WingedSwarm& swarm(int index) { return *swarms_[static_cast<size_t>(index)]; }
    MeshAnimation& cloud(int index) { return *clouds_[static_cast<size_t>(index)]; }
    int32_t releasedClouds() const { return releasedClouds_; }
    // How often the grass has been hidden by the schedule.
    int32_t grassHiddenCount() const;

private:
    class Background;

    Renderer* renderer;
    std::unique_ptr<Background> background_;
    std::unique_ptr<GradientPanel> panel_;
    std::unique_ptr<RingBlob> blob_;
    BlobConductor* conductor_ = nullptr;  // owned by the blob
    std::unique_ptr<GrassField> grass_;
    Counter* grassHider_ = nullptr;  // owned by the timeline
    std::vector<std::unique_ptr<WingedSwarm>> swarms_;
    std::vector<std::unique_ptr<MeshAnimation>> clouds_;
    std::vector<std::unique_ptr<Track>> cloudAlpha_;
    std::vector<std::unique_ptr<Track>> cloudX_;
    std::vector<std::unique_ptr<Track>> cloudY_;
    // A stack: the last element is the next release time.
    std::vector<int32_t> cloudReleaseTimes_;
    int32_t releasedClouds_ = 0;
};
