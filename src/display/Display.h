// The one window of the program and its OpenGL context: open, present (pump messages, swap,
// pace), close. The window display implements it over the platform layer.
#pragma once

class Display {
public:
    virtual ~Display() = default;
    // Throws the plain integer 0 when the window or context cannot be made.
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool closeRequested() = 0;
    virtual void present() = 0;
    virtual bool isFullscreen() = 0;
    // Stores the choice; an open display is closed and opened again when it changes.
    virtual void setFullscreen(bool fullscreen) = 0;
};
