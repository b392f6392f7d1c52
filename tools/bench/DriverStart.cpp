/*
 * Sets up a show for a measuring driver, from its command line to running parts, and turns a
 * failed run into an exit status. The driver's own renderer comes between startWindow, which
 * leaves the window closed, and startParts, which opens it and only then readies the tessellator
 * and the parts. Tick source, sound output, archive opener, clock and part manager are
 * process-wide, so one show runs per process.
 */
#include "DriverStart.h"

#include <cstdio>
#include <string>

#include "display/Keyboard.h"
#include "display/WindowDisplay.h"
#include "parts/PartManager.h"
#include "platform/Exception.h"
#include "platform/SoundStream.h"
#include "platform/TickSource.h"
#include "render/Tessellator.h"
#include "resources/Archive.h"
#include "resources/FileSystem.h"
#include "show/ShowParts.h"
#include "time/Clock.h"

namespace driver {

Settings commandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) line += std::string(i > 1 ? " " : "") + argv[i];
    return Settings(line.c_str());
}

bool readRun(const Settings& settings, const char* driverName, Run& run) {
    // A word that is absent leaves its field as the caller set it, so the defaults in Run stand.
    if (settings.has("xres")) run.width = settings.getInt("xres");
    if (settings.has("yres")) run.height = settings.getInt("yres");
    if (settings.has("fps")) run.fps = settings.getInt("fps");
    if (settings.has("until")) run.untilPart = settings.getInt("until");
    // The check comes after the fields are written: on false, run already holds the rejected
    // values.
    if (run.width > 0 && run.height > 0 && run.fps >= 1 && run.fps <= 1000 && run.untilPart >= 1 && run.untilPart <= 5)
        return true;
    std::fprintf(stderr, "%s: bad xres, yres, fps or until\n", driverName);
    return false;
}

WindowDisplay* startWindow(const Run& run, platform::TickSource& steppedClock) {
    platform::setTickSource(&steppedClock);
    // Nothing is heard: the streams play into an output that is never pulled.
    platform::SoundStream::initOutputWithoutDevice(platform::SoundStream::Rate);
    auto* archive = new Archive("data.rulo");
    FileSystem::instance().addOpener(archive);
    return new WindowDisplay(run.width, run.height);
}

void startParts(WindowDisplay& window, Renderer* renderer, std::vector<Part*>& parts) {
    installKeyboard();
    Clock::instance().setScale(71.0f);
    window.setFullscreen(false);
    window.open();
    tessInit();
    startShowParts(renderer, parts);
}

uint32_t currentSegment() {
    const uint32_t part = PartManager::instance().current();
    // Only part 4 is split, by the show's clock: at 7289 ms the answer is 4, from 7290 ms on it is
    // 5.
    return part == 4 && Clock::instance().elapsedMs() >= 7290 ? 5 : part;
}

int failed(const char* driverName) {
    try {
        // Throws the exception in hand again so that the handlers below can sort it by type.
        // Outside a catch this would end the process through std::terminate.
        throw;
    } catch (const prcore::Exception& e) {
        std::fprintf(stderr, "%s: %s\n", driverName, e.message().c_str());
    } catch (prcore::Exception* e) {
        std::fprintf(stderr, "%s: %s\n", driverName, e ? e->message().c_str() : "failure");
    } catch (...) {
        std::fprintf(stderr, "%s: the show failed (see above)\n", driverName);
    }
    return 1;
}

}  // namespace driver
