// The page's video bar steers the show and draws where it is: the page's requests (exported functions
// it calls from its own events) wait here for the next frame, and each frame's state goes to the page
// as numbers on the module (web/lib/rulo_platform.js), which the page reads in its own time.
#include <emscripten.h>

#include <cmath>
#include <cstdint>

#include "platform/HostTransport.h"

extern "C" {
// web/lib/rulo_platform.js
void rulo_transport_report(double positionMs, int paused, int seeking);
}

namespace platform {

namespace {

const HostSteering* steering = nullptr;

struct Request {
    enum Kind : uint8_t { Seek, Pause, Resume, Toggle } kind;
    int64_t ms;
};
// More than a page asks between two frames; past it the last request is replaced: seeks go to the
// last place asked for, and a click's pause is never queued many times over.
constexpr int MaxRequests = 16;
Request requests[MaxRequests];
int requestCount = 0;

void ask(Request request) {
    if (!steering) return;
    if (requestCount == MaxRequests) --requestCount;
    requests[requestCount++] = request;
}

}  // namespace

void setHostSteering(const HostSteering* given) {
    steering = given;
    requestCount = 0;
}

void takeHostRequests() {
    // Taken off first: a request that throws is not run again by the next frame.
    const int count = requestCount;
    requestCount = 0;
    for (int i = 0; i < count && steering; ++i) {
        const Request& request = requests[i];
        switch (request.kind) {
            case Request::Seek: steering->seek(request.ms); break;
            case Request::Pause: steering->pause(); break;
            case Request::Resume: steering->resume(); break;
            case Request::Toggle: steering->togglePause(); break;
        }
    }
}

void reportTransport(const HostTransportState& state) {
    rulo_transport_report(static_cast<double>(state.positionMs), state.paused ? 1 : 0, state.seeking ? 1 : 0);
}

// The page's video bar shows where the show is and that it is paused, over the canvas.
bool hostShowsTransport() { return true; }

}  // namespace platform

// What the page calls (Module._rulo_host_seek and the rest); each is run at the show's next frame.
extern "C" {

EMSCRIPTEN_KEEPALIVE void rulo_host_seek(double ms) {
    // Not a number is no place; the transport clamps the rest to the show.
    if (std::isnan(ms)) return;
    const double clamped = std::fmax(-1e15, std::fmin(1e15, ms));
    platform::ask({platform::Request::Seek, static_cast<int64_t>(clamped)});
}
EMSCRIPTEN_KEEPALIVE void rulo_host_pause() { platform::ask({platform::Request::Pause, 0}); }
EMSCRIPTEN_KEEPALIVE void rulo_host_resume() { platform::ask({platform::Request::Resume, 0}); }
EMSCRIPTEN_KEEPALIVE void rulo_host_toggle() { platform::ask({platform::Request::Toggle, 0}); }

}
