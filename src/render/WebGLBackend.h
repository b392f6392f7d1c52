// The renderer's backend over OpenGL ES 2.0 / WebGL 1 with 32-bit indices (OES_element_index_uint):
// each batch goes through one reused vertex and index buffer and a colour or colour-times-texture program
// (which drops clear texels when blended).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/RenderBackend.h"

// Builds with em++ for the browser and with g++ against a desktop context of OpenGL 2.0 or later,
// where the tests run it. The constructor makes no GL call; the programs and buffers are made at
// the first call that needs them, which throws prcore::Exception (with the driver's log) when a
// shader does not compile or link. Its program and buffers stay bound between draws: nothing
// else may draw in its context.
class WebGLBackend : public RenderBackend {
public:
    void pixelScale(float& across, float& down) override;
    void warmUp() override { prepare(); }
    void clear(float r, float g, float b) override;
    int32_t createTexture(const Image& image) override;
    void draw(const TriangleBatch& batch) override;
    int depthBits() override;

private:
    void prepare();
    void apply(const DrawState& state);

    bool prepared_ = false;
    // What was read back of GL's state: in a browser a read waits for the GPU process to run all that
    // was queued before it, so each is read once (the scale again when the drawing buffer's size changes).
    int bufferWidth_ = -1, bufferHeight_ = -1;
    float across_ = 1, down_ = 1;
    int depthBits_ = -1;
    // Untextured batches (most of every frame) take a program that samples nothing.
    unsigned colour_ = 0;
    unsigned textured_ = 0;
    // Blended textures, whose clear texels are dropped before blending.
    unsigned texturedCut_ = 0;
    unsigned vertexBuffer_ = 0;
    unsigned indexBuffer_ = 0;
    // Bytes the buffers hold; they grow when a batch needs more and never shrink.
    size_t vertexCapacity_ = 0;
    size_t indexCapacity_ = 0;
    // The show's BGRA pixels turned RGBA for upload, kept for the next image.
    std::vector<uint8_t> upload_;

    // GL's state as this backend last set it; unknown until first set.
    bool known_ = false;
    DrawState gl_;
    unsigned used_ = 0;
    int32_t bound_ = -1;
    bool depthWrites_ = true;
    // Whether the colour, texture and blended texture programs hold the depth-ordered projection,
    // and where each keeps its projection.
    bool depthProjection_[3] = {false, false, false};
    int projection_[3] = {-1, -1, -1};
};
