// The window, event and message-box layer over SDL2.
#include <SDL.h>
#include <SDL_opengl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/Diagnostic.h"
#include "platform/Platform.h"

namespace platform {

namespace {

SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;
std::string appName;

// SDL scancodes (USB usage ids) to PC set-1 scan codes without the extended flag.
int toSet1(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_ESCAPE: return 1;
        case SDL_SCANCODE_1: return 2;
        case SDL_SCANCODE_2: return 3;
        case SDL_SCANCODE_3: return 4;
        case SDL_SCANCODE_4: return 5;
        case SDL_SCANCODE_5: return 6;
        case SDL_SCANCODE_6: return 7;
        case SDL_SCANCODE_7: return 8;
        case SDL_SCANCODE_8: return 9;
        case SDL_SCANCODE_9: return 10;
        case SDL_SCANCODE_0: return 11;
        case SDL_SCANCODE_MINUS: return 12;
        case SDL_SCANCODE_EQUALS: return 13;
        case SDL_SCANCODE_BACKSPACE: return 14;
        case SDL_SCANCODE_TAB: return 15;
        case SDL_SCANCODE_Q: return 16;
        case SDL_SCANCODE_W: return 17;
        case SDL_SCANCODE_E: return 18;
        case SDL_SCANCODE_R: return 19;
        case SDL_SCANCODE_T: return 20;
        case SDL_SCANCODE_Y: return 21;
        case SDL_SCANCODE_U: return 22;
        case SDL_SCANCODE_I: return 23;
        case SDL_SCANCODE_O: return 24;
        case SDL_SCANCODE_P: return 25;
        case SDL_SCANCODE_LEFTBRACKET: return 26;
        case SDL_SCANCODE_RIGHTBRACKET: return 27;
        case SDL_SCANCODE_RETURN: return 28;
        case SDL_SCANCODE_KP_ENTER: return 28;
        case SDL_SCANCODE_LCTRL: return 29;
        case SDL_SCANCODE_RCTRL: return 29;
        case SDL_SCANCODE_A: return 30;
        case SDL_SCANCODE_S: return 31;
        case SDL_SCANCODE_D: return 32;
        case SDL_SCANCODE_F: return 33;
        case SDL_SCANCODE_G: return 34;
        case SDL_SCANCODE_H: return 35;
        case SDL_SCANCODE_J: return 36;
        case SDL_SCANCODE_K: return 37;
        case SDL_SCANCODE_L: return 38;
        case SDL_SCANCODE_SEMICOLON: return 39;
        case SDL_SCANCODE_APOSTROPHE: return 40;
        case SDL_SCANCODE_GRAVE: return 41;
        case SDL_SCANCODE_LSHIFT: return 42;
        case SDL_SCANCODE_BACKSLASH: return 43;
        case SDL_SCANCODE_Z: return 44;
        case SDL_SCANCODE_X: return 45;
        case SDL_SCANCODE_C: return 46;
        case SDL_SCANCODE_V: return 47;
        case SDL_SCANCODE_B: return 48;
        case SDL_SCANCODE_N: return 49;
        case SDL_SCANCODE_M: return 50;
        case SDL_SCANCODE_COMMA: return 51;
        case SDL_SCANCODE_PERIOD: return 52;
        case SDL_SCANCODE_SLASH: return 53;
        case SDL_SCANCODE_KP_DIVIDE: return 53;
        case SDL_SCANCODE_RSHIFT: return 54;
        case SDL_SCANCODE_KP_MULTIPLY: return 55;
        case SDL_SCANCODE_LALT: return 56;
        case SDL_SCANCODE_RALT: return 56;
        case SDL_SCANCODE_SPACE: return 57;
        case SDL_SCANCODE_CAPSLOCK: return 58;
        case SDL_SCANCODE_F1: return 59;
        case SDL_SCANCODE_F2: return 60;
        case SDL_SCANCODE_F3: return 61;
        case SDL_SCANCODE_F4: return 62;
        case SDL_SCANCODE_F5: return 63;
        case SDL_SCANCODE_F6: return 64;
        case SDL_SCANCODE_F7: return 65;
        case SDL_SCANCODE_F8: return 66;
        case SDL_SCANCODE_F9: return 67;
        case SDL_SCANCODE_F10: return 68;
        case SDL_SCANCODE_NUMLOCKCLEAR: return 69;
        case SDL_SCANCODE_SCROLLLOCK: return 70;
        case SDL_SCANCODE_KP_7: case SDL_SCANCODE_HOME: return 71;
        case SDL_SCANCODE_KP_8: case SDL_SCANCODE_UP: return 72;
        case SDL_SCANCODE_KP_9: case SDL_SCANCODE_PAGEUP: return 73;
        case SDL_SCANCODE_KP_MINUS: return 74;
        case SDL_SCANCODE_KP_4: case SDL_SCANCODE_LEFT: return 75;
        case SDL_SCANCODE_KP_5: return 76;
        case SDL_SCANCODE_KP_6: case SDL_SCANCODE_RIGHT: return 77;
        case SDL_SCANCODE_KP_PLUS: return 78;
        case SDL_SCANCODE_KP_1: case SDL_SCANCODE_END: return 79;
        case SDL_SCANCODE_KP_2: case SDL_SCANCODE_DOWN: return 80;
        case SDL_SCANCODE_KP_3: case SDL_SCANCODE_PAGEDOWN: return 81;
        case SDL_SCANCODE_KP_0: case SDL_SCANCODE_INSERT: return 82;
        case SDL_SCANCODE_KP_PERIOD: case SDL_SCANCODE_DELETE: return 83;
        case SDL_SCANCODE_F11: return 87;
        case SDL_SCANCODE_F12: return 88;
        case SDL_SCANCODE_LGUI: return 91;
        case SDL_SCANCODE_RGUI: return 92;
        case SDL_SCANCODE_APPLICATION: return 93;
        default: return 0;
    }
}

// Xlib's answer to a lost display (the X server gone, a closed remote session) is to print a line
// and exit(); exit's handlers would then close the window through SDL, which waits on the dead
// connection for ever, the music playing on. The program instead says so, lets what must be made
// whole be made whole, and ends at once with a failure status.
int displayLost(void* display) {
    const int cause = errno;
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    using DisplayString = char* (*)(void*);
    auto name = library ? reinterpret_cast<DisplayString>(dlsym(library, "XDisplayString")) : nullptr;
    // errno names the cause only when the connection's own read or write failed; otherwise it is
    // whatever an earlier call left there.
    const bool ioCause = cause == EPIPE || cause == ECONNRESET || cause == EIO || cause == ETIMEDOUT;
    tell("the display %s was lost: the connection to the X server broke (%s); the show ends",
         name && display ? name(display) : "(unknown)", ioCause ? std::strerror(cause) : "the server ended or closed it");
    abandonProcess(-2);
}

// SDL loads Xlib itself, at run time (so that the program also starts where there is none): the
// handler goes into that same copy.
void watchForDisplayLoss() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!library) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(library, "XSetIOErrorHandler"))) set(displayLost);
}

