#include "show/ShowParts.h"

#include "show/BoxesPart.h"
#include "show/CloudsPart.h"
#include "show/FinalePart.h"
#include "show/LeadInPart.h"
#include "show/TilesPart.h"

std::vector<Part*> createShowParts(Renderer* renderer) {
    // Each part lives to the end of the process: the manager keeps plain pointers.
    return {new LeadInPart(renderer), new CloudsPart(renderer), new BoxesPart(renderer), new TilesPart(renderer),
            new FinalePart(renderer)};
}
