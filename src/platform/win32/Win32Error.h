// A Windows error code in the system's own words, for the messages the port writes: "Access is
// denied", not "error 5". Without its trailing line end and full stop, as it goes inside a sentence.
#pragma once
#include <windows.h>

#include <string>

namespace platform {

std::string windowsErrorText(DWORD code);

}  // namespace platform