bool videoReady(std::string& error) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (!appName.empty()) {
        // X11 reads the WM class once, when the video layer starts; a user's own choice wins.
        SDL_SetHint(SDL_HINT_APP_NAME, appName.c_str());
        setenv("SDL_VIDEO_X11_WMCLASS", appName.c_str(), 0);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    watchForDisplayLoss();
    // A process that ends through exit() (Escape) or returns from main without closing the window
    // would otherwise leave a full-screen display in the show's mode: X keeps it after we are gone.
    // The video layer itself stays up: quitting it unloads libraries SDL opened (libdbus), whose
    // memory kept to the end would then show as leaks of unknown origin to a leak checker.
    static const bool registered = std::atexit([] { closeWindow(); }) == 0;
    (void)registered;
    return true;
}

}  // namespace

bool hasDisplay() {
    std::string error;
    if (!videoReady(error)) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

void setAppName(const std::string& name) { appName = name; }

bool openWindow(int width, int height, bool fullscreen, const std::string& title, const GlRequests& requests,
                std::string& error) {
    if (!videoReady(error)) return false;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    if (width <= 0 || height <= 0) {
        error = "invalid window size " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
    // X11 picks the visual, samples included, when the window is made: a driver without enough
    // samples fails there (or at the context), so each smaller count gets a window of its own.
    for (int samples = std::max(requests.samples, 0);; samples = samples > 2 ? samples / 2 : 0) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
        window = SDL_CreateWindow(title.c_str(), 0, 0, width, height, flags);
        if (window) {
            context = SDL_GL_CreateContext(window);
            if (context && SDL_GL_MakeCurrent(window, context) == 0) break;
        }
        error = SDL_GetError();
        if (samples == 0) return false;
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        context = nullptr;
        window = nullptr;
    }
    if (requests.samples > 0) {
        int buffers = 0, got = 0;
        SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
        SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &got);
        if (buffers == 0) got = 0;
        if (got <= 0)
            std::fprintf(stderr, "rulo_p: msaa=%d: the driver offers no multisampled buffer; drawing without\n",
                         requests.samples);
        else if (got < requests.samples)
            std::fprintf(stderr, "rulo_p: msaa=%d: the driver offers fewer samples; using %d per pixel\n",
                         requests.samples, got);
    }
    if (requests.swapInterval >= 0 && SDL_GL_SetSwapInterval(requests.swapInterval) != 0)
        std::fprintf(stderr, "rulo_p: vsync=%s: the driver does not let the show %s the vertical blank (%s)\n",
                     requests.swapInterval ? "true" : "false", requests.swapInterval ? "wait for" : "skip waiting for",
                     SDL_GetError());
    if (fullscreen) SDL_ShowCursor(SDL_DISABLE);
    SDL_RaiseWindow(window);
    return true;
}

