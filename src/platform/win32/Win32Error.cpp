/*
 * Turns a Windows error code into the system's own words for it, or "error" and the number when
 * the system has none.
 */
#include "platform/win32/Win32Error.h"

namespace platform {

std::string windowsErrorText(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length && text ? std::string(text, length) : "error " + std::to_string(code);
    // FormatMessageA allocated this buffer, so it is freed here, once copied.
    if (text) LocalFree(text);
    // "Access is denied.\r\n" becomes "Access is denied", ready to end a longer message.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

}  // namespace platform
