#include "display/Keyboard.h"

#include "time/Timeline.h"

// clang-format off
const uint8_t logicalKeyTable[128] = {
    /*   0 */ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 0, 0,
    /*  16 */ 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25,
    /*  32 */ 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 0, 0, 0, 0, 0, 0,
    /*  48 */ 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 87, 88, 0, 0, 0, 0,
    /*  64 */ 82, 79, 80, 81, 75, 76, 77, 71, 72, 73, 69, 53, 55, 74, 78, 28,
    /*  80 */ 83, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /*  96 */ 14, 15, 28, 29, 90, 42, 54, 56, 92, 57, 58, 71, 87, 73, 81, 82,
    /* 112 */ 83, 71, 79, 75, 77, 72, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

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
    if (!keyIsDown[scan] && keyCallback) keyCallback(scan);
    keyIsDown[scan] = true;
}
