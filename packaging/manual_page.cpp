// Writes the manual page rulo-p(6) from its template: the keys as the option tables of
// docs/watching.md list them and the credits as the show's closing box has them, so neither is kept twice by hand.
//   rulo_manpage TEMPLATE docs/watching.md VERSION DATE OUTPUT
#include <iostream>
#include <string>
#include <vector>

#include "ReadmeTables.h"
#include "app/EndBoxes.h"

namespace {

// Text as roff prints it: a backslash is roff's escape, a plain '-' a hyphen (the tables' are
// minus signs and dashes in options and numbers), and a line opening with '.' or '\'' a request.
std::string roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

// One tagged paragraph per row: the keys in bold ("xres, yres" names two), then what it takes.
std::string keysBlock(const std::string& readmeText) {
    std::string out;
    for (const readme::KeyRow& row : readme::keyRows(readmeText)) {
        std::string tag;
        size_t from = 0;
        while (from <= row.key.size()) {
            size_t comma = row.key.find(',', from);
            std::string key = readme::trim(row.key.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (!tag.empty()) tag += ", ";
            tag += "\\fB" + roff(key) + "\\fR";
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        std::string what = row.what;
        if (!row.fallback.empty()) what += " (default: " + row.fallback + ")";
        out += ".TP\n" + tag + "\n" + roff(what) + "\n";
    }
    return out;
}

std::string creditsBlock() {
    std::string out = "rulo_p by Ostra:\n";
    for (const char* line : endboxes::creditLines) out += ".br\n" + roff(line) + "\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: rulo_manpage TEMPLATE OPTIONS.md VERSION DATE OUTPUT\n";
        return 2;
    }
    std::string text, readmeText;
    if (!readme::readFile(argv[1], text)) {
        std::cerr << "rulo_manpage: cannot read the template " << argv[1] << "\n";
        return 1;
    }
    if (!readme::readFile(argv[2], readmeText)) {
        std::cerr << "rulo_manpage: cannot read " << argv[2] << "\n";
        return 1;
    }
    std::string keys = keysBlock(readmeText);
    if (keys.empty()) {
        std::cerr << "rulo_manpage: " << argv[2] << " has no key table under '## Command line' or '## Capture'\n";
        return 1;
    }
    // The block markers stand alone on their lines (the blocks bring their own line ends); the
    // version and date sit inside the title line.
    if (!readme::replace(text, "@KEYS@\n", keys) || !readme::replace(text, "@CREDITS@\n", creditsBlock()) ||
        !readme::replace(text, "@VERSION@", roff(argv[3])) || !readme::replace(text, "@DATE@", roff(argv[4]))) {
        std::cerr << "rulo_manpage: the template " << argv[1]
                  << " lacks @KEYS@ or @CREDITS@ on a line of its own, or @VERSION@ or @DATE@\n";
        return 1;
    }
    if (!readme::writeFile(argv[5], text)) {
        std::cerr << "rulo_manpage: cannot write " << argv[5] << "\n";
        return 1;
    }
    return 0;
}
