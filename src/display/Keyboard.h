// Keyboard input as a hook: each newly pressed key (PC set-1 scan code) is reported once to the
// current part's key map; auto-repeat of a held key reports nothing more until it is released.
#pragma once
#include "base/LogicalKeys.h"

using KeyCallback = void (*)(int scanCode);

// Resets the key states and routes new presses to PartContext::instance().keyMap().
void installKeyboard();
// The hook procedure: one key event as the platform delivers it.
void keyboardHook(int scanCode, bool down);
// Replaces the callback (tests).
void setKeyCallback(KeyCallback callback);
