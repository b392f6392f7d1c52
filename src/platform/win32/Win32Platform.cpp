// The window, event and message-box layer over Win32 and WGL: a window class and window of the
// show's own, a pixel format and OpenGL context, a display-mode switch for full screen, keys through
// a keyboard hook on the main thread, and MessageBoxA.
#include <windows.h>

#include <GL/gl.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/Diagnostic.h"
#include "platform/Platform.h"
#include "platform/win32/Win32Error.h"

namespace platform {

namespace {

// WGL_ARB_pixel_format, WGL_ARB_multisample and WGL_EXT_swap_control: what a multisampled buffer
// and the swap interval need beyond opengl32's own entry points.
constexpr int WglDrawToWindow = 0x2001, WglAcceleration = 0x2003, WglSupportOpenGl = 0x2010;
constexpr int WglDoubleBuffer = 0x2011, WglPixelType = 0x2013, WglColorBits = 0x2014;
constexpr int WglAlphaBits = 0x201B, WglDepthBits = 0x2022, WglFullAcceleration = 0x2027;
constexpr int WglTypeRgba = 0x202B, WglSampleBuffers = 0x2041, WglSamples = 0x2042;
using ChoosePixelFormatArb = BOOL(WINAPI*)(HDC, const int*, const FLOAT*, UINT, int*, UINT*);
using SwapIntervalExt = BOOL(WINAPI*)(int);

std::string className = "Ostra";
HINSTANCE instance = nullptr;
HWND window = nullptr;
HDC deviceContext = nullptr;
HGLRC renderingContext = nullptr;
bool classRegistered = false;
bool modeChanged = false;
bool cursorHidden = false;
HHOOK keyboardHook = nullptr;
// The handlers of the pump under way: the window procedure and the hook run inside it.
const EventHandlers* pumping = nullptr;
// Windows sends some messages straight to the window procedure, outside any pump: ShowWindow and
// SetForegroundWindow deliver WM_ACTIVATEAPP while the window opens. They are kept here and handed
// over by the next pump, or the show would never learn that its window was activated (and never
// swap a frame onto the screen).
bool activatedUnseen = false;
bool closeUnseen = false;
// Ctrl+C or Ctrl+Break in the console the show was started from: a close like the window's.
volatile LONG consoleClose = 0;

void restoreDisplayMode() {
    if (modeChanged) ChangeDisplaySettingsA(nullptr, 0);
    modeChanged = false;
    if (cursorHidden) ShowCursor(TRUE);
    cursorHidden = false;
}

// A crash must not leave the desktop in the show's mode either.
LONG WINAPI restoreOnCrash(EXCEPTION_POINTERS*) {
    if (modeChanged) ChangeDisplaySettingsA(nullptr, 0);
    return EXCEPTION_CONTINUE_SEARCH;
}

BOOL WINAPI consoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    InterlockedExchange(&consoleClose, 1);
    return TRUE;
}

// Set up once, at the first window: Sleep(1) sleeps about 1 ms only with the timer at its finest
// (15.6 ms otherwise, which would cap the show near 60 frames a second and make them uneven); the
// mode goes back at exit and after a crash; Ctrl+C in a console closes the show normally.
void prepareProcess() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    instance = GetModuleHandleA(nullptr);
    timeBeginPeriod(1);
    std::atexit([] {
        closeWindow();
        timeEndPeriod(1);
    });
    SetUnhandledExceptionFilter(restoreOnCrash);
    SetConsoleCtrlHandler(consoleControl, TRUE);
}

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            // The window stays until the show closes it: the frame under way and the shutdown
            // still draw into a window that exists.
            if (pumping && pumping->closeRequested)
                pumping->closeRequested();
            else
                closeUnseen = true;
            return 0;
        case WM_ACTIVATEAPP:
            if (pumping && pumping->activated)
                pumping->activated();
            else
                activatedUnseen = true;
            break;
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Keys reach the show here, not through the window procedure: the scan code (bits 16 to 22),
// released or pressed (bit 31) and whether the key was down already (bit 30: auto-repeat).
LRESULT CALLBACK keyboardProcedure(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && pumping && pumping->key) {
        const auto bits = static_cast<DWORD>(lParam);
        const int scan = static_cast<int>((bits >> 16) & 0x7F);
        const bool down = (bits & 0x80000000u) == 0;
        pumping->key(scan, down, down && (bits & 0x40000000u) != 0);
    }
    return CallNextHookEx(keyboardHook, code, wParam, lParam);
}

bool fail(std::string& error, const std::string& what) {
    error = what + ": " + windowsErrorText(GetLastError());
    return false;
}

