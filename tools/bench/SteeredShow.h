// The show as rulo_p builds it to be steered, for the steering drivers (rulo_seeks, rulo_steersync):
// its clock on real time that a pause stops and a seek moves on, the window, the parts on a gate.
#pragma once
#include <vector>

#include "DriverStart.h"
#include "app/Transport.h"
#include "platform/TickSource.h"

class BatchRenderer;
class GatedRenderer;
class Part;
class WindowDisplay;

namespace driver {

struct SteeredShow {
    // Starts the show as startWindow and startParts do, on this show's clock. Throws as they do.
    explicit SteeredShow(const Run& run);
    PausableTickSource time;
    platform::SlewedTickSource clock;
    WindowDisplay* window = nullptr;
    BatchRenderer* renderer = nullptr;
    GatedRenderer* gate = nullptr;  // the renderer that holds the parts' drawing back while a seek runs unseen
    std::vector<Part*> parts;
};

// The value below which `share` of the values lie (the median at 0.5, the largest at 1).
double quantile(std::vector<double> values, double share);

}  // namespace driver
