// A Renderer that records every call instead of drawing, for tests that check what an effect
// emits (vertices, colours, primitives, smoothing) without a window.
#pragma once
#include <string>
#include <vector>

#include "render/Renderer.h"

// Each drawing or state-setting call appends one entry to a single list, so tests can check order
// as well as values. Smoothing and line width are also remembered, because callers may read them
// back; those reads leave no entry.
struct RecordedCall {
    // "begin", "end", "clear", "vertex", "colour", "texCoord", "setSmooth", "setPolygonSmooth",
    // "bindTexture", "setTexturing", "setLineWidth", "flush"
    std::string op;
    // Arguments in call order, unused ones 0: vertex(1, 2, 3) gives a=1, b=2, c=3, d=0. Switches
    // are stored as 1 or 0.
    float a = 0, b = 0, c = 0, d = 0;
    // Not owned; stays null for every op except bindTexture, which may itself record null.
    const Image* image = nullptr;
};

class RecordingRenderer : public Renderer {
public:
    std::vector<RecordedCall> calls;
    bool smooth = false;
    float width = 1.0f;

    void begin(int primitive) override { calls.push_back({"begin", float(primitive)}); }
    void end() override { calls.push_back({"end"}); }
    void clear(float r, float g, float b) override { calls.push_back({"clear", r, g, b}); }
    void vertex(float x, float y, float z) override { calls.push_back({"vertex", x, y, z}); }
    void colour(float r, float g, float b, float a) override { calls.push_back({"colour", r, g, b, a}); }
    void texCoord(float s, float t) override { calls.push_back({"texCoord", s, t}); }
    void setSmooth(bool on) override {
        smooth = on;
        calls.push_back({"setSmooth", on ? 1.0f : 0.0f});
    }
    bool isSmooth() override { return smooth; }
    void setPolygonSmooth(bool on) override { calls.push_back({"setPolygonSmooth", on ? 1.0f : 0.0f}); }
    void setTexturing(bool on) override { calls.push_back({"setTexturing", on ? 1.0f : 0.0f}); }
    void flush() override { calls.push_back({"flush"}); }
    void bindTexture(const Image* image) override {
        RecordedCall call{"bindTexture"};
        call.image = image;
        calls.push_back(call);
    }
    float lineWidth() override { return width; }
    void setLineWidth(float w) override {
        width = w;
        calls.push_back({"setLineWidth", w});
    }

    // Matches op exactly and returns copies in call order; an unknown name gives an empty list.
    std::vector<RecordedCall> only(const std::string& op) const {
        std::vector<RecordedCall> out;
        for (const auto& call : calls)
            if (call.op == op) out.push_back(call);
        return out;
    }
    // Empties the list only: smooth and width keep their last values.
    void reset() { calls.clear(); }
};
