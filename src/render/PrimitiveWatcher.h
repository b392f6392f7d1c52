// Sees every primitive the renderer's core places, in the order it was drawn, before batching mixes
// primitives of one state together: for measuring where the pixels go. Nothing is drawn through it.
#pragma once
#include "render/TriangleBatch.h"

class PrimitiveWatcher {
public:
    virtual ~PrimitiveWatcher() = default;
    // The primitive's own triangles (indices count from its first vertex) and its drawing state;
    // `line` when they are a line's band (core and fringe) rather than a fill or a sprite.
    virtual void placed(const TriangleBatch& primitive, bool line) = 0;
};
