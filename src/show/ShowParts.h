// The show's parts in show order and how long each plays; start-up builds them with the one
// renderer and hands them to the part manager.
#pragma once
#include <cstdint>
#include <vector>

class Part;
class Renderer;

inline constexpr int32_t partDurations[5] = {6000, 91485, 38888, 119460, 12000};

// Creates the parts in show order into `parts` (emptied first: the caller keeps any it held), hands them to the part manager, initialises them all
// and makes the first one current. The caller keeps `parts` to the end of the process; it is filled
// before anything can fail, so the parts stay reachable after a failed start-up too.
void startShowParts(Renderer* renderer, std::vector<Part*>& parts);

// The same a step at a time, for a start-up spread over frames: the first call creates the parts and
// hands them to the manager, each later one initialises the next part, and the last makes the first
// current. True once done (then at once); `renderer` and `parts` must be the same at every call.
bool buildShowParts(Renderer* renderer, std::vector<Part*>& parts);
