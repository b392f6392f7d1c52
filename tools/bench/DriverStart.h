// The show's start-up as rulo_p does it, step for step, for the measuring drivers (rulo_bench,
// rulo_pixels): each driver puts its own renderer between startWindow and startParts.
#pragma once
#include <cstdint>
#include <vector>

#include "app/Settings.h"
#include "display/Display.h"

class Part;
class Renderer;
class WindowDisplay;
namespace platform {
class TickSource;
}

namespace driver {

// The words after the program, read as rulo_p reads its command line.
Settings commandLine(int argc, char** argv);

// What both drivers take: the window's size, the show's frames a second and the part to stop
// before (until=N ends before part N + 1 begins; 5 runs to the end).
struct Run {
    int width = 1024;
    int height = 768;
    int fps = 60;
    int untilPart = 5;
};
// Reads xres, yres, fps and until; false, after saying why on stderr under the driver's name, when
// one is out of range.
bool readRun(const Settings& settings, const char* driverName, Run& run);

// The driver's stepped clock (which must last the whole run), a sound output with no device,
// data.rulo and the window, not yet open. Throws as the program's start-up does.
WindowDisplay* startWindow(const Run& run, platform::TickSource& steppedClock);
// The keyboard, the clock's scale, the window opened (windowed), the tessellator and the five parts
// started on the renderer.
void startParts(WindowDisplay& window, Renderer* renderer, std::vector<Part*>& parts);

// A display that presents through another, for a driver to watch its frames (it overrides present).
class ForwardingDisplay : public Display {
public:
    explicit ForwardingDisplay(Display& inner) : inner_(inner) {}
    void open() override { inner_.open(); }
    void close() override { inner_.close(); }
    bool closeRequested() override { return inner_.closeRequested(); }
    bool isFullscreen() override { return inner_.isFullscreen(); }
    void setFullscreen(bool fullscreen) override { inner_.setFullscreen(fullscreen); }
    void present() override { inner_.present(); }

protected:
    Display& inner_;
};

// The segment the current frame belongs to: the parts 0 to 4, with the finale in two, its
// 6000-ant stretch (4) and then its plain white and black screens (5).
uint32_t currentSegment();

// Inside a catch (...): says what failed on stderr under the driver's name; the exit status (1).
int failed(const char* driverName);

}  // namespace driver
