/*
 * Flattens argv into one string, without quoting arguments that themselves contain blanks.
 */
#include "platform/Entry.h"

namespace platform {

std::string joinArguments(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

}  // namespace platform
