/*
 * While visible, each frame is painted back to front: the glow or the halo copies, then the box
 * itself on top. Corners and opacity come from redraw, and draw calls it last, so a new rectangle
 * first shows on the next drawn frame. In between, draw lowers the opacity or replaces it with the
 * override.
 */
#include "show/JitterBox.h"

#include "render/DrawHelpers.h"
#include "time/Clock.h"

JitterBox::JitterBox(std::unique_ptr<SizeRange> range, Colour colour, float aspect, float alpha, int32_t haloCount)
    : outline_(4),
      colour_(colour),
      aspect_(aspect),
      haloCount_(haloCount),
      range_(std::move(range)),
      initialAlpha_(alpha),
      toggle_(this, &JitterBox::toggleVisible),
      halo_(4) {
    colour_.a = alpha;
    redraw();
}

void JitterBox::setVisible(bool visible) {
    visible_ = visible;
    colour_.a = initialAlpha_;
}

void JitterBox::start() {
    range_->minTrack().execute(0);
    range_->maxTrack().execute(0);
    redraw();
}

void JitterBox::redraw() {
    // At zero randomness or below the corners freeze and the opacity is not restored either, so
    // the fade in draw carries on from frame to frame.
    if (randomness_ <= 0.0f) return;
    colour_.a = initialAlpha_;
    const float lo = range_->minTrack().currentValue();
    // Randomness narrows the range from the top: bounds of 10 and 30 at 0.5 leave 10 to 20.
    const float span = (range_->maxTrack().currentValue() - lo) * randomness_;
    const float w = randomInRange(lo, lo + span, 1);
    const float h = w * aspect_;
    const float cx = centre_.x, cy = centre_.y;
    outline_[0] = {cx - w, cy - h};
    outline_[1] = {cx - w, cy + h};
    outline_[2] = {cx + w, cy + h};
    outline_[3] = {cx + w, cy - h};
}

void JitterBox::drawHalo(Renderer& renderer, int32_t count) {
    for (size_t i = 0; i < 4; ++i) halo_[i] = outline_[i];
    const Colour layer{colour_.r, colour_.g, colour_.b, colour_.a * 0.4f};
    // The offsets add up while each step shrinks by 0.25: with a count of 2 the copies lie 1 and
    // then 1.75 units outside the box.
    float g = static_cast<float>(count) * 0.5f;
    for (int32_t k = 0; k < count; ++k) {
        // Corners 0, 1 are the left side, 2, 3 the right; 0, 3 the top, 1, 2 the bottom.
        halo_[0].x -= g;
        halo_[1].x -= g;
        halo_[2].x += g;
        halo_[3].x += g;
        halo_[0].y -= g;
        halo_[3].y -= g;
        halo_[1].y += g;
        halo_[2].y += g;
        fillConvex(renderer, halo_, layer);
        g -= 0.25f;
    }
}

void JitterBox::draw(Renderer& renderer) {
    if (!visible_) return;
    const Clock& clock = Clock::instance();
    if (alphaOverride_ >= 0.0f)
        colour_.a = alphaOverride_;
    else
        colour_.a = static_cast<float>(colour_.a - clock.deltaMs() * 0.000095);
    renderer.setSmooth(true);

    int32_t count = haloCount_;
    if (haloCount_ == GlowMode) {
        if (clock.elapsedMs() < GlowEndMs) {
            count = 0;
            for (size_t i = 0; i < 4; ++i) {
                halo_[i].x = (outline_[i].x - centre_.x) * 1.05f + centre_.x;
                halo_[i].y = (outline_[i].y - centre_.y) * 1.05f + centre_.y;
            }
            const Colour glow{1.0f, 1.0f, 1.0f, randomness_ * 3.0f};
            fillConvex(renderer, halo_, glow);
            strokeOutline(renderer, halo_, glow);
        } else {
            count = 2;
        }
    }
    if (count > 0) drawHalo(renderer, count);

    fillConvex(renderer, outline_, colour_);

    // The frame time is added only after this test: at 16 ms a frame the box is re-drawn on every
    // second frame.
    if (refreshMs_ > 5) {
        redraw();
        refreshMs_ = 0;
    } else {
        refreshMs_ += clock.deltaMs();
    }
}
