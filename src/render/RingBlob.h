// A jittering yellow polygon ring drawn as shadow, fill and edge. It is rebuilt on the music's beats
// inside one stretch of the part and at a steady pace elsewhere; a steering object places it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/Geometry.h"
#include "time/Track.h"

class Renderer;
class RingBlob;

// What moves the blob: updated at the start of every blob frame, it calls the blob's setters.
class BlobSteering {
public:
    virtual ~BlobSteering() = default;
    virtual void update() = 0;
};

class RingBlob {
public:
    using SteeringFactory = std::function<std::unique_ptr<BlobSteering>(RingBlob&)>;

    // `beatTimes` (part ms, ascending, not copied: it must outlive the blob) drives the rebuilds
    // between 7000 and 20000 ms. The steering, if any, is made first and owned by the blob.
    RingBlob(const int32_t* beatTimes, size_t beatCount, const SteeringFactory& makeSteering = {});
    RingBlob(const RingBlob&) = delete;
    RingBlob& operator=(const RingBlob&) = delete;

    void setPointRange(int32_t minPoints, int32_t maxPoints) {
        minPoints_ = minPoints;
        maxPoints_ = maxPoints;
    }
    // The ring's centre is drawn 100 units below the given point.
    void placeAt(int32_t x, int32_t y) { position_ = {static_cast<float>(x), static_cast<float>(y + 100)}; }
    void setRebuildInterval(int32_t ms) { rebuildInterval_ = ms; }

    // Steers, rebuilds when due, lets the corners creep, then draws shadow, fill and edge.
    void draw(Renderer& renderer);

    int32_t minPoints() const { return minPoints_; }
    int32_t maxPoints() const { return maxPoints_; }
    int32_t rebuildInterval() const { return rebuildInterval_; }
    Point2 position() const { return position_; }
    int32_t pointCount() const { return pointCount_; }
    int32_t shadowDrop() const { return shadowDrop_; }
    const PointList& ring() const { return ring_; }
    // How many times the ring has been rebuilt since construction (the first ring included).
    int32_t rebuildCount() const { return rebuildCount_; }
    BlobSteering* steering() { return steering_.get(); }

private:
    bool beatDue();
    void newRing();

    int32_t rebuildInterval_ = 10;
    int32_t minPoints_ = 6;
    int32_t maxPoints_ = 26;
    Point2 position_{-200.0f, -200.0f};
    int32_t shadowDrop_ = 0;
    int32_t pointCount_ = 15;
    std::unique_ptr<BlobSteering> steering_;
    PointList ring_;
    Colour fillColour_{0.945f, 0.9686f, 0.160842f, 1.0f};
    Colour edgeColour_{1.0f, 1.0f, 0.7f, 1.0f};
    Colour shadowColour_{0.2f, 0.2f, 0.2f, 0.7f};
    Track edgeWidth_{5.0f};
    Track shadowAlpha_{0.0f};
    Track shadowShake_{1.0f};

    // The tracks start on the first drawn frame; the beat cursor, idle time and spin only grow.
    bool tracksPending_ = true;
    const int32_t* beatTimes_;
    size_t beatCount_;
    size_t beatIndex_ = 0;
    int32_t idleMs_ = 0;
    int32_t spinCounter_ = 0;
    int32_t rebuildCount_ = 0;
};
