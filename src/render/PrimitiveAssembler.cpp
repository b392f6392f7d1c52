#include "render/PrimitiveAssembler.h"

#include "render/Renderer.h"

PrimitiveAssembler::Output PrimitiveAssembler::outputOf(int primitive) {
    switch (primitive) {
    case PrimitiveLines:
    case PrimitiveLineLoop:
        return Output::Lines;
    case PrimitivePolygon:
    case 8:
    case 16:
    case PrimitiveQuads:
    case PrimitiveTriangles:
    case PrimitiveTriangleFan:
    case PrimitiveTriangleStrip:
        return Output::Triangles;
    default:
        return Output::Nothing;
    }
}

void PrimitiveAssembler::begin(int primitive, std::vector<BatchVertex>& out) {
    switch (primitive) {
    case PrimitiveLines: shape_ = Shape::Lines; break;
    case PrimitiveLineLoop: shape_ = Shape::LineLoop; break;
    case PrimitivePolygon:
    case 8:
    case 16: shape_ = Shape::Polygon; break;
    case PrimitiveQuads: shape_ = Shape::Quads; break;
    case PrimitiveTriangles: shape_ = Shape::Triangles; break;
    case PrimitiveTriangleFan: shape_ = Shape::Fan; break;
    case PrimitiveTriangleStrip: shape_ = Shape::Strip; break;
    default: shape_ = Shape::Nothing; break;
    }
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
