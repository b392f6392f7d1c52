// The Renderer over immediate-mode OpenGL: a 640 x 480 top-left virtual space set on the first begin,
// and one texture per image, uploaded on its first bind. The constructor makes no GL call.
#pragma once
#include <cstdint>
#include <map>

#include "render/Renderer.h"

class GLRenderer : public Renderer {
public:
    // The window size is accepted and ignored: the virtual space is the same whatever the window.
    GLRenderer(int width, int height);
    ~GLRenderer() override;

    void begin(int primitive) override;
    void end() override;
    void clear(float r, float g, float b) override;
    void vertex(float x, float y, float z) override;
    void colour(float r, float g, float b, float a) override;
    void texCoord(float s, float t) override;
    void setSmooth(bool on) override;
    bool isSmooth() override;
    void bindTexture(const Image* image) override;
    float lineWidth() override;
    void setLineWidth(float width) override;

private:
    int32_t boundTexture = -1;
    std::map<const Image*, int32_t> textures;
    bool projectionSet = false;
    bool smooth = false;
};
