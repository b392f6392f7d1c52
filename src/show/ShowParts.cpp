#include "show/ShowParts.h"

#include "parts/PartManager.h"
#include "show/BoxesPart.h"
#include "show/CloudsPart.h"
#include "show/FinalePart.h"
#include "show/LeadInPart.h"
#include "show/TilesPart.h"

void startShowParts(Renderer* renderer, std::vector<Part*>& parts) {
    // Each part lives to the end of the process: the manager keeps plain pointers.
    parts = {new LeadInPart(renderer), new CloudsPart(renderer), new BoxesPart(renderer), new TilesPart(renderer),
             new FinalePart(renderer)};
    PartManager& manager = PartManager::instance();
    manager.setRenderer(renderer);
    manager.setFirst(parts.front());
    for (size_t i = 1; i < parts.size(); ++i) manager.add(parts[i]);
    manager.initialiseAll();
    manager.switchTo(0);
}
