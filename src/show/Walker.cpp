/*
 * Moves an agent along a cubic curve from its position to its target while two angles swing back
 * and forth. Setting the target or the speed builds a new curve; update advances along it, sets
 * the heading from a point slightly ahead and shakes the control points. draw only hands the
 * results to two hooks that are empty here, so a derived class supplies the picture.
 */
#include "show/Walker.h"

#include <cmath>

#include "platform/Random.h"
#include "time/Clock.h"

namespace {

// Shared by every walker: their per-frame deltas all add up here, so crowds tremble more often.
int32_t sharedTrembleClock = 0;

constexpr float DegreesToRadians = 3.14159265358979f / 180.0f;

}  // namespace

int32_t Walker::trembleClock() { return sharedTrembleClock; }

void Walker::setTrembleClock(int32_t ms) { sharedTrembleClock = ms; }

Walker::Walker() {
    setTarget(Point2{0.0f, 0.0f});
    setSpeed(1.0f);
    setBeat(0.1f);
}

void Walker::setTarget(Point2 point) {
    target_ = point;
    rebuildPath();
}

// The step per ms depends on the curve's length, so a new speed also starts a fresh curve from the
// current position.
void Walker::setSpeed(float value) {
    speed_ = value;
    rebuildPath();
}

void Walker::setBeat(float rate) {
    beatRate_ = rate;
    // A random phase keeps walkers with the same rate from swinging in step.
    beatPhase_ = static_cast<float>(crt::rand() % 10000);
}

Point2 Walker::controlPoint(int index) const {
    switch (index) {
        case 0: return p0_;
        case 1: return p1_;
        case 2: return p2_;
        default: return p3_;
    }
}

// With dx = 100 the inner points sit at 20 and 80 along x, each moved by jitter(80).
void Walker::rebuildPath() {
    p0_ = position_;
    p3_ = target_;
    const float dx = p3_.x - p0_.x;
    const float dy = p3_.y - p0_.y;
    // The x jitter is drawn before the y jitter, the first inner point before the second.
    p1_.x = p0_.x + dx * 0.2f + jitter(dx * 0.8f);
    p1_.y = p0_.y + dy * 0.2f + jitter(dy * 0.8f);
    p2_.x = p0_.x + dx * 0.8f + jitter(dx * 0.8f);
    p2_.y = p0_.y + dy * 0.8f + jitter(dy * 0.8f);
    t_ = 0.0f;
    tPerMs_ = 0.0f;
    trembleInterval_ = 10;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Speed 1 over 300 units gives 0.0001 per ms, so 10000 ms for the way. At zero length the step
    // stays 0, which avoids the division.
    if (length > 0.0f) tPerMs_ = speed_ * 0.03f / length;
}

Point2 Walker::bezier(float s) const {
    const float u = 1.0f - s;
    const float a = u * u * u;
    const float b = 3.0f * u * u * s;
    const float c = 3.0f * u * s * s;
    const float d = s * s * s;
    return Point2{a * p0_.x + b * p1_.x + c * p2_.x + d * p3_.x, a * p0_.y + b * p1_.y + c * p2_.y + d * p3_.y};
}

void Walker::update() {
    dt_ = static_cast<float>(Clock::instance().deltaMs());
    // Once the target is reached everything freezes, the swing included, until a setter rebuilds
    // the path.
    if (t_ >= 1.0f) return;

    t_ += tPerMs_ * dt_;
    if (t_ > 1.0f) t_ = 1.0f;
    position_ = bezier(t_);

    // Past the end the polynomial still gives a point ahead, so the heading stays defined at t = 1.
    const Point2 ahead = bezier(t_ + 0.01f);
    float hx = ahead.x - position_.x;
    float hy = ahead.y - position_.y;
    const float length = std::sqrt(hx * hx + hy * hy);
    if (length != 0.0f) {
        hx /= length;
        hy /= length;
    }
    heading_ = std::atan2(hy, hx);

    sharedTrembleClock = static_cast<int32_t>(static_cast<float>(sharedTrembleClock) + dt_);
    // With three walkers and 4 ms frames the clock reads 4, 8, 12, so the third one trembles and
    // resets it. p3_ is left alone, so the curve still ends at the target.
    if (sharedTrembleClock > trembleInterval_) {
        p0_.x += jitter(10.0f);
        p0_.y += jitter(10.0f);
        p1_.x += jitter(20.0f);
        p1_.y += jitter(20.0f);
        p2_.x += jitter(20.0f);
        p2_.y += jitter(20.0f);
        sharedTrembleClock = 0;
    }

    beatPhase_ += beatRate_ * dt_;
    // The cosine is mapped to 0..1, so the angle runs between 0 and 140 degrees, in radians.
    const float swing = (std::cos(beatPhase_ * 0.025f) + 1.0f) / 2.0f * 140.0f * DegreesToRadians;
    beatA_ = swing;
    beatB_ = -swing;

    // About one update in ten shifts the rate by less than 0.01, up or down.
    if (crt::rand() % 10 == 0) {
        const int r = crt::rand();
        const float drift = static_cast<float>(crt::rand() % 1000) * 0.00001f;
        if (r % 2 != 0)
            beatRate_ += drift;
        else
            beatRate_ -= drift;
    }
}

void Walker::draw(Renderer* renderer) {
    if (renderer == nullptr) return;
    drawBody(renderer, beatA_, beatB_, heading_);
    drawExtra(renderer, heading_);
}

void Walker::drawBody(Renderer*, float, float, float) {}

void Walker::drawExtra(Renderer*, float) {}
