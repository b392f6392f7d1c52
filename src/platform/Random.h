// The program-wide random generator: state x 214013 + 2531011, result bits 16 to 30 (0..32767).
// Seeded with 1 at start; every random choice of the show draws from it, so draw order matters.
#pragma once
#include <cstdint>

namespace crt {

constexpr int RandMax = 32767;

int rand();
void srand(uint32_t seed);

}  // namespace crt
