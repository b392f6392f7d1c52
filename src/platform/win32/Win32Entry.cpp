// The Windows entry: a GUI program, so a double-click opens no console; started from a console, its
// lines on stdout and stderr (sync report, bench, capture) still reach that console.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/Entry.h"

namespace {

// A handle the program was given (a file, a pipe, a console) is kept; without one, the stream
// goes to the console of the process that started the show, if there is one.
bool hasOwnHandle(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

void reachParentConsole() {
    const bool out = hasOwnHandle(STD_OUTPUT_HANDLE), err = hasOwnHandle(STD_ERROR_HANDLE);
    if (out && err) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out) std::freopen("CONOUT$", "w", stdout);
    if (!err) std::freopen("CONOUT$", "w", stderr);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    reachParentConsole();
    return platform::runProgram(commandLine ? commandLine : "");
}
