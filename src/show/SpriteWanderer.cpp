#include "show/SpriteWanderer.h"

#include <cmath>

#include "platform/Random.h"
#include "render/Renderer.h"
#include "time/Clock.h"

namespace {

constexpr float HalfPi = 1.57079632679490f;

// A random whole offset below `span` (truncated) added to `low`. A rectangle side narrower than one
// unit has no room for a random offset: the agent sits on its low edge and no number is drawn.
float spawnCoordinate(float low, float high) {
    const int32_t span = static_cast<int32_t>(high - low);
    if (span == 0) return low;
    return static_cast<float>(crt::rand() % span) + low;
}

}  // namespace

SpriteWanderer::SpriteWanderer(Point2 low, Point2 high) {
    const float x = spawnCoordinate(low.x, high.x);
    const float y = spawnCoordinate(low.y, high.y);
    setPosition(Point2{x, y});

    float u = smallRandom();
    float v = smallRandom();
    const float lengthSquared = u * u + v * v;
    if (lengthSquared != 0.0f) {
        const float length = std::sqrt(lengthSquared);
        u /= length;
        v /= length;
    }
    direction_ = Point2{v, u};
}

void SpriteWanderer::addFrame(const Image* image) {
    frames_.push_back(image);
    framePhase_ = static_cast<float>(crt::rand() % static_cast<int>(frames_.size()));
}

int32_t SpriteWanderer::timeNow() const {
    return manualClock_ ? static_cast<int32_t>(manualMs_) : Clock::instance().elapsedMs();
}

float SpriteWanderer::tickDelta() const {
    return manualClock_ ? manualTicks_ : static_cast<float>(Clock::instance().deltaTicks());
}

void SpriteWanderer::update() {
    const int32_t now = timeNow();
    if (now >= nextTurnMs_) {
        const float r1 = smallRandom();
        const float r2 = smallRandom();
        const float reach = (1.0f - wander_) * 7.5f;
        float nx;
        float ny;
        if (reach != 0.0f) {
            nx = direction_.x + r1 / reach;
            ny = direction_.y + r2 / reach;
        } else {
            // Unbounded swing: the old heading no longer counts and the new one is the random pair
            // itself (the limit of the bounded turn as the reach shrinks to nothing).
            nx = r1;
            ny = r2;
            if (nx == 0.0f && ny == 0.0f) {
                nx = direction_.x;
                ny = direction_.y;
            }
        }
        const float lengthSquared = nx * nx + ny * ny;
        if (lengthSquared != 0.0f) {
            const float length = std::sqrt(lengthSquared);
            nx /= length;
            ny /= length;
        }
        direction_ = Point2{nx, ny};

        int32_t span = static_cast<int32_t>((1.0f - turnSpread_) * 400.0f + 10.0f);
        // A spread so high that no interval is left turns on every update instead of dividing by 0.
        if (span < 1) span = 1;
        nextTurnMs_ = now + crt::rand() % span;
    }

    const float k = tickDelta();
    position_.x += k * direction_.x * 0.15f * speed_;
    position_.y += k * direction_.y * 0.15f * speed_;
    framePhase_ += k * frameRate_ * 0.4f;
}

const Image* SpriteWanderer::currentFrame() const {
    if (frames_.empty()) return nullptr;
    // Unsigned remainder, as a texture index: a negative phase still picks a valid frame.
    const uint32_t index = static_cast<uint32_t>(static_cast<int32_t>(framePhase_)) % frames_.size();
    return frames_[index];
}

bool SpriteWanderer::onScreen() const {
    const float h = size_ * 10.0f * 0.5f;
    const float x = position_.x;
    const float y = position_.y;
    if (x - h < -10.0f && x + h < -10.0f) return false;
    if (x - h > 650.0f && x + h > 650.0f) return false;
    if (y - h < -10.0f && y + h < -10.0f) return false;
    if (y - h > 490.0f && y + h > 490.0f) return false;
    return true;
}

void SpriteWanderer::draw(Renderer* renderer) {
    if (renderer == nullptr || frames_.empty() || !onScreen()) return;

    const float S = size_ * 10.0f;
    const float theta = std::atan2(direction_.y, direction_.x) + HalfPi;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    const float x = position_.x;
    const float y = position_.y;

    renderer->colour(0.0f, 0.0f, 0.0f, 1.0f);
    renderer->bindTexture(currentFrame());
    renderer->begin(16);
    renderer->texCoord(0.0f, 0.0f);
    renderer->vertex(x + S * (s - c), y - S * (s + c), 1.0f);
    renderer->texCoord(0.0f, 1.0f);
    renderer->vertex(x - S * (c + s), y + S * (c - s), 1.0f);
    renderer->texCoord(1.0f, 1.0f);
    renderer->vertex(x + S * (c - s), y + S * (s + c), 1.0f);
    renderer->texCoord(1.0f, 0.0f);
    renderer->vertex(x + S * (c + s), y + S * (s - c), 1.0f);
    renderer->end();
}
