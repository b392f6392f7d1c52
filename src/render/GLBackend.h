// The renderer's backend over OpenGL 1.1: uploads textures, draws each batch from client vertex
// arrays and sets nothing but blending, texturing and the depth test (lines and smoothing never reach it).
#pragma once
#include <cstdint>

#include "render/RenderBackend.h"

class GLBackend : public RenderBackend {
public:
    // Also sets up the 640 x 480 top-left projection, the first time.
    void pixelScale(float& across, float& down) override;
    void clear(float r, float g, float b) override;
    int32_t createTexture(const Image& image) override;
    void draw(const TriangleBatch& batch) override;
    int depthBits() override;

private:
    void apply(const DrawState& state);
    // The 640 x 480 top-left projection; for depth-ordered batches z is carried to the window's depth as it is.
    void project(bool depth);

    bool projectionSet_ = false;
    bool depthProjection_ = false;
    bool depthWrites_ = true;
    // OpenGL's state as this backend last set it; unknown until first set.
    bool known_ = false;
    DrawState gl_;
    int32_t bound_ = -1;
};
