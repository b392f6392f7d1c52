/*
 * Opens, presents and closes the one window through the platform layer. WindowDisplay keeps the
 * size, options and mode and hands the work to the glwindow functions, whose state is shared by
 * the whole module. Each present pumps events first; their handlers set the close and activation
 * flags, feed the keyboard hook and refit the picture.
 */
#include "display/WindowDisplay.h"


#include "display/Keyboard.h"
#include "platform/Diagnostic.h"
#include "platform/Platform.h"
#include "platform/TickSource.h"
#include "render/Viewport.h"

namespace {

const char* const groupName = "Ostra";

bool closeRequestedFlag = false;
bool presentEnabledFlag = false;
bool windowed = true;
bool invisibleAllowed = false;
bool keepAspect = false;

void shutdownBox(const char* text) { platform::messageBox(text, "SHUTDOWN ERROR", platform::MbIconInformation); }

}  // namespace

namespace glwindow {

std::string windowTitle() {
    std::string title;
    // 48 five-letter words with 47 blanks between them make 287 characters.
    for (int i = 0; i < 48; ++i) {
        if (i) title += ' ';
        title += groupName;
    }
    return title;
}

void openWindow(int width, int height, bool fullscreen, const PictureOptions& options) {
    closeRequestedFlag = false;
    windowed = !fullscreen;
    keepAspect = options.keepAspect;
    platform::setAppName(groupName);
    // Unless allowInvisible(true) was called, a missing display ends the open here, before the
    // platform is asked for a window.
    if (!invisibleAllowed && !platform::hasDisplay()) {
        platform::tell("cannot open the window: no display available");
        throw 0;
    }
    std::string error;
    if (!platform::openWindow(width, height, fullscreen, windowTitle(), options.gl, error)) {
        platform::tell("cannot open a %d x %d %s window: %s", width, height,
                     fullscreen ? "fullscreen" : "windowed", error.c_str());
        throw 0;
    }
    // Full screen may give another size than asked for (the display keeps its own mode).
    int drawableWidth = 0, drawableHeight = 0;
    platform::drawableSize(drawableWidth, drawableHeight);
    applyPictureRect(pictureRect(drawableWidth, drawableHeight, options.keepAspect), drawableWidth, drawableHeight);
}

void presentWindow() {
    // Built once, yet still right after a reopen: the handlers read the module's state when called
    // instead of holding copies of it.
    static const platform::EventHandlers handlers{
        [](int scanCode, bool down, bool) { keyboardHook(scanCode, down); },
        [] { closeRequestedFlag = true; },
        [] { presentEnabledFlag = true; },
        // A page's canvas follows the page: the picture is placed anew in the new size.
        [](int width, int height) { applyPictureRect(pictureRect(width, height, keepAspect), width, height); },
    };
    // Events come before the flag test, so an activation arriving in this pump already lets this
    // same call swap.
    platform::pumpEvents(handlers);
    platform::TickSource& ticks = platform::tickSource();
    if (presentEnabledFlag) {
        platform::swapWindow();
        // A stepped clock stands for real time: pausing would only slow the run down.
        if (ticks.realTime()) {
            if (windowed)
                platform::sleepMs(1);
            else
                platform::yieldThread();
        }
    }
    // Reached on every present, also while nothing is swapped yet.
    ticks.framePresented();
}

void closeWindow() {
    if (!platform::closeWindow()) shutdownBox("Release Of DC And RC Failed.");
}

bool windowCloseRequested() { return closeRequestedFlag; }

bool presentEnabled() { return presentEnabledFlag; }

}  // namespace glwindow

void WindowDisplay::allowInvisible(bool allow) { invisibleAllowed = allow; }

void WindowDisplay::open() {
    glwindow::openWindow(width_, height_, fullscreen_, options_);
    isOpen_ = true;
}

void WindowDisplay::close() {
    glwindow::closeWindow();
    isOpen_ = false;
}

bool WindowDisplay::closeRequested() { return glwindow::windowCloseRequested(); }

void WindowDisplay::present() { glwindow::presentWindow(); }

void WindowDisplay::setFullscreen(bool fullscreen) {
    if (fullscreen == fullscreen_) return;
    fullscreen_ = fullscreen;
    if (isOpen_) {
        // close() clears isOpen_ first, so if open() then throws, the display stays marked closed
        // while fullscreen_ keeps the new mode.
        close();
        open();
    }
}
