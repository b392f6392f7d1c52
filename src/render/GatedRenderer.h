// A renderer that passes everything to another one, or while its gate is shut, only the state later
// frames rely on: colour, line width, textures and the projection; smoothing is noted and set on opening.
#pragma once
#include "render/Renderer.h"

class GatedRenderer : public Renderer {
public:
    explicit GatedRenderer(Renderer& inner) : inner_(inner) {}

    // Shut: nothing is drawn, while the state later frames rely on is kept as if they had been.
    void setDrawing(bool drawing);
    bool drawing() const { return drawing_; }

    void begin(int primitive) override;
    void end() override;
    void clear(float r, float g, float b) override;
    void vertex(float x, float y, float z) override;
    void colour(float r, float g, float b, float a) override { inner_.colour(r, g, b, a); }
    void texCoord(float s, float t) override { inner_.texCoord(s, t); }
    void setSmooth(bool on) override;
    bool isSmooth() override { return drawing_ ? inner_.isSmooth() : smooth_; }
    void setPolygonSmooth(bool on) override;
    void bindTexture(const Image* image) override { inner_.bindTexture(image); }
    void setTexturing(bool on) override { inner_.setTexturing(on); }
    float lineWidth() override { return inner_.lineWidth(); }
    void setLineWidth(float width) override { inner_.setLineWidth(width); }
    void flush() override { inner_.flush(); }

private:
    Renderer& inner_;
    bool drawing_ = true;
    // While shut: the smoothing asked for last, and whether it was ever switched on.
    bool smooth_ = false;
    bool smoothedOnce_ = false;
};
