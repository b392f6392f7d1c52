// Turns one primitive at a time (begin, vertices, end) into separate line segments or triangles:
// the vertices kept as given, and indices into them in the order OpenGL 1.1 rasterises each shape.
#pragma once
#include <cstdint>
#include <vector>

#include "render/TriangleBatch.h"

class PrimitiveAssembler {
public:
    enum class Output { Nothing, Lines, Triangles };

    // What a primitive code turns into; codes the renderer does not know open nothing.
    static Output outputOf(int primitive);

    // Opens a primitive. Its vertices go to the end of `vertices`; each of its segments (two
    // indices) or triangles (three), counted from the start of `vertices`, to the end of `indices`.
    // Both are kept until end().
    void begin(int primitive, std::vector<BatchVertex>& vertices, std::vector<uint32_t>& indices);
    // Ignored while no primitive is open; a primitive left incomplete draws only its complete part.
    void add(const BatchVertex& vertex);
    void end();
    bool isOpen() const { return vertices_ != nullptr; }

private:
    enum class Shape { Nothing, Lines, LineLoop, Polygon, Quads, Triangles, Fan, Strip };
    static Shape shapeOf(int primitive);
    void emit(uint32_t a, uint32_t b) { indices_->insert(indices_->end(), {a, b}); }
    void emit(uint32_t a, uint32_t b, uint32_t c) { indices_->insert(indices_->end(), {a, b, c}); }

    std::vector<BatchVertex>* vertices_ = nullptr;
    std::vector<uint32_t>* indices_ = nullptr;
    Shape shape_ = Shape::Nothing;
    // The primitive's first vertex in `vertices` and how many it has so far.
    uint32_t first_ = 0;
    uint32_t count_ = 0;
};
