// The one drawing object: immediate-mode OpenGL over a fixed 640 x 480 virtual space (origin top
// left, y down). Callers that change smoothing or line width save and restore the old value.
#pragma once

class Image;

enum Primitive { PrimitiveLines = 2, PrimitivePolygon = 4 };

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void begin(int primitive) = 0;
    virtual void end() = 0;
    virtual void clear(float r, float g, float b) = 0;
    virtual void vertex(float x, float y, float z) = 0;
    virtual void colour(float r, float g, float b, float a) = 0;
    virtual void texCoord(float s, float t) = 0;
    virtual void setSmooth(bool on) = 0;
    virtual bool isSmooth() = 0;
    virtual void bindTexture(const Image* image) = 0;
    virtual float lineWidth() = 0;
    virtual void setLineWidth(float width) = 0;
};
