#include "render/PrimitiveAssembler.h"

#include "render/Renderer.h"

PrimitiveAssembler::Shape PrimitiveAssembler::shapeOf(int primitive) {
    switch (primitive) {
    case PrimitiveLines: return Shape::Lines;
    case PrimitiveLineLoop: return Shape::LineLoop;
    case PrimitivePolygon:
    case 8:
    case 16: return Shape::Polygon;
    case PrimitiveQuads: return Shape::Quads;
    case PrimitiveTriangles: return Shape::Triangles;
    case PrimitiveTriangleFan: return Shape::Fan;
    case PrimitiveTriangleStrip: return Shape::Strip;
    default: return Shape::Nothing;
    }
}

PrimitiveAssembler::Output PrimitiveAssembler::outputOf(int primitive) {
    switch (shapeOf(primitive)) {
    case Shape::Nothing: return Output::Nothing;
    case Shape::Lines:
    case Shape::LineLoop: return Output::Lines;
    default: return Output::Triangles;
    }
}

void PrimitiveAssembler::begin(int primitive, std::vector<BatchVertex>& out) {
    shape_ = shapeOf(primitive);
    out_ = shape_ == Shape::Nothing ? nullptr : &out;
    count_ = 0;
}

// The vertex orders below are those Mesa splits each shape into when it is drawn by itself, so that
// a batch covers and shades exactly the same pixels (a test compares them with OpenGL's own
// primitives): a polygon is a fan around its first vertex, which comes last in each triangle; each
// quad is split along its 0-2 diagonal; a strip alternates its winding.
void PrimitiveAssembler::add(const BatchVertex& v) {
    if (!out_) return;
    const uint32_t i = count_++;
    switch (shape_) {
    case Shape::Lines:
        if (i % 2 == 1) segment(recent_[0], v);
        break;
    case Shape::LineLoop:
        if (i >= 1) segment(recent_[0], v);
        break;
    case Shape::Polygon:
        if (i >= 2) triangle(recent_[0], v, first_);
        break;
    case Shape::Quads:
        if (i % 4 == 3) {
            triangle(recent_[2], recent_[1], recent_[0]);
            triangle(recent_[2], recent_[0], v);
        }
        break;
    case Shape::Triangles:
        if (i % 3 == 2) triangle(recent_[1], recent_[0], v);
        break;
    case Shape::Fan:
        if (i >= 2) triangle(first_, recent_[0], v);
        break;
    case Shape::Strip:
        if (i >= 2) {
            if (i % 2 == 0)
                triangle(recent_[1], recent_[0], v);
            else
                triangle(recent_[0], recent_[1], v);
        }
        break;
    case Shape::Nothing:
        break;
    }
    if (i == 0) first_ = v;
    recent_[2] = recent_[1];
    recent_[1] = recent_[0];
    recent_[0] = v;
}

void PrimitiveAssembler::end() {
    // The closing side runs from the last vertex back to the first, as OpenGL draws it.
    if (out_ && shape_ == Shape::LineLoop && count_ >= 2) segment(recent_[0], first_);
    out_ = nullptr;
    shape_ = Shape::Nothing;
}

void PrimitiveAssembler::triangle(const BatchVertex& a, const BatchVertex& b, const BatchVertex& c) {
    out_->push_back(a);
    out_->push_back(b);
    out_->push_back(c);
}

void PrimitiveAssembler::segment(const BatchVertex& a, const BatchVertex& b) {
    out_->push_back(a);
    out_->push_back(b);
}
