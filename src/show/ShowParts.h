// The show's parts in show order and how long each plays; the entry point builds them with the
// one renderer and hands them to the part manager.
#pragma once
#include <cstdint>
#include <vector>

class Part;
class Renderer;

inline constexpr int32_t partDurations[5] = {6000, 91485, 38888, 119460, 12000};

// Creates the parts that exist, in show order (each lives to the end of the process).
std::vector<Part*> createShowParts(Renderer* renderer);
