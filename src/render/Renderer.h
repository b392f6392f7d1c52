// The one drawing object, over a fixed 640 x 480 virtual space (origin top left, y down); line widths
// are in window pixels. Callers that change smoothing or line width save and restore the old value.
#pragma once

class Image;

// The show's own codes are 2 (lines) and 4, 8 or 16 (a convex polygon); the others are the shapes
// the effects and the tessellator hand over besides, with OpenGL's meaning of the same name.
enum Primitive {
    PrimitiveLines = 2,
    PrimitivePolygon = 4,
    PrimitiveLineLoop = 32,
    PrimitiveQuads = 64,
    PrimitiveTriangles = 128,
    PrimitiveTriangleFan = 256,
    PrimitiveTriangleStrip = 512,
};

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
    // Smoothing of polygon edges alone, until the next setSmooth; isSmooth() stays as it was.
    virtual void setPolygonSmooth(bool on) = 0;
    virtual void bindTexture(const Image* image) = 0;
    // Whether primitives take the bound texture (the first bind of an image switches it on).
    virtual void setTexturing(bool on) = 0;
    virtual float lineWidth() = 0;
    virtual void setLineWidth(float width) = 0;
    // Hands over whatever is drawn but still held back, in order: before anything else reads or
    // changes OpenGL's state or pixels, and at the end of every frame.
    virtual void flush() = 0;
};
