#include "platform/Diagnostic.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace platform {

namespace {

// A fixed buffer: telling must work where allocating may not (a failure out of memory).
struct Last {
    std::mutex mutex;
    char text[2048] = {};
};

Last& last() {
    static Last* instance = new Last;
    return *instance;
}

}  // namespace

void tell(const char* format, ...) {
    Last& kept = last();
    std::lock_guard<std::mutex> lock(kept.mutex);
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(kept.text, sizeof kept.text, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "rulo_p: %s\n", kept.text);
    std::fflush(stderr);
}

std::string lastTold() {
    Last& kept = last();
    std::lock_guard<std::mutex> lock(kept.mutex);
    return kept.text;
}

}  // namespace platform
