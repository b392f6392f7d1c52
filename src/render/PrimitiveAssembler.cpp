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

void PrimitiveAssembler::begin(int primitive, std::vector<BatchVertex>& vertices, std::vector<uint32_t>& indices) {
    shape_ = shapeOf(primitive);
    const bool open = shape_ != Shape::Nothing;
    vertices_ = open ? &vertices : nullptr;
    indices_ = open ? &indices : nullptr;
    first_ = static_cast<uint32_t>(vertices.size());
    count_ = 0;
}

// The vertex orders below are those Mesa splits each shape into when it is drawn by itself, so that
// a batch covers and shades exactly the same pixels (a test compares them with OpenGL's own
// primitives): a polygon is a fan around its first vertex, which comes last in each triangle; each
// quad is split along its 0-2 diagonal; a strip alternates its winding.
void PrimitiveAssembler::add(const BatchVertex& v) {
    if (!vertices_) return;
    const uint32_t i = count_++;
    const uint32_t at = first_ + i;
    vertices_->push_back(v);
    switch (shape_) {
    case Shape::Lines:
        if (i % 2 == 1) emit(at - 1, at);
        break;
    case Shape::LineLoop:
        if (i >= 1) emit(at - 1, at);
        break;
    case Shape::Polygon:
        if (i >= 2) emit(at - 1, at, first_);
        break;
    case Shape::Quads:
        if (i % 4 == 3) {
            emit(at - 3, at - 2, at - 1);
            emit(at - 3, at - 1, at);
        }
        break;
    case Shape::Triangles:
        if (i % 3 == 2) emit(at - 2, at - 1, at);
        break;
    case Shape::Fan:
        if (i >= 2) emit(first_, at - 1, at);
        break;
    case Shape::Strip:
        if (i >= 2) {
            if (i % 2 == 0)
                emit(at - 2, at - 1, at);
            else
                emit(at - 1, at - 2, at);
        }
        break;
    case Shape::Nothing:
        break;
    }
}

void PrimitiveAssembler::end() {
    // The closing side runs from the last vertex back to the first, as OpenGL draws it.
    if (vertices_ && shape_ == Shape::LineLoop && count_ >= 2) emit(first_ + count_ - 1, first_);
    vertices_ = nullptr;
    indices_ = nullptr;
    shape_ = Shape::Nothing;
}
