// What the two desktop ports (SDL on Linux, Win32 on Windows) do alike: the frames in a plain loop,
// boxes that wait for the user, and the end of the run through the C runtime. A page does all of
// this its own way (web/WebPlatform.cpp) and does not build this file.
#include <cstdio>
#include <cstdlib>

#include "platform/Platform.h"

namespace platform {

bool messageBoxesWait() { return true; }

std::string unexplainedFailure(const std::string& text) { return text; }

void runFrames(std::function<bool()> frame, std::function<void()> done) {
    while (frame()) {
    }
    done();
}

void runEnded(int) {}

void atExit(void (*work)()) { std::atexit(work); }

void endProcess(int status) {
    std::fflush(nullptr);
    std::exit(status);
}

bool threadsAvailable() { return true; }

}  // namespace platform
