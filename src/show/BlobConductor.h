// Steers the ring blob: places it on a sun-like arc (or a fixed spot), sets its corner-count range
// and steady rebuild pace every frame. Beat, range, slow-down and swap commands push it along.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "render/RingBlob.h"
#include "time/Command.h"
#include "time/Track.h"

class BlobConductor : public BlobSteering {
public:
    // Starts range 0 and the pace track at the clock's current time (the show builds at time 0).
    explicit BlobConductor(RingBlob* blob);
    BlobConductor(const BlobConductor&) = delete;
    BlobConductor& operator=(const BlobConductor&) = delete;

    // 1 beat, 2 next range, 4 slow down, 5 swap arc and spot; 3 and others do nothing.
    void dispatch(int32_t k);
    // Advances the travel along the path and hands position, range and pace to the blob.
    void update() override;

    Command& beatCommand() { return *commands_[0]; }
    Command& rangeCommand() { return *commands_[1]; }
    Command& flagCommand() { return *commands_[2]; }
    Command& slowCommand() { return *commands_[3]; }
    Command& swapCommand() { return *commands_[4]; }

    int32_t beats() const { return beats_; }
    int32_t rangeIndex() const { return rangeIndex_; }
    bool onArc() const { return pathX_ == &arcX_; }
    float travel() const { return travel_; }

    static constexpr int32_t RangeCount = 26;

private:
    void buildRanges();
    void buildPaths();
    void buildRates();

    std::unique_ptr<Command> commands_[5];
    float beatTime_ = 0.0f;
    RingBlob* blob_;
    Track arcX_{-5000.0f};
    Track arcY_{-5000.0f};
    Track spotX_{320.0f};
    Track spotY_{98.0f};
    Track* pathX_ = &arcX_;
    Track* pathY_ = &arcY_;
    Track paceTrack_{0.0f};
    Track cruiseRate_{1.0f};
    Track brakeRate_{1.0f};
    Track launchRate_{6.0f};
    Track* rate_ = &cruiseRate_;
    Track* rangeMax_ = nullptr;
    Track* rangeMin_ = nullptr;
    std::vector<std::unique_ptr<Track>> rangeMins_;
    std::vector<std::unique_ptr<Track>> rangeMaxes_;
    int32_t rangeIndex_ = 0;
    int32_t beats_ = 0;
    // Milliseconds travelled along the path since the show began (rate-weighted).
    float travel_ = 0.0f;
};
