/*
 * Keeps a ring of corners, replaces it when a rebuild falls due and draws it in three layers. Each
 * frame runs in a fixed order: steering, beatDue, newRing if due, the creep of the corners, then
 * shadow, fill and edge. Corners are stored relative to the ring's centre, and the position is
 * applied only when drawing. Random numbers come from one shared generator, so adding, dropping or
 * reordering a draw changes what follows.
 */
#include "render/RingBlob.h"

#include <cmath>

#include "platform/Random.h"
#include "render/DrawHelpers.h"
#include "render/Renderer.h"
#include "time/Clock.h"

namespace {

// The widest ring any range asks for, so rebuilding never allocates in the show.
constexpr size_t RingCapacity = 64;

}  // namespace

RingBlob::RingBlob(const int32_t* beatTimes, size_t beatCount, const SteeringFactory& makeSteering)
    : beatTimes_(beatTimes), beatCount_(beatTimes ? beatCount : 0) {
    // The factory gets the blob before it has keys or a ring, so a point range set there already
    // shapes the first ring.
    if (makeSteering) steering_ = makeSteering(*this);
    // Two draws nobody reads: they keep the shared generator's sequence where the show expects it.
    crt::rand();
    crt::rand();
    ring_.reserve(RingCapacity);
    newRing();

    edgeWidth_.addKey(4.0f, 0);
    edgeWidth_.addKey(3.0f, 8000);
    edgeWidth_.addKey(2.0f, 8300);
    edgeWidth_.addKey(2.5f, 20000);
    edgeWidth_.addKey(2.5f, 54311);
    edgeWidth_.addKey(4.0f, 60000);

    shadowAlpha_.addKey(0.0f, 0);
    shadowAlpha_.addKey(0.0f, 8300);
    // One millisecond after the last zero key, so the shadow appears as a step.
    shadowAlpha_.addKey(0.7f, 8301);
    shadowAlpha_.addKey(0.6f, 40000);
    shadowAlpha_.addKey(0.9f, 60000);

    shadowShake_.addKey(1.0f, 0);
    shadowShake_.addKey(1.0f, 58000);
    shadowShake_.addKey(4.0f, 62319);
    shadowShake_.addKey(1.0f, 64319);
    shadowShake_.addKey(1.0f, 66291);
}

void RingBlob::draw(Renderer& renderer) {
    if (tracksPending_) {
        shadowShake_.fire();
        shadowAlpha_.fire();
        edgeWidth_.fire();
        tracksPending_ = false;
    }
    if (steering_) steering_->update();

    if (beatDue()) {
        randomInRange(-1.0f, 1.0f, 1);  // drawn and dropped: only advances the generator
        const float shake = shadowShake_.currentValue();
        // Redrawn only with a rebuild and held in between; the cast cuts it to whole units.
        shadowDrop_ = static_cast<int32_t>(randomInRange(-shake, shake, 1));
        newRing();
    }

    // These steps add up in the stored ring until the next rebuild replaces it.
    for (Point2& corner : ring_) {
        if (crt::rand() % 6 == 0) {
            corner.x += static_cast<float>(crt::rand() % 3 - 1);
            corner.y += static_cast<float>(crt::rand() % 3 - 1);
        }
    }

    shadowColour_.a = shadowAlpha_.currentValue();
    const Point2 shadowOffset{position_.x + 1.0f, position_.y + static_cast<float>(shadowDrop_) + 1.0f};
    const Point2 shadowScale{1.02f, 1.02f};
    fillConvex(renderer, ring_, shadowColour_, shadowOffset, shadowScale);
    strokeOutline(renderer, ring_, shadowColour_, shadowOffset, shadowScale);

    fillConvex(renderer, ring_, fillColour_, position_);

    const float saved = renderer.lineWidth();
    renderer.setLineWidth(edgeWidth_.currentValue());
    strokeOutline(renderer, ring_, edgeColour_, position_);
    renderer.setLineWidth(saved);
}

bool RingBlob::beatDue() {
    Clock& clock = Clock::instance();
    const int32_t now = clock.elapsedMs();
    if (now > 7000 && now < 20000) {
        // Catch up on every beat that came within 200 ms; one rebuild per frame however many passed.
        bool due = false;
        // A beat at 8000 counts from 7801 on.
        while (beatIndex_ < beatCount_ && clock.elapsedMs() > beatTimes_[beatIndex_] - 200) {
            due = true;
            ++beatIndex_;
        }
        return due;
    }
    if (now >= 305) {
        // Tested before this frame's time is added: with an interval of 10 and 16 ms frames, one
        // frame raises the idle time to 16 and the next rebuilds.
        if (idleMs_ > rebuildInterval_) {
            idleMs_ = 0;
            return true;
        }
        idleMs_ += clock.deltaMs();
    }
    return false;
}

void RingBlob::newRing() {
    const int32_t now = Clock::instance().elapsedMs();
    // A fraction of a revolution, drawn even when the stretch below replaces it.
    float turn = static_cast<float>(crt::rand() % 1000) * 0.001f;
    if (now > 32298 && now < 35561) {
        // A stretch where every rebuild turns the ring a further tenth of a revolution.
        turn = static_cast<float>(spinCounter_ % 100) * 0.01f;
        spinCounter_ += 10;
    }
    const int32_t n = static_cast<int32_t>(
        randomInRange(static_cast<float>(minPoints_), static_cast<float>(maxPoints_), 1));
    pointCount_ = n;
    ring_.clear();
    for (int32_t i = 0; i < n; ++i) {
        const float angle = (static_cast<float>(i) / static_cast<float>(n) + turn) * 6.283184f;
        ring_.push_back({50.0f * std::cos(angle), 50.0f * std::sin(angle)});
    }
    ++rebuildCount_;
}
