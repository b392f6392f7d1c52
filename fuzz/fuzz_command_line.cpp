// The command-line settings on arbitrary text: parsing and every typed query must be total (no
// query throws), and the answers must agree with each other.
#include <cstdlib>
#include <string>

#include "app/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The parser takes a zero-terminated string: the input up to its first zero byte.
    const std::string line(reinterpret_cast<const char*>(data), size);
    Settings settings(line.c_str());

    static const char* const keys[] = {"fullscreen", "credits", "showcredits", "showfps", "xres", "yres",
                                       "capture", "capturefps", "capturefrom", "captureto", "video", ""};
    for (const char* key : keys) {
        const bool present = settings.has(key);
        const std::string value = settings.getString(key);
        const int32_t number = settings.getInt(key);
        const bool truth = settings.getBool(key);
        // An absent key reads as empty, -1 and false ("a==b" gives a present key with an empty value).
        if (!present && (!value.empty() || number != -1 || truth)) std::abort();
        if (present && value.empty() && (number != -1 || truth)) std::abort();
        if (value.find(' ') != std::string::npos || value.find('=') != std::string::npos) std::abort();
    }
    // The first word's key, whatever it is, is queried too.
    const size_t eq = line.find('=');
    if (eq != std::string::npos && eq < 64) {
        const std::string key = line.substr(0, eq);
        (void)settings.getInt(key);
        (void)settings.getBool(key);
    }
    return 0;
}
