// What the two desktop ports (SDL on Linux, Win32 on Windows) do alike: the frames in a plain loop,
// boxes that wait for the user, and the end of the run through the C runtime. A page does all of
// this its own way (web/WebPlatform.cpp) and does not build this file.
#include <cstdio>
#include <cstdlib>

#include "platform/Diagnostic.h"
#include "platform/Platform.h"

namespace platform {

bool messageBoxesWait() { return true; }

// The reason went to stderr, which a desktop user seldom sees: the box says it too.
std::string unexplainedFailure(const std::string& text) {
    const std::string reason = lastTold();
    return reason.empty() ? text : text + "\n\n" + reason;
}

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

namespace {
constexpr int MaxAbandonWork = 4;
void (*abandonWork[MaxAbandonWork])() = {};
int abandonCount = 0;
}  // namespace

void atAbandon(void (*work)()) {
    if (abandonCount < MaxAbandonWork) abandonWork[abandonCount++] = work;
}

void abandonProcess(int status) {
    while (abandonCount > 0) abandonWork[--abandonCount]();
    std::fflush(nullptr);
    std::_Exit(status);
}

bool threadsAvailable() { return true; }

}  // namespace platform
