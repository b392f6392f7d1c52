/*
 * Binds key 1 to quitting, then clears the screen to black each frame.
 */
#include "show/LeadInPart.h"

#include "render/Renderer.h"
#include "show/QuitCommand.h"

namespace {
constexpr uint8_t escapeKey = 1;
}

void LeadInPart::build() { bindKey(new QuitCommand, escapeKey); }

void LeadInPart::draw() { renderer->clear(0, 0, 0); }
