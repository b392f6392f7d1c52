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

// How a batch meets the depth buffer. Off: not at all. Write: the batch's pixels are tested (less
// than the stored depth passes) and write their depth; Test: tested only. With any but Off, each
// vertex's z is its window depth, from 0 (near) to 1 (far).
enum class DepthUse : uint8_t { Off, Write, Test };

// Everything that parts one draw from another. Lines and smoothing are not in it: the core has
// already turned them into triangles whose alpha carries their coverage.
struct DrawState {
    // The backend's name for the texture the triangles take, or -1 for none.
    int32_t texture = -1;
    // Blended with (SRC_ALPHA, ONE_MINUS_SRC_ALPHA), or written as they are.
    bool blending = false;
    DepthUse depth = DepthUse::Off;
    bool operator==(const DrawState&) const = default;
};

struct TriangleBatch {
    DrawState state;
    std::vector<BatchVertex> vertices;
    // Three a triangle, into `vertices`, in drawing order.
    std::vector<uint32_t> indices;
};
