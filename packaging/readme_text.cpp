// Writes the release's plain-text README from its template: the credits as the show's closing box
// has them, and the command-line keys as the option tables of docs/watching.md list them, so neither is
// kept twice by hand.
//   rulo_readme TEMPLATE docs/watching.md OUTPUT
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ReadmeTables.h"
#include "app/EndBoxes.h"

namespace {

using readme::splitLines;
using readme::trim;

constexpr size_t kWidth = 78;

// The closing box spaces out the web address letter by letter for effect; a text file gives it
// whole so that it can be copied. Blank runs become single blank lines; every line is centred.
std::string creditsBlock() {
    std::string nospaceAddress = endboxes::webAddress;
    std::string out;
    bool blankPending = false;
    for (const std::string& raw : splitLines(creditsText())) {
        std::string line = trim(raw);
        if (line.empty()) {
            blankPending = !out.empty();
            continue;
        }
        std::string squeezed;
        for (char c : line)
            if (c != ' ') squeezed += c;
        if (squeezed == nospaceAddress) line = nospaceAddress;
        if (blankPending) out += "\n";
        blankPending = false;
        size_t pad = line.size() < kWidth ? (kWidth - line.size()) / 2 : 0;
        out += std::string(pad, ' ') + line + "\n";
    }
    return out;
}

// Appends TEXT wrapped at the page width, each line opened by INDENT.
void appendWrapped(std::string& out, const std::string& text, const std::string& indent) {
    std::istringstream words(text);
    std::string line, word;
    while (words >> word) {
        if (!line.empty() && indent.size() + line.size() + 1 + word.size() > kWidth) {
            out += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) out += indent + line + "\n";
}

// The key tables of the sections on the command line and on capture: one entry per row, the key
// on its own line, then what it takes and its default.
std::string keysBlock(const std::string& readmeText) {
    std::string out;
    for (const readme::KeyRow& row : readme::keyRows(readmeText)) {
        out += "  " + row.key + "\n";
        std::string what = row.what;
        if (!row.fallback.empty()) what += " (default: " + row.fallback + ")";
        appendWrapped(out, what, "      ");
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: rulo_readme TEMPLATE OPTIONS.md OUTPUT\n";
        return 2;
    }
    std::string text, readmeText;
    if (!readme::readFile(argv[1], text)) {
        std::cerr << "rulo_readme: cannot read the template " << argv[1] << "\n";
        return 1;
    }
    if (!readme::readFile(argv[2], readmeText)) {
        std::cerr << "rulo_readme: cannot read " << argv[2] << "\n";
        return 1;
    }
    std::string keys = keysBlock(readmeText);
    if (keys.empty()) {
        std::cerr << "rulo_readme: " << argv[2] << " has no key table under '## Command line' or '## Capture'\n";
        return 1;
    }
    std::string credits = creditsBlock();
    // Markers stand alone on their lines: the blocks bring their own line ends.
    if (!readme::replace(text, "@CREDITS@\n", credits) || !readme::replace(text, "@KEYS@\n", keys)) {
        std::cerr << "rulo_readme: the template " << argv[1] << " lacks @CREDITS@ or @KEYS@ on a line of its own\n";
        return 1;
    }
    if (!readme::writeFile(argv[3], text)) {
        std::cerr << "rulo_readme: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
