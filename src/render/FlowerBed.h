// Flowers standing in the grass: invisible until they bloom, then a stem shoots from the ground to
// the head along an eased path and a sparkling blossom of 30 yellow petals sits on the head.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Geometry.h"
#include "time/EasedPath.h"

class Renderer;

// Turns every point of the petal about the origin by whole degrees.
void rotatePetal(PointList& petal, int32_t degrees);

class Blossom {
public:
    static constexpr int PetalCount = 30;

    Blossom();

    void setPosition(Point2 point) { position_ = point; }
    // Re-scatters the petals when due, then fills and outlines them at 0.6 scale around the position.
    void draw(Renderer& renderer);

    Point2 position() const { return position_; }
    const PointList& petal(int index) const { return petals_[static_cast<size_t>(index)]; }
    int32_t nextScatter() const { return nextScatter_; }

private:
    void scatter();

    Point2 position_;
    std::array<PointList, PetalCount> petals_;
    int32_t nextScatter_ = 0;
};

class Flower {
public:
    // The stem grows from `base` to `head` in 50 to 149 ms after blooming.
    Flower(Point2 base, Point2 head);
    Flower(const Flower&) = delete;
    Flower& operator=(const Flower&) = delete;

    // Starts the stem's growth the first time; later calls change nothing.
    void bloom();
    void draw(Renderer& renderer);

    bool bloomed() const { return bloomed_; }
    Point2 base() const { return base_; }
    Point2 head() const { return head_; }
    const Blossom& blossom() const { return blossom_; }

private:
    Blossom blossom_;
    Point2 base_;
    Point2 head_;
    std::unique_ptr<Curve> ease_;
    EasedPath path_;
    bool bloomed_ = false;
    PointList stem_;
    PointList frame_;
};

class FlowerBed {
public:
    // `count` flowers with feet within 45 units of `centre` and heads 65 to 80 units above it.
    FlowerBed(Point2 centre, int count);

    // Four random picks bloom (repeats allowed, so fewer may open).
    void bloomSome();
    void draw(Renderer& renderer);

    const std::vector<std::unique_ptr<Flower>>& flowers() const { return flowers_; }

private:
    std::vector<std::unique_ptr<Flower>> flowers_;
};
