// Turns one primitive at a time (begin, vertices, end) into separate line segments or triangles,
// appended to a caller's array in the order and vertex order OpenGL 1.1 rasterises them in.
#pragma once
#include <cstdint>
#include <vector>

// Where, how and in what colour a vertex is drawn; the layout the renderer's vertex arrays use.
struct BatchVertex {
    float x, y, z;
    float s, t;
    float r, g, b, a;
};

class PrimitiveAssembler {
public:
    enum class Output { Nothing, Lines, Triangles };

    // What a primitive code turns into; codes the renderer does not know open nothing.
    static Output outputOf(int primitive);

    // Opens a primitive whose lines or triangles go to the end of `out` (kept until end()).
    void begin(int primitive, std::vector<BatchVertex>& out);
    // Ignored while no primitive is open; a primitive left incomplete draws only its complete part.
    void add(const BatchVertex& vertex);
    void end();
    bool isOpen() const { return out_ != nullptr; }

private:
    enum class Shape { Nothing, Lines, LineLoop, Polygon, Quads, Triangles, Fan, Strip };
    static Shape shapeOf(int primitive);
    void triangle(const BatchVertex& a, const BatchVertex& b, const BatchVertex& c);
    void segment(const BatchVertex& a, const BatchVertex& b);

    std::vector<BatchVertex>* out_ = nullptr;
    Shape shape_ = Shape::Nothing;
    uint32_t count_ = 0;
    // The first vertex and the latest ones, enough for every shape (a quad needs four).
    BatchVertex first_{};
    BatchVertex recent_[3]{};
};
