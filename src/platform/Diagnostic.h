// Why something failed, said on stderr as "rulo_p: ..." and the last such line kept: a failure that
// reaches the entry point as a bare number still has its reason for the box the user sees.
#pragma once
#include <string>

namespace platform {

// Writes "rulo_p: " and the formatted text as one line on stderr, and keeps it (any thread).
void tell(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text of the last line told, without "rulo_p: "; empty when nothing was told.
std::string lastTold();

}  // namespace platform
