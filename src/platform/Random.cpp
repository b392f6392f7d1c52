/*
 * Draws step one shared state, so reseeding replays the sequence.
 */
#include "platform/Random.h"

namespace crt {

namespace {
uint32_t state = 1;
}

int rand() {
    state = state * 214013u + 2531011u;
    // After seed 1: 2745024 >> 16 gives 41.
    return static_cast<int>((state >> 16) & 0x7FFF);
}

void srand(uint32_t seed) { state = seed; }

}  // namespace crt
