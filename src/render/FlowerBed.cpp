/*
 * Grows flowers from random feet and heads and draws those that have bloomed. bloomSome() starts a
 * flower's path; from then on each draw reads the path's position, moves the blossom there,
 * strokes the stem with a dark edge over it, and lets the blossom paint itself last. The random
 * numbers come from one shared generator, in the constructors and again while drawing, so adding,
 * dropping or reordering a call to it changes all that follow.
 */
#include "render/FlowerBed.h"

#include <cmath>

#include "platform/Random.h"
#include "render/DrawHelpers.h"
#include "render/Renderer.h"
#include "time/Clock.h"
#include "time/Track.h"

namespace {

const PointList petalTemplate = {{-1.5f, -17.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}, {1.5f, -17.0f}};
const Colour petalColour{1.0f, 1.0f, 0.0f, 1.0f};
constexpr Point2 petalScale{0.6f, 0.6f};

}  // namespace

void rotatePetal(PointList& petal, int32_t degrees) {
    const float a = static_cast<float>(degrees) * 0.0027777778f * 3.141592f * 2.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    for (Point2& p : petal) {
        const float x = c * p.x - s * p.y;
        const float y = s * p.x + c * p.y;
        p = {x, y};
    }
}

Blossom::Blossom() {
    position_ = {static_cast<float>(crt::rand() % 600 + 20), 200.0f};
    for (PointList& petal : petals_) petal.reserve(petalTemplate.size());
    scatter();
    // Due at once: the first draw scatters again, at any clock time from 0 up.
    nextScatter_ = 0;
}

void Blossom::scatter() {
    // About every 12 degrees, each spoke turned up to 15 degrees either way.
    for (int i = 0; i < PetalCount; ++i) {
        PointList& petal = petals_[static_cast<size_t>(i)];
        // Starting from the template each time keeps turns from adding up and reuses the room
        // reserved in the constructor.
        petal.assign(petalTemplate.begin(), petalTemplate.end());
        // Spoke 1 with a random turn of 5 comes to 12 + 5 = 17 degrees; the cast below drops any
        // fraction.
        const float degrees = static_cast<float>(i) * 0.033333335f * 360.0f + static_cast<float>(crt::rand() % 31 - 15);
        rotatePetal(petal, static_cast<int32_t>(degrees));
    }
}

void Blossom::draw(Renderer& renderer) {
    const int32_t now = Clock::instance().elapsedMs();
    if (now >= nextScatter_) {
        nextScatter_ = now + crt::rand() % 1000;
        scatter();
    }
    for (const PointList& petal : petals_) fillConvex(renderer, petal, petalColour, position_, petalScale);
    // Kept as a whole number, as the show always has: a width of 1.5 comes back as 1.
    const float saved = std::trunc(renderer.lineWidth());
    renderer.setLineWidth(1.0f);
    // Outlined only after all petals are filled, so no fill covers an outline.
    for (const PointList& petal : petals_) strokeOutline(renderer, petal, petalColour, position_, petalScale);
    renderer.setLineWidth(saved);
}

Flower::Flower(Point2 base, Point2 head) : base_(base), head_(head) {
    ease_.reset(createEaseCurve());
    // The path gets only the raw pointer; ease_ is declared before path_, so it is destroyed after
    // it.
    path_.addPoint(base, 0, ease_.get());
    path_.addPoint(head, crt::rand() % 100 + 50, ease_.get());
    path_.build();
    stem_.resize(2);
    frame_.resize(4);
}

void Flower::bloom() {
    if (bloomed_) return;
    path_.startTracks();
    bloomed_ = true;
}

void Flower::draw(Renderer& renderer) {
    if (!bloomed_) return;
    Point2 head{path_.currentX(), path_.currentY()};
    blossom_.setPosition(head);

    const Colour green = colourFromBytes(21, 154, 46);
    const Colour dark{green.r * 0.2f, green.g * 0.2f, green.b * 0.2f, 0.4f};
    // Kept as a whole number, as the show always has: a width of 1.5 comes back as 1.
    const float saved = std::trunc(renderer.lineWidth());
    renderer.setLineWidth(2.0f);
    stem_[0] = base_;
    stem_[1] = head;
    strokeOutline(renderer, stem_, green);

    head = {path_.currentX(), path_.currentY()};
    frame_[0] = {head.x - 0.5f, head.y - 0.5f};
    frame_[1] = {base_.x - 0.5f, base_.y - 0.5f};
    frame_[2] = {base_.x + 0.5f, base_.y + 0.5f};
    frame_[3] = {head.x + 0.5f, head.y + 0.5f};
    renderer.setLineWidth(1.0f);
    strokeOutline(renderer, frame_, dark);
    renderer.setLineWidth(saved);

    blossom_.draw(renderer);
}

FlowerBed::FlowerBed(Point2 centre, int count) {
    for (int i = 0; i < count; ++i) {
        const float shift = randomInRange(-45.0f, 45.0f, 1);
        const float lean = randomInRange(-20.0f, 20.0f, 1);
        const float rise = randomInRange(65.0f, 80.0f, 1);
        const Point2 base{centre.x + shift, centre.y};
        // Only the head is cut to whole units: with feet at x 310.5 and a lean of 5, it stands at
        // x 315.
        const Point2 head{std::trunc(centre.x + shift + lean), std::trunc(centre.y - rise)};
        flowers_.push_back(std::make_unique<Flower>(base, head));
    }
}

void FlowerBed::bloomSome() {
    // An empty bed would make the remainder below divide by zero.
    if (flowers_.empty()) return;
    const int count = static_cast<int>(flowers_.size());
    for (int i = 0; i < 4; ++i) flowers_[static_cast<size_t>(crt::rand() % count)]->bloom();
}

void FlowerBed::draw(Renderer& renderer) {
    for (auto& flower : flowers_) flower->draw(renderer);
}
