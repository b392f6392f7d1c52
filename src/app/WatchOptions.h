// The viewer's choices of how to watch: where to begin, the picture's shape, edge smoothing, vsync,
// tight sprites, the steering keys. Absent keys keep the defaults; a bad value raises prcore::Exception.
#pragma once
#include <cstdint>

class Settings;

struct WatchOptions {
    int64_t startMs = -1;     // start=MS: show time to begin at; -1 plays from the beginning
    bool keepAspect = false;  // aspect=keep: 4:3 picture with black bars; aspect=stretch fills the window
    int samples = 0;          // msaa=N: samples per pixel asked for (0, 2, 4 or 8); 0 is no multisampling
    int swapInterval = -1;    // vsync=true|false: 1 or 0; -1 leaves the driver's choice
    bool tightSprites = true; // tight=off: sprites drawn as their whole squares, for comparison
    bool controls = true;     // controls=false: no key but Escape steers the show (no pause, no seeks)
};

// The show time (since the first frame) at which the schedule runs out when no frame overruns.
int64_t showLengthMs();

// Reads start, aspect, msaa, vsync, tight and controls. Each error message names the key and the values it takes.
WatchOptions readWatchOptions(const Settings& settings);