bool closeWindow() {
    bool released = true;
    if (context) {
        if (SDL_GL_MakeCurrent(window, nullptr) != 0) released = false;
        SDL_GL_DeleteContext(context);
    }
    if (window) {
        if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) SDL_ShowCursor(SDL_ENABLE);
        SDL_DestroyWindow(window);
    }
    context = nullptr;
    window = nullptr;
    return released;
}

void swapWindow() {
    if (window) SDL_GL_SwapWindow(window);
}

void finishDrawing() {
    if (window) glFinish();
}

void drawableSize(int& width, int& height) {
    width = height = 0;
    if (window) SDL_GL_GetDrawableSize(window, &width, &height);
}

void pumpEvents(const EventHandlers& handlers) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (handlers.key) {
                    int scan = toSet1(event.key.keysym.scancode);
                    if (scan != 0) handlers.key(scan, event.type == SDL_KEYDOWN, event.key.repeat != 0);
                }
                break;
            case SDL_QUIT:
                if (handlers.closeRequested) handlers.closeRequested();
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE && handlers.closeRequested) handlers.closeRequested();
                if ((event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                     event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_SHOWN) &&
                    handlers.activated)
                    handlers.activated();
                break;
            default:
                break;
        }
    }
}

MessageBoxAnswer messageBox(const std::string& text, const std::string& caption, unsigned flags) {
    bool yesNo = (flags & 0xF) == MbYesNo;
    std::string error;
    if (hasDisplay()) {
        SDL_MessageBoxButtonData yesNoButtons[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IdYes, "Yes"},
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IdNo, "No"},
        };
        SDL_MessageBoxButtonData okButton[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IdOk, "OK"},
        };
        Uint32 kind = (flags & MbIconError) ? SDL_MESSAGEBOX_ERROR
                      : (flags & 0xF0) == MbIconInformation ? SDL_MESSAGEBOX_INFORMATION
                                                             : 0;
        SDL_MessageBoxData data{};
        data.flags = kind;
        data.window = nullptr;
        data.title = caption.c_str();
        data.message = text.c_str();
        data.numbuttons = yesNo ? 2 : 1;
        data.buttons = yesNo ? yesNoButtons : okButton;
        int pressed = -1;
        if (SDL_ShowMessageBox(&data, &pressed) == 0 && pressed >= 0) return static_cast<MessageBoxAnswer>(pressed);
    }
    // No display (or the box failed): say it on stderr and take the safe answer.
    std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
    return yesNo ? IdNo : IdOk;
}

void sleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void yieldThread() { std::this_thread::yield(); }

double monotonicMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace platform
