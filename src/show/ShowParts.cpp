/*
 * Drives start-up as a small state machine: the state is the `parts` list and each part's own
 * flags, so a call does one step and returns.
 */
#include "show/ShowParts.h"

#include "parts/PartManager.h"
#include "show/BoxesPart.h"
#include "show/CloudsPart.h"
#include "show/FinalePart.h"
#include "show/LeadInPart.h"
#include "show/TilesPart.h"

void startShowParts(Renderer* renderer, std::vector<Part*>& parts) {
    parts.clear();
    while (!buildShowParts(renderer, parts)) {
    }
}

bool buildShowParts(Renderer* renderer, std::vector<Part*>& parts) {
    PartManager& manager = PartManager::instance();
    if (parts.empty()) {
        // Each part lives to the end of the process: the manager keeps plain pointers.
        parts = {new LeadInPart(renderer), new CloudsPart(renderer), new BoxesPart(renderer),
                 new TilesPart(renderer), new FinalePart(renderer)};
        manager.setRenderer(renderer);
        manager.setFirst(parts.front());
        for (size_t i = 1; i < parts.size(); ++i) manager.add(parts[i]);
        return false;
    }
    // The first part not yet initialised gets one step, so a part needing several steps keeps its
    // turn until it reports itself initialised.
    for (Part* part : parts) {
        if (part->initialised()) continue;
        part->initialiseSome();
        return false;
    }
    if (!parts.front()->activated()) manager.switchTo(0);
    return true;
}
