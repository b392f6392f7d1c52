// A drawing backend that keeps copies of the batches it is handed: the renderer's core tested
// without a window, on what it would draw.
#pragma once
#include <cstdint>
#include <vector>

#include "render/RenderBackend.h"

class RecordingBackend : public RenderBackend {
public:
    void pixelScale(float& across, float& down) override {
        across = pixelsAcross;
        down = pixelsDown;
    }
    void clear(float, float, float) override { ++clears; }
    int32_t createTexture(const Image&) override { return textures++; }
    void draw(const TriangleBatch& batch) override { batches.push_back(batch); }
    int depthBits() override { return depth; }

    // Every vertex of every batch drawn so far.
    std::vector<BatchVertex> vertices() const {
        std::vector<BatchVertex> all;
        for (const TriangleBatch& batch : batches) all.insert(all.end(), batch.vertices.begin(), batch.vertices.end());
        return all;
    }

    float pixelsAcross = 1.0f;
    float pixelsDown = 1.0f;
    std::vector<TriangleBatch> batches;
    int depth = 0;  // bits of depth it claims to keep
    int32_t textures = 0;
    int clears = 0;
};
