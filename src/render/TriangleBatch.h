// What the renderer's core hands a drawing backend: indexed triangles that share one drawing state,
// to be drawn in the order the batches come. Plain data: no drawing interface is involved.
#pragma once
#include <cstdint>
#include <vector>

// Where, how and in what colour a vertex is drawn; the layout of the backends' vertex arrays.
struct BatchVertex {
    float x, y, z;
    float s, t;
    float r, g, b, a;
};

// Everything that parts one draw from another. Lines and smoothing are not in it: the core has
// already turned them into triangles whose alpha carries their coverage.
struct DrawState {
    // The backend's name for the texture the triangles take, or -1 for none.
    int32_t texture = -1;
    // Blended with (SRC_ALPHA, ONE_MINUS_SRC_ALPHA), or written as they are.
    bool blending = false;
    bool operator==(const DrawState&) const = default;
};

struct TriangleBatch {
    DrawState state;
    std::vector<BatchVertex> vertices;
    // Three a triangle, into `vertices`, in drawing order.
    std::vector<uint32_t> indices;
};
