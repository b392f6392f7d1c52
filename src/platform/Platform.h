// What a port of the show must provide: one window with an OpenGL context, its event pump, message
// boxes, sleeping, the frame loop's driver and the end of a run. SDL2 implements it; so does a web page.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// ---- Window and OpenGL context (one window for the whole program) ----

// What the OpenGL buffer should offer beyond the basics below; the defaults ask for nothing more.
struct GlRequests {
    // Samples per pixel of a multisampled buffer (0: none). A driver that cannot give as many is
    // asked for fewer, down to none, with a line on stderr: never a failure.
    int samples = 0;
    // 1 waits for the vertical blank at each swap, 0 does not, -1 leaves the driver's choice. A
    // driver that refuses gets a line on stderr.
    int swapInterval = -1;
    // Where a port can (a page), the buffer follows its host's size rather than width x height.
    bool followHost = false;
};
// Opens the window titled `title` with an OpenGL compatibility context (8 bits per channel,
// alpha included, 24+ bit depth, double buffered) and makes it current. Fullscreen switches
// the display to width x height. Returns false with `error` set on any failure.
bool openWindow(int width, int height, bool fullscreen, const std::string& title, const GlRequests& requests,
                std::string& error);
// Releases the context and the window, which gives a full-screen display its desktop mode back.
// Returns false when the context could not be made non-current (it is deleted all the same). Does
// nothing without a window. Also runs at exit (set up when the video layer first starts), so a
// process that ends without closing its window (exit(), a failure) leaves the desktop as it was.
bool closeWindow();
void swapWindow();
// Waits until the context has carried out every drawing call made so far: how the bench times a
// frame's own work where presenting does not wait for it.
void finishDrawing();
// The drawable size in pixels (may differ from the requested size in fullscreen).
void drawableSize(int& width, int& height);
// Whether a real display is present (a normal run must not play invisibly on an offscreen driver).
bool hasDisplay();
// The application name the window system groups the window under (the X11 WM class). Takes
// effect only when called before anything touches the video layer (the first window, message
// box or hasDisplay()).
void setAppName(const std::string& name);

// ---- Events ----

struct EventHandlers {
    // A key went down or up: PC set-1 scan code (0..127) and whether it is an auto-repeat.
    std::function<void(int scanCode, bool down, bool repeat)> key;
    // The user asked to close the window (also SIGINT/SIGTERM).
    std::function<void()> closeRequested;
    // The window became active or inactive.
    std::function<void()> activated;
    // The drawable changed size (a page resized); the window's own size never changes by itself.
    std::function<void(int width, int height)> resized;
};
// Handles every pending event through `handlers`.
void pumpEvents(const EventHandlers& handlers);

// ---- Message boxes ----

enum MessageBoxFlags : unsigned {
    MbOk = 0x0,
    MbYesNo = 0x4,
    MbIconError = 0x10,
    MbIconInformation = 0x40,
    MbRtlReading = 0x00100000,
};
enum MessageBoxAnswer { IdOk = 1, IdYes = 6, IdNo = 7 };
// Shows a modal box; without a display writes it to stderr and answers No (or OK).
MessageBoxAnswer messageBox(const std::string& text, const std::string& caption, unsigned flags);
// Whether a box waits for the user (on the desktop it does; a page's overlay does not).
bool messageBoxesWait();
// The text of the box for a failure that brings no message of its own (a plain number thrown):
// `text`, then the cause that was said on stderr just before (no display, no sound, no WebGL, a
// part that could not be built), which the user of a desktop or a page seldom sees.
std::string unexplainedFailure(const std::string& text);

// ---- Time ----

void sleepMs(uint32_t ms);
void yieldThread();
// Milliseconds, with a fraction, on a clock that never steps back: for measuring, not for the show.
double monotonicMs();

// ---- Running ----

// Runs `frame` once per frame until it returns false, then `done` once. The desktop loops here and
// returns after `done`; a browser runs one frame per animation frame and returns at once, and the
// frames and `done` follow from the page's event loop.
void runFrames(std::function<bool()> frame, std::function<void()> done);
// The run is over with `status` (0 after a normal end or Escape), after any closing box: nothing on
// the desktop, where main returns the status; a browser tells the page.
void runEnded(int status);
// Registers work to do at the end of the process, however it ends (a normal return, endProcess).
void atExit(void (*work)());
// Ends the run at once with `status` (Escape): what atExit registered runs, then the desktop's
// process exits; a browser stops the frames and tells the page.
[[noreturn]] void endProcess(int status);
// Registers work for a run that must end where it stands, its exit handlers skipped (the display
// lost: clean-up would wait on the dead connection for ever): files made whole, nothing more. It
// runs on whatever thread found the fault, so it must not draw, allocate much, or take the locks a
// frame holds.
void atAbandon(void (*work)());
// Ends the process at once with `status` after what atAbandon registered, skipping atExit's work.
[[noreturn]] void abandonProcess(int status);
// Whether work may go to threads of its own. Where it may not (a page without shared memory), the
// callers do the same work inline.
bool threadsAvailable();

}  // namespace platform
