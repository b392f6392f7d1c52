#include "show/Agent.h"

#include <cstdint>

#include "platform/Random.h"

void Agent::step(Renderer* renderer) {
    update();
    draw(renderer);
}

void Agent::setPosition(Point2 point) { position_ = point; }

Point2 Agent::position() const { return position_; }

float jitter(float span) {
    if (!(span > 1.0f)) return 0.0f;
    const int32_t m = static_cast<int32_t>(span);
    return static_cast<float>(crt::rand() % (m + 1) - m / 2);
}

float smallRandom() {
    const int32_t r = crt::rand() % 1001 - 500;
    // Rounded once from double so every step is the float nearest to a whole thousandth.
    return static_cast<float>(r * 0.001);
}
