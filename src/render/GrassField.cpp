/*
 * Simulates and draws a strip of grass in which a blade's size is a growth time in milliseconds,
 * turned into a length by the blade's own speed. Commands start, nudge or reset randomly picked
 * blades; the update then adds the clock's delta, caps the growth, sways the tip and draws. Since
 * update both advances and draws, it belongs once in a frame, and a hidden field stands still. It
 * also picks the profile that the next grow command hands to its blades.
 */
#include "render/GrassField.h"

#include <algorithm>
#include <cmath>

#include "platform/Random.h"
#include "render/DrawHelpers.h"
#include "render/Renderer.h"
#include "time/Clock.h"

namespace {

Colour scaled(const Colour& c, float k) { return {c.r * k, c.g * k, c.b * k, 1.0f}; }

}  // namespace

GrassBlade::GrassBlade(float x, float y)
    : colour_(colourFromBytes(5, 100, 10)),
      tipEdgeColour_(scaled(colour_, 0.6666667f)),
      baseEdgeColour_(scaled(colour_, 0.9090909f)),
      base_{x, y} {
    duration_ = static_cast<float>(crt::rand() % 6000 + 3000);
    aim_.x = static_cast<float>(crt::rand() % 13) + x - 6.0f;
    aim_.y = y - static_cast<float>(crt::rand() % 20) - 1.0f;
    // Nominal height over duration: a rise of 12 in 6000 ms gives 0.002 units per ms, so a growth
    // equal to duration_ yields a length of 12. The rise is 1 to 20, never 0.
    speed_ = std::fabs(aim_.y - y) / duration_;
    direction_ = {aim_.x - base_.x, aim_.y - base_.y};
    const float length = std::sqrt(direction_.x * direction_.x + direction_.y * direction_.y);
    if (length != 0.0f) direction_ = {direction_.x / length, direction_.y / length};
}

void GrassBlade::startGrowing(Track& profile) {
    const int32_t now = Clock::instance().elapsedMs();
    growing_ = true;
    startedAt_ = static_cast<float>(now);
    if (now < 55000) growth_ += static_cast<float>(crt::rand() % 3000 + 1000);
    // The cap is a time as well: a factor of 1.5 on a duration of 6000 ms allows 9000 ms, which is
    // a length of 18 at 0.002 per ms. A blade not yet drawn has a zeroed quad_, so it reads the
    // profile at x = 0.
    maxGrowth_ = profile.valueAt(static_cast<int32_t>(quad_[1].x)) * duration_;
}

// Foot position, aim and maxGrowth_ survive, so a later upward nudge can show the blade again
// without a new start.
void GrassBlade::reset() {
    growing_ = false;
    startedAt_ = static_cast<float>(Clock::instance().elapsedMs());
    growth_ = 0.0f;
}

void GrassBlade::nudgeGrowth() { growth_ = std::max(0.0f, growth_ + randomInRange(-3000.0f, 1500.0f, 1)); }

void GrassBlade::update(Renderer& renderer) {
    drawn_ = false;
    // This exit comes before the 45000 ms rule below, so that rule does not wake dormant blades,
    // only those that already have some growth.
    if (growth_ <= 0.0f && !growing_) return;
    Clock& clock = Clock::instance();
    const int32_t now = clock.elapsedMs();
    if (now > 45000) growing_ = true;
    if (growing_) growth_ += static_cast<float>(clock.deltaMs());
    // From 60000 ms on the cap is gone and the blades lengthen without end.
    if (growth_ > maxGrowth_ && now < 60000) growth_ = maxGrowth_;

    const float length = speed_ * growth_;
    Point2 tip{base_.x + direction_.x * length, base_.y + direction_.y * length};

    // About one frame in ten. The tip is rebuilt from the foot every frame, so its shift lasts one
    // frame, whereas a change to base_.x stays. The bounds stop the creep near the strip's ends,
    // and a blade of no height leaves before the division, undrawn for this frame.
    if (crt::rand() % 10 == 0) {
        tip.x += randomInRange(-2.0f, 1.0f, 1);
        if (base_.x > 30.0f && base_.x < 610.0f) {
            const float dx = std::fabs(base_.x - tip.x);
            const float dy = std::fabs(base_.y - tip.y);
            if (dy == 0.0f) return;
            // Upright enough blades creep at the foot too; the wind mostly pushes them left.
            if (dx / dy < 2.0f) base_.x += randomInRange(-2.0f, 1.0f, 1);
        }
    }

    const float h = width_ / 2.0f;
    // The order is tip left, foot left, foot right, tip right. startGrowing reads entry 1 as the
    // left foot, and the colouring and edges below rely on the order too.
    quad_[0] = {tip.x - h, tip.y};
    quad_[1] = {base_.x - h, base_.y};
    quad_[2] = {base_.x + h, base_.y};
    quad_[3] = {tip.x + h, tip.y};

    // The tip a shade darker than the foot.
    const Colour& c = colour_;
    const Colour darker{c.r - 0.05f, c.g - 0.05f, c.b - 0.05f, 1.0f};
    twoToneQuad(renderer, PrimitiveQuads, quad_.data(), darker, c);

    // Both long sides and the tip; the foot is hidden under the ground strip.
    const bool saved = renderer.isSmooth();
    renderer.setSmooth(true);
    // Sides 0-1 and 2-3 as segments, then the tip 3-0 in the tip's colour.
    const Point2 edges[6] = {quad_[0], quad_[1], quad_[2], quad_[3], quad_[3], quad_[0]};
    renderer.begin(PrimitiveLines);
    for (int i = 0; i < 6; ++i) {
        const Colour& e = i == 1 || i == 2 ? baseEdgeColour_ : tipEdgeColour_;
        renderer.colour(e.r, e.g, e.b, e.a);
        renderer.vertex(edges[i].x, edges[i].y, 0.0f);
    }
    renderer.end();
    renderer.setSmooth(saved);
    drawn_ = true;
}

