// The Display of the show: one window titled after the group "Ostra" with its OpenGL context, over
// the platform layer. Failures to open throw the plain integer 0 after naming the cause on stderr.
#pragma once
#include <string>

#include "display/Display.h"
#include "platform/Platform.h"

// How the picture is put on the screen; the defaults are the show's own.
struct PictureOptions {
    bool keepAspect = false;  // the 4:3 picture centred with black bars, not stretched
    platform::GlRequests gl;  // multisampling and swap interval
};

// The window layer below the display: one window, so one set of module state.
namespace glwindow {

// The title: the group name written 48 times, one blank between the words.
std::string windowTitle();
// Throws the plain integer 0 on failure. Resets the close request; sets the viewport to the
// picture's place in the drawable.
void openWindow(int width, int height, bool fullscreen, const PictureOptions& options = {});
// Pumps every pending event (keys go to the keyboard hook), then swaps and paces once the window
// has been activated at least once.
void presentWindow();
void closeWindow();
bool windowCloseRequested();
// False until the first activation of the window since program start; never reset.
bool presentEnabled();

}  // namespace glwindow

class WindowDisplay : public Display {
public:
    WindowDisplay(int width, int height) : width_(width), height_(height) {}

    void open() override;
    void close() override;
    bool closeRequested() override;
    void present() override;
    bool isFullscreen() override { return fullscreen_; }
    void setFullscreen(bool fullscreen) override;

    // Takes effect at the next open().
    void setPictureOptions(const PictureOptions& options) { options_ = options; }

    bool isOpen() const { return isOpen_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // A driver that shows nothing (no display) counts as a failure to open unless this is set:
    // a normal run must not play unseen; capture runs may.
    static void allowInvisible(bool allow);

private:
    bool fullscreen_ = false;
    bool isOpen_ = false;
    int width_;
    int height_;
    PictureOptions options_;
};
