// The window, event and message-box layer in a web page: the page's canvas with a WebGL 1 context,
// keys from the page, the page's own message overlay, and frames driven by its animation frames.
#include <GLES2/gl2.h>
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/Platform.h"
#include "platform/TickSource.h"

extern "C" {
// web/lib/rulo_platform.js
int rulo_canvas_wanted_width();
int rulo_canvas_wanted_height();
int rulo_canvas_width();
int rulo_canvas_height();
void rulo_canvas_set_size(int width, int height);
int rulo_gl_open();
void rulo_fullscreen(int on);
void rulo_keys_listen();
int rulo_key_next();
void rulo_message(const char* text, const char* caption, unsigned flags);
int rulo_has_message();
char* rulo_last_diagnostic();
void rulo_ended(int status);
void rulo_run_frames(int (*tick)());
void rulo_stop_frames();
[[noreturn]] void rulo_unwind();
}

namespace platform {

namespace sound {
void topUpOutput();  // web/WebSoundOutput.cpp
}

namespace {

bool open = false;
bool followHost = false;
bool activatedOnce = false;
std::function<bool()> frameWork;
std::function<void()> doneWork;
constexpr int MaxAtExit = 8;
void (*atExitWork[MaxAtExit])() = {};
int atExitCount = 0;

// What the drawing buffer should measure: the page's size for the canvas, or the size asked for.
void wantedSize(int& width, int& height) {
    if (!followHost) return;
    const int w = rulo_canvas_wanted_width(), h = rulo_canvas_wanted_height();
    // A canvas not laid out yet (hidden) measures 0: the size asked for stands until it is.
    if (w > 0 && h > 0) {
        width = w;
        height = h;
    }
}

// A stepped clock (a capture) owes nothing to the display: its frames run back to back for most of an
// animation frame, each read back before the next is drawn; only the last of them is shown.
constexpr double SteppedSliceMs = 12;

int tick() {
    // The sound first: it must not wait for a slow frame.
    sound::topUpOutput();
    const double until = emscripten_get_now() + SteppedSliceMs;
    do {
        if (!frameWork()) {
            rulo_stop_frames();
            doneWork();
            return 0;
        }
    } while (!tickSource().realTime() && emscripten_get_now() < until);
    return 1;
}

}  // namespace

bool hasDisplay() { return true; }

void setAppName(const std::string&) {}

bool openWindow(int width, int height, bool fullscreen, const std::string&, const GlRequests& requests,
                std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "invalid window size " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    followHost = requests.followHost;
    wantedSize(width, height);
    rulo_canvas_set_size(width, height);
    switch (rulo_gl_open()) {
        case 0: break;
        case 1: error = "this browser gives the page no WebGL context"; return false;
        default:
            error = "this browser's WebGL lacks 32-bit indices (OES_element_index_uint), which the show draws with";
            return false;
    }
    if (requests.samples > 0)
        std::fprintf(stderr, "rulo_p: msaa=%d: the page's WebGL context has no multisampled buffer; drawing without\n",
                     requests.samples);
    if (requests.swapInterval == 0)
        std::fprintf(stderr, "rulo_p: vsync=false: a browser paces every frame by the display; the show cannot skip it\n");
    rulo_keys_listen();
    if (fullscreen) rulo_fullscreen(1);
    open = true;
    return true;
}

// The context stays with the canvas (the page may still show the last picture); full screen ends.
bool closeWindow() {
    if (open) rulo_fullscreen(0);
    open = false;
    return true;
}

// The browser shows the canvas when the frame's work returns.
void swapWindow() {}

// WebGL's finish need not wait for the browser's GPU process; reading a pixel back must.
void finishDrawing() {
    if (!open) return;
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

void drawableSize(int& width, int& height) {
    width = height = 0;
    if (!open) return;
    width = rulo_canvas_width();
    height = rulo_canvas_height();
}

void pumpEvents(const EventHandlers& handlers) {
    if (!activatedOnce) {
        activatedOnce = true;
        if (handlers.activated) handlers.activated();
    }
    if (open && followHost) {
        int width = rulo_canvas_width(), height = rulo_canvas_height();
        const int oldWidth = width, oldHeight = height;
        wantedSize(width, height);
        if (width != oldWidth || height != oldHeight) {
            rulo_canvas_set_size(width, height);
            if (handlers.resized) handlers.resized(width, height);
        }
    }
    for (int key; (key = rulo_key_next()) >= 0;)
        if (handlers.key) handlers.key(key & 0xFF, (key >> 8) & 1, (key >> 9) & 1);
}

MessageBoxAnswer messageBox(const std::string& text, const std::string& caption, unsigned flags) {
    // A page never waits for an answer: a question is answered "no" unasked (the page's own button
    // stands for the full-screen one).
    if ((flags & 0xF) == MbYesNo) return IdNo;
    if (rulo_has_message())
        rulo_message(text.c_str(), caption.c_str(), flags);
    else
        std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
    return IdOk;
}

bool messageBoxesWait() { return false; }

// The cause is the show's last diagnostic line ("rulo_p: ..."), as the desktop's terminal shows it.
std::string unexplainedFailure(const std::string& text) {
    char* diagnostic = rulo_last_diagnostic();
    const std::string cause = diagnostic ? diagnostic : "";
    std::free(diagnostic);
    return cause.empty() ? text : text + "\n\n" + cause;
}

void sleepMs(uint32_t) {}

void yieldThread() {}

double monotonicMs() { return emscripten_get_now(); }

void runFrames(std::function<bool()> frame, std::function<void()> done) {
    frameWork = std::move(frame);
    doneWork = std::move(done);
    rulo_run_frames(&tick);
}

void runEnded(int status) {
    std::fflush(nullptr);
    rulo_ended(status);
}

void atExit(void (*work)()) {
    if (atExitCount < MaxAtExit) atExitWork[atExitCount++] = work;
}

void endProcess(int status) {
    while (atExitCount > 0) atExitWork[--atExitCount]();
    rulo_stop_frames();
    runEnded(status);
    // Nothing of the frame that got here may go on: its stack is dropped (the frame driver expects
    // this), the module stays for the page to read (a capture's files).
    rulo_unwind();
}

// Nothing on a page is lost the way a desktop's display is (a lost WebGL context is said by the page);
// should the run still be abandoned, it ends as at Escape, its exit work included.
void atAbandon(void (*)()) {}

void abandonProcess(int status) { endProcess(status); }

bool threadsAvailable() { return false; }

}  // namespace platform
