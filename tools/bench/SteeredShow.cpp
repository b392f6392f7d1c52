/*
 * Assembles a show that can be steered: time wraps the tick source in place before startWindow
 * installs clock over it, and the parts draw through the gate, not straight to the renderer.
 */
#include "SteeredShow.h"

#include <algorithm>

#include "display/WindowDisplay.h"
#include "render/GatedRenderer.h"
#include "render/ShowRenderer.h"

namespace driver {

SteeredShow::SteeredShow(const Run& run) : time(platform::tickSource()), clock(time) {
    window = startWindow(run, clock);
    renderer = makeShowRenderer(run.width, run.height);
    gate = new GatedRenderer(*renderer);
    startParts(*window, gate, parts);
}

double quantile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    // Of 10 values, a share of 0.5 picks index 5, and 1 gives 10, capped to 9. The list must hold
    // at least one value.
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<double>(values.size())));
    return values[index];
}

}  // namespace driver
