// The show's transport as a host around it sees it (a web page's video bar): what the host may steer,
// and where the show is, told once a frame. A desktop has no such host: there both do nothing.
#pragma once
#include <cstdint>

namespace platform {

// What the host may ask of the show. The port keeps each request for the next frame (see
// takeHostRequests): a failure there ends the run as any failure in a frame does.
struct HostSteering {
    void (*seek)(int64_t ms);
    void (*pause)();
    void (*resume)();
    void (*togglePause)();
};
// From when the show can be steered (the transport exists); null when it no longer can. `steering`
// must outlive its use.
void setHostSteering(const HostSteering* steering);
// Once a frame, inside it, where the show's own input is handled: runs what the host asked since the
// last frame, in the order it asked, through the steering given (dropped while there is none).
void takeHostRequests();

struct HostTransportState {
    // The show time in ms of the frame shown last, or the target of a seek under way or asked for.
    int64_t positionMs;
    bool paused;
    bool seeking;
};
// Once a frame of a steerable show. Allocates nothing.
void reportTransport(const HostTransportState& state);

// Whether the host shows the transport itself (a page's video bar): the show then draws no timeline or
// pause sign of its own over the picture.
bool hostShowsTransport();

}  // namespace platform
