// The first part: six seconds of black before the music starts. Like every part it binds Escape
// to the quit command; it loads nothing and draws one black clear per frame.
#pragma once
#include "parts/Part.h"

class Renderer;

class LeadInPart : public Part {
public:
    explicit LeadInPart(Renderer* renderer) : renderer(renderer) {}

    void build() override;
    void draw() override;

private:
    Renderer* renderer;
};