bool registerClass(std::string& error) {
    if (classRegistered) return true;
    WNDCLASSA windowClass{};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    // The program's own icon, from its resources; the system's default where it has none.
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
    if (!windowClass.hIcon) windowClass.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = className.c_str();
    if (!RegisterClassA(&windowClass)) return fail(error, "cannot register the window class '" + className + "'");
    classRegistered = true;
    return true;
}

// The basic pixel format: 32 colour bits with 8 of alpha, 32 depth bits, double buffered.
PIXELFORMATDESCRIPTOR basicFormat() {
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof(format);
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cAlphaBits = 8;
    format.cDepthBits = 32;
    format.iLayerType = PFD_MAIN_PLANE;
    return format;
}

// A multisampled format asks the driver through WGL_ARB_pixel_format, which only a current context
// can reach: a hidden window with a basic context of its own is made for the question. The samples
// are halved until the driver offers a format; 0 when it offers none or lacks the extension.
int multisampledFormat(int samples, int& got) {
    got = 0;
    HWND probe = CreateWindowExA(0, className.c_str(), "", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, instance, nullptr);
    if (!probe) return 0;
    HDC dc = GetDC(probe);
    PIXELFORMATDESCRIPTOR format = basicFormat();
    int chosen = 0;
    const int basic = ChoosePixelFormat(dc, &format);
    HGLRC context = nullptr;
    if (basic && SetPixelFormat(dc, basic, &format) && (context = wglCreateContext(dc)) && wglMakeCurrent(dc, context)) {
        auto choose = reinterpret_cast<ChoosePixelFormatArb>(
            reinterpret_cast<void*>(wglGetProcAddress("wglChoosePixelFormatARB")));
        for (int n = samples; choose && n > 0 && !chosen; n = n > 2 ? n / 2 : 0) {
            const int attributes[] = {WglDrawToWindow, 1, WglSupportOpenGl, 1, WglDoubleBuffer, 1,
                                      WglPixelType, WglTypeRgba, WglColorBits, 32, WglAlphaBits, 8,
                                      WglDepthBits, 24, WglAcceleration, WglFullAcceleration,
                                      WglSampleBuffers, 1, WglSamples, n, 0};
            int found = 0;
            UINT count = 0;
            if (choose(dc, attributes, nullptr, 1, &found, &count) && count > 0) {
                chosen = found;
                got = n;
            }
        }
    }
    wglMakeCurrent(nullptr, nullptr);
    if (context) wglDeleteContext(context);
    ReleaseDC(probe, dc);
    DestroyWindow(probe);
    return chosen;
}

