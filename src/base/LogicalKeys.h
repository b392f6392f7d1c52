// Parts name keys by logical number; this table gives each one's PC set-1 scan code (the extended
// flag dropped, so keys that share a scan code are not told apart). 0 means no key.
#pragma once
#include <cstdint>

extern const uint8_t logicalKeyTable[128];
