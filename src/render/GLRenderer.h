// The Renderer over OpenGL 1.1: primitives that share their drawing state are gathered into one
// vertex array and drawn together, in the order given. The constructor makes no GL call.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "render/PrimitiveAssembler.h"
#include "render/Renderer.h"

class GLRenderer : public Renderer {
public:
    // The window size is accepted and ignored: the virtual space is the same whatever the window.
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

    // Draw calls made so far (one per flushed batch), for tests and measurements.
    uint64_t drawCalls() const { return drawCalls_; }

private:
    // What a batch is drawn with. Only what affects its kind of primitive is filled in, so a change
    // that cannot show (line smoothing around a fill) does not break a batch.
    struct DrawState {
        PrimitiveAssembler::Output output = PrimitiveAssembler::Output::Nothing;
        bool smooth = false;
        float lineWidth = 0.0f;
        bool texturing = false;
        int32_t texture = -1;
        bool blending = false;
        bool operator==(const DrawState&) const = default;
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
    void apply(const DrawState& state);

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
    std::map<const Image*, int32_t> textures_;
    PrimitiveAssembler assembler_;
    std::vector<BatchVertex> batch_;
    DrawState batchState_;
    GlState gl_;
    uint64_t drawCalls_ = 0;
};
