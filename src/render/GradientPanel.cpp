/*
 * Draws a rectangle shaded from top to bottom with a line frame over it, both taking their opacity
 * from keyed tracks. Switching on picks the track that drawing reads, while switching off merely
 * stops the drawing and leaves the tracks alone. The toggle command goes through setOn as well, so
 * a flip from the timeline starts a fade just as a direct call does.
 */
#include "render/GradientPanel.h"

#include <algorithm>

#include "render/DrawHelpers.h"
#include "render/Renderer.h"

namespace {

class PanelToggle : public Command {
public:
    explicit PanelToggle(GradientPanel* panel) : panel_(panel) {}
    void execute(uintptr_t) override { panel_->setOn(!panel_->isOn()); }

private:
    GradientPanel* panel_;
};

}  // namespace

GradientPanel::GradientPanel() : baseColour_(colourFromBytes(49, 142, 207)) {
    corners_ = {{20, 20}, {20, 430}, {620, 430}, {620, 20}};

    auto fadeIn = std::make_unique<Track>(0.0f);
    fadeIn->addKey(0.0f, 0);
    fadeIn->addKey(0.7f, 10000);
    fadeIn->addKey(0.0f, 45000);
    auto fadeOut = std::make_unique<Track>(0.0f);
    fadeOut->addKey(0.7f, 0);
    fadeOut->addKey(0.0f, 45000);
    // This points at the Track itself, not at its unique_ptr, so it stays valid when ownership
    // moves into fades_.
    alpha_ = fadeOut.get();
    fades_.push_back(std::move(fadeIn));
    fades_.push_back(std::move(fadeOut));

    edgeFadeSides_.addKey(0.0f, 0);
    edgeFadeSides_.addKey(-0.15f, 2000);
    edgeFadeSides_.addKey(0.1f, 7000);
    edgeFadeEnds_.addKey(0.0f, 0);
    edgeFadeEnds_.addKey(-0.15f, 2000);
    edgeFadeEnds_.addKey(0.0f, 7000);

    toggle_ = std::make_unique<PanelToggle>(this);
}

void GradientPanel::setOn(bool on) {
    on_ = on;
    if (!on) return;
    if (edgeFadesPending_) {
        edgeFadeEnds_.fire();
        edgeFadeSides_.fire();
        edgeFadesPending_ = false;
    }
    Track* fade = fades_[static_cast<size_t>(nextFade_)].get();
    fade->fire();
    alpha_ = fade;
    // The index stops at the last entry: it goes 0, 1, 1, so every switch-on after the first
    // starts the fade-out again.
    if (nextFade_ + 1 < static_cast<int32_t>(fades_.size())) ++nextFade_;
}

void GradientPanel::draw(Renderer& renderer) {
    if (!on_) return;
    const float a = alpha_->currentValue();
    const float r = std::max(0.0f, baseColour_.r - 0.1f);
    const float g = std::max(0.0f, baseColour_.g - 0.1f);
    const float b = std::max(0.0f, baseColour_.b - 0.1f);

    // The lower edge is a little bluer and more transparent than the upper one.
    const Colour upper{r, g, b, a};
    const Colour lower{r, g, b + 0.15f, a - 0.2f};
    twoToneQuad(renderer, PrimitiveQuads, corners_.data(), upper, lower);

    const bool saved = renderer.isSmooth();
    renderer.setSmooth(true);
    // Deliberately not restored: drawing later in the frame that sets no width of its own is 2 wide.
    renderer.setLineWidth(2.0f);
    // The tracks are subtracted, so a negative key raises the opacity: at a = 0.7 the key -0.15
    // gives 0.233 + 0.15 = 0.383.
    const Colour ends{r, g, b, a / 3.0f - edgeFadeEnds_.currentValue()};
    const Colour sides{r, g, b, a / 3.0f - edgeFadeSides_.currentValue()};
    twoToneQuad(renderer, PrimitiveLineLoop, corners_.data(), ends, sides);
    renderer.setSmooth(saved);
}
