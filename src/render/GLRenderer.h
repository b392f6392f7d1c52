// The Renderer over OpenGL 1.1 vertex arrays: primitives are gathered into batches that share their
// drawing state and drawn batch by batch, so that every pixel ends up as in the order given.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "render/CoverageGrid.h"
#include "render/PrimitiveAssembler.h"
#include "render/Renderer.h"

class GLRenderer : public Renderer {
public:
    // The window size is accepted and ignored: the virtual space is the same whatever the window.
    // The constructor makes no GL call.
    GLRenderer(int width, int height);
    ~GLRenderer() override;

    // The first begin sets the 640 x 480 top-left projection.
    void begin(int primitive) override;
    void end() override;
    void clear(float r, float g, float b) override;
    void vertex(float x, float y, float z) override;
    void colour(float r, float g, float b, float a) override;
    void texCoord(float s, float t) override;
    void setSmooth(bool on) override;
    bool isSmooth() override { return smooth_; }
    void setPolygonSmooth(bool on) override { polygonSmooth_ = on; }
    // One texture per image, uploaded on its first bind.
    void bindTexture(const Image* image) override;
    void setTexturing(bool on) override { texturing_ = on; }
    float lineWidth() override { return lineWidth_; }
    void setLineWidth(float width) override { lineWidth_ = width; }
    void flush() override;

    // Draw calls made so far (one per batch), for tests and measurements.
    uint64_t drawCalls() const { return drawCalls_; }

    // Batches held at most before they are all drawn.
    static constexpr size_t MaxBatches = CoverageGrid::MaxBatch + 1;

private:
    // What a batch is drawn with. Only what affects its kind of primitive is filled in, so a change
    // that cannot show (line smoothing around a fill) does not part two batches.
    struct DrawState {
        PrimitiveAssembler::Output output = PrimitiveAssembler::Output::Nothing;
        bool smooth = false;
        float lineWidth = 0.0f;
        bool texturing = false;
        int32_t texture = -1;
        bool blending = false;
        bool operator==(const DrawState&) const = default;
    };
    struct Batch {
        DrawState state;
        std::vector<BatchVertex> vertices;
    };
    // OpenGL's state as this renderer last set it; unknown until first set.
    struct GlState {
        bool known = false;
        bool lineSmooth = false;
        bool polygonSmooth = false;
        float lineWidth = 0.0f;
        bool texturing = false;
        int32_t texture = -1;
        bool blending = false;
    };

    DrawState stateFor(PrimitiveAssembler::Output output) const;
    // Hands the assembled primitive to the batch it may join, or to a new one.
    void place();
    CellSpan reach() const;
    void apply(const DrawState& state);
    void readViewport();

    // The state asked for by the callers.
    bool smooth_ = false;
    bool polygonSmooth_ = false;
    bool blending_ = false;
    bool texturing_ = false;
    float lineWidth_ = 1.0f;
    int32_t boundTexture_ = -1;
    // The current colour and texture coordinates, taken by every vertex.
    BatchVertex current_{0, 0, 0, 0, 0, 1, 1, 1, 1};

    bool projectionSet_ = false;
    // Window pixels per virtual unit along the axis that has fewer, for the margin of a primitive's reach.
    float pixelsPerUnit_ = 1.0f;
    std::map<const Image*, int32_t> textures_;
    PrimitiveAssembler assembler_;
    // The primitive being assembled and the state it is drawn with.
    std::vector<BatchVertex> primitive_;
    DrawState primitiveState_;
    // Batches in drawing order; the first open_ are in use, the rest keep their room for later frames.
    std::vector<Batch> batches_;
    size_t open_ = 0;
    // Which batch last reaches each part of the picture.
    CoverageGrid covered_;
    GlState gl_;
    uint64_t drawCalls_ = 0;
};