GrassField::GrassField() : groundColour_(colourFromBytes(5, 100, 10)) {
    edgeColour_ = scaled(groundColour_, 0.4f);
    ground_ = {{20, 445}, {20, 465}, {620, 465}, {620, 445}};

    blades_.reserve(BladeCount);
    for (int i = 0; i < BladeCount; ++i) {
        // Feet spread over x 38..601, clear of the strip's ends.
        const int x = crt::rand() % (600 - 36) + 20 + 18;
        blades_.emplace_back(static_cast<float>(x), 446.0f);
    }
    beds_.push_back(std::make_unique<FlowerBed>(Point2{380.0f, 450.0f}, 20));

    // A growth factor by screen x (the time axis): taller tufts here and there.
    const float shaped[][2] = {{0, 1.5f},   {100, 2.0f}, {150, 3.5f}, {200, 1.1f}, {250, 1.3f}, {270, 2.3f},
                               {280, 1.3f}, {360, 1.1f}, {350, 1.0f}, {450, 1.5f}, {470, 1.5f}, {480, 3.0f},
                               {485, 1.5f}, {500, 1.6f}, {550, 1.0f}, {640, 4.5f}};
    for (const auto& key : shaped) shapedProfile_.addKey(key[1], static_cast<int32_t>(key[0]));
    shapedProfile_.execute(0);
    flatProfile_.addKey(1.0f, 0);
    flatProfile_.addKey(1.0f, 640);

    grow_ = std::make_unique<BoundCall<GrassField>>(this, &GrassField::grow);
    shrinkSome_ = std::make_unique<BoundCall<GrassField>>(this, &GrassField::shrinkSome);
    toggle_ = std::make_unique<Toggle>(&visible_);
    resetAll_ = std::make_unique<BoundCall<GrassField>>(this, &GrassField::resetAll);
    bloom_ = std::make_unique<BoundCall<GrassField>>(this, &GrassField::bloom);
}

void GrassField::grow() {
    growCount_ = Clock::instance().elapsedMs() > 19199 ? 100 : 30;
    const int count = static_cast<int>(blades_.size());
    // Picks may repeat: a blade chosen twice gets two head starts, and the nudges below may hit
    // blades just started.
    for (int i = 0; i < growCount_; ++i) blades_[static_cast<size_t>(crt::rand() % count)].startGrowing(*profile_);
    for (int i = 0; i < 300; ++i) blades_[static_cast<size_t>(crt::rand() % count)].nudgeGrowth();
}

void GrassField::shrinkSome() {
    const int count = static_cast<int>(blades_.size());
    for (int i = 0; i < 150; ++i) blades_[static_cast<size_t>(crt::rand() % count)].reset();
}

void GrassField::resetAll() {
    growCount_ = 0;
    for (GrassBlade& blade : blades_) blade.reset();
}

void GrassField::bloom() {
    if (!beds_.empty()) beds_.front()->bloomSome();
}

void GrassField::update(Renderer& renderer) {
    if (!visible_) return;
    profile_ = Clock::instance().elapsedMs() >= 45000 ? &shapedProfile_ : &flatProfile_;

    // Kept as a whole number, as the show always has: a width of 1.5 comes back as 1.
    const float saved = std::trunc(renderer.lineWidth());
    renderer.setLineWidth(2.0f);
    strokeOutline(renderer, ground_, edgeColour_);
    renderer.setLineWidth(saved);

    // A third of the blades stand behind the flowers, the rest in front.
    for (size_t i = 0; i < blades_.size(); ++i) {
        // Blades 0 to 399 come first. The beds are drawn only when the loop reaches index 400, so
        // with 400 blades or fewer no flower would appear.
        if (i == 400)
            for (auto& bed : beds_) bed->draw(renderer);
        blades_[i].update(renderer);
    }

    // Lighter towards the bottom.
    const Colour& g = groundColour_;
    const Colour lower{g.r + 0.1f, g.g + 0.1f, g.b + 0.1f, 1.0f};
    // Drawn last so that it covers the feet, which stand at y 446, just inside the strip's 445 to
    // 465.
    twoToneQuad(renderer, PrimitiveQuads, ground_.data(), g, lower);
}
