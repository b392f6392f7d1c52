// The two boxes after a normal end of the show: the credits and, when asked for, the frame rate.
// The texts are built here, inline, so that their exact form can be checked without a display.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Set from the command line ("showfps"); false by default.
extern bool showFrameRate;

namespace endboxes {
inline const char* const creditLines[3] = {
    "visuals rulo_p team",
    "audio our own synthesizer",
    "info C++ / OpenGL / SDL2",
};
inline const char* const webAddress = "http://rulo-p.example.org";
}  // namespace endboxes

// Title, group, the three role lines and the web address with a blank between all its characters.
inline std::string creditsText() {
    using namespace endboxes;
    std::string text = "\n\n\nrulo_p\nby Ostra\n\n\n\n";
    text += std::string(creditLines[0]) + "\n" + creditLines[1] + "\n" + creditLines[2];
    text += std::string(8, '\n');
    for (const char* c = webAddress; *c; ++c) {
        if (c != webAddress) text += ' ';
        text += *c;
    }
    text += "\n\n\n";
    return text;
}

// "fps: %f" of the frames over the elapsed time between two tick counter readings. The counter
// wraps at 2^32 ms and the unsigned difference stays right across the wrap; a zero measured time
// gives the frame count instead of a division by zero.
inline std::string frameRateText(uint32_t startMs, uint32_t endMs, int32_t frames) {
    uint32_t elapsedMs = endMs - startMs;
    char buffer[1024];
    if (elapsedMs == 0)
        std::snprintf(buffer, sizeof buffer, "fps: n/a (%d frames)", frames);
    else
        std::snprintf(buffer, sizeof buffer, "fps: %f", frames / (elapsedMs * 0.001));
    return buffer;
}

// A failure's text as a box can show it: at most BoxLines lines of at most BoxLineChars characters
// each, cut with "..." (a 100,000-character option value would make a box no screen holds, and an X
// server refuses one so large). The whole text goes to stderr besides.
constexpr size_t BoxLines = 24, BoxLineChars = 160;
inline std::string fitForBox(const std::string& text) {
    std::string fitted;
    size_t lines = 0, from = 0;
    while (from <= text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        if (lines == BoxLines) {
            fitted += "\n...";
            break;
        }
        if (lines++) fitted += '\n';
        const size_t length = end - from;
        fitted += length > BoxLineChars ? text.substr(from, BoxLineChars - 3) + "..." : text.substr(from, length);
        from = end + 1;
    }
    return fitted;
}

void showCredits();
// Shows the frame-rate box only when showFrameRate is set.
void showFrameRateBox(uint32_t startMs, uint32_t endMs, int32_t frames);