// Windows puts the frame inside the size a window is made with; the show's picture is the size
// asked for, as on every other platform, so the window grows by its frame.
void fitClientArea(int width, int height) {
    RECT client{};
    RECT outer{};
    GetClientRect(window, &client);
    GetWindowRect(window, &outer);
    const int extraWidth = (outer.right - outer.left) - (client.right - client.left);
    const int extraHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
    if (client.right - client.left != width || client.bottom - client.top != height)
        SetWindowPos(window, nullptr, 0, 0, width + extraWidth, height + extraHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

bool hasDisplay() { return GetSystemMetrics(SM_CXSCREEN) > 0; }

void setAppName(const std::string& name) {
    if (!classRegistered && !name.empty()) className = name;
}

bool openWindow(int width, int height, bool fullscreen, const std::string& title, const GlRequests& requests,
                std::string& error) {
    prepareProcess();
    closeUnseen = false;
    if (width <= 0 || height <= 0) {
        error = "invalid window size " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    if (!registerClass(error)) return false;
    // The keys of the whole thread, from now until the process ends.
    if (!keyboardHook) keyboardHook = SetWindowsHookExA(WH_KEYBOARD, keyboardProcedure, nullptr, GetCurrentThreadId());
    if (!keyboardHook) return fail(error, "cannot install the keyboard hook");

    DWORD style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    DWORD extendedStyle = WS_EX_APPWINDOW;
    if (fullscreen) {
        DEVMODEA mode{};
        mode.dmSize = sizeof(mode);
        mode.dmPelsWidth = static_cast<DWORD>(width);
        mode.dmPelsHeight = static_cast<DWORD>(height);
        mode.dmBitsPerPel = 32;
        mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
        const LONG result = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
        if (result != DISP_CHANGE_SUCCESSFUL) {
            error = "the display does not offer " + std::to_string(width) + " x " + std::to_string(height) +
                    " at 32 bits per pixel (ChangeDisplaySettings answered " + std::to_string(result) + ")";
            return false;
        }
        modeChanged = true;
        ShowCursor(FALSE);
        cursorHidden = true;
        style |= WS_POPUP;
    } else {
        style |= WS_SYSMENU;
        extendedStyle |= WS_EX_WINDOWEDGE;
    }
    window = CreateWindowExA(extendedStyle, className.c_str(), title.c_str(), style, 0, 0, width, height, nullptr,
                             nullptr, instance, nullptr);
    if (!window) return fail(error, "cannot create the window");
    if (!fullscreen) fitClientArea(width, height);
    deviceContext = GetDC(window);
    if (!deviceContext) return fail(error, "cannot get the window's device context");

    PIXELFORMATDESCRIPTOR format = basicFormat();
    int got = 0;
    int chosen = requests.samples > 0 ? multisampledFormat(requests.samples, got) : 0;
    if (requests.samples > 0 && got <= 0)
        std::fprintf(stderr, "rulo_p: msaa=%d: the driver offers no multisampled buffer; drawing without\n",
                     requests.samples);
    else if (requests.samples > 0 && got < requests.samples)
        std::fprintf(stderr, "rulo_p: msaa=%d: the driver offers fewer samples; using %d per pixel\n",
                     requests.samples, got);
    if (!chosen) chosen = ChoosePixelFormat(deviceContext, &format);
    if (!chosen) return fail(error, "no pixel format with 32-bit colour, alpha and depth");
    DescribePixelFormat(deviceContext, chosen, sizeof(format), &format);
    if (!SetPixelFormat(deviceContext, chosen, &format)) return fail(error, "cannot set the pixel format");
    renderingContext = wglCreateContext(deviceContext);
    if (!renderingContext) return fail(error, "cannot create an OpenGL context");
    if (!wglMakeCurrent(deviceContext, renderingContext)) return fail(error, "cannot make the OpenGL context current");

    if (requests.swapInterval >= 0) {
        auto swapInterval =
            reinterpret_cast<SwapIntervalExt>(reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT")));
        if (!swapInterval || !swapInterval(requests.swapInterval))
            std::fprintf(stderr, "rulo_p: vsync=%s: the driver does not let the show %s the vertical blank\n",
                         requests.swapInterval ? "true" : "false",
                         requests.swapInterval ? "wait for" : "skip waiting for");
    }
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(window);
    return true;
}

bool closeWindow() {
    restoreDisplayMode();
    bool released = true;
    if (renderingContext) {
        if (!wglMakeCurrent(nullptr, nullptr)) released = false;
        wglDeleteContext(renderingContext);
    }
    if (deviceContext) ReleaseDC(window, deviceContext);
    if (window) DestroyWindow(window);
    renderingContext = nullptr;
    deviceContext = nullptr;
    window = nullptr;
    return released;
}

void swapWindow() {
    if (!deviceContext) return;
    // A window whose picture can no longer be shown (its device context or the driver's context
    // gone: a driver reset, a closed remote session) fails every swap from then on. A few in a row
    // may be the desktop changing mode; a second of them ends the show, saying why.
    static int failedInARow = 0;
    if (SwapBuffers(deviceContext)) {
        failedInARow = 0;
        return;
    }
    const DWORD error = GetLastError();
    if (++failedInARow < 60) return;
    tell("the window's picture can no longer be shown (SwapBuffers failed: %s); the show ends",
         windowsErrorText(error).c_str());
    restoreDisplayMode();
    abandonProcess(-2);
}

void finishDrawing() {
    if (renderingContext) glFinish();
}

void drawableSize(int& width, int& height) {
    width = height = 0;
    RECT client{};
    if (window && GetClientRect(window, &client)) {
        width = client.right - client.left;
        height = client.bottom - client.top;
    }
}

void pumpEvents(const EventHandlers& handlers) {
    if (std::exchange(activatedUnseen, false) && handlers.activated) handlers.activated();
    if (std::exchange(closeUnseen, false) && handlers.closeRequested) handlers.closeRequested();
    pumping = &handlers;
    MSG message;
    while (window && PeekMessageA(&message, window, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    pumping = nullptr;
    if (InterlockedExchange(&consoleClose, 0) && handlers.closeRequested) handlers.closeRequested();
}

MessageBoxAnswer messageBox(const std::string& text, const std::string& caption, unsigned flags) {
    const int answer = MessageBoxA(nullptr, text.c_str(), caption.c_str(), flags);
    if (answer != 0) return static_cast<MessageBoxAnswer>(answer);
    // No desktop to show it on: say it on stderr and take the safe answer.
    std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
    return (flags & 0xF) == MbYesNo ? IdNo : IdOk;
}

void sleepMs(uint32_t ms) { Sleep(ms); }

void yieldThread() { Sleep(0); }

double monotonicMs() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / frequency;
}

}  // namespace platform
