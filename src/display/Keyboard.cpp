/*
 * Filters raw key events down to first presses, which go through a replaceable callback to the
 * current part's key map.
 */
#include "display/Keyboard.h"

#include "time/Timeline.h"

namespace {

bool keyIsDown[128];
bool installed = false;
KeyCallback keyCallback = nullptr;

void notifyCurrentPart(int scanCode) { PartContext::instance().keyMap().notify(static_cast<int8_t>(scanCode)); }

}  // namespace

void installKeyboard() {
    if (!installed) {
        for (bool& down : keyIsDown) down = false;
        installed = true;
    }
    keyCallback = &notifyCurrentPart;
}

void setKeyCallback(KeyCallback callback) { keyCallback = callback; }

void keyboardHook(int scanCode, bool down) {
    int scan = scanCode & 0x7F;
    if (!down) {
        keyIsDown[scan] = false;
        return;
    }
    // The old state is tested before it is set, so auto-repeat stays silent.
    if (!keyIsDown[scan] && keyCallback) keyCallback(scan);
    keyIsDown[scan] = true;
}
