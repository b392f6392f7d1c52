// A renderer that draws nothing but keeps the state callers read back (smoothing, line width):
// for playback without a window, allocation counts, fuzzing and timing the show's own work.
#pragma once
#include "render/Renderer.h"

class NullRenderer : public Renderer {
public:
    void begin(int) override {}
    void end() override {}
    void clear(float, float, float) override {}
    void vertex(float, float, float) override {}
    void colour(float, float, float, float) override {}
    void texCoord(float, float) override {}
    void setSmooth(bool on) override { smooth_ = on; }
    bool isSmooth() override { return smooth_; }
    void setPolygonSmooth(bool) override {}
    void bindTexture(const Image*) override {}
    void setTexturing(bool) override {}
    float lineWidth() override { return width_; }
    void setLineWidth(float width) override { width_ = width; }
    void flush() override {}

private:
    bool smooth_ = false;
    float width_ = 1.0f;
};
