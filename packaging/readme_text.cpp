// Writes the release's plain-text README from its template: the credits as the show's closing box
// has them, and the command-line keys as the repository README's tables list them, so neither is
// kept twice by hand.
//   rulo_readme TEMPLATE README.md OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/EndBoxes.h"

namespace {

constexpr size_t kWidth = 78;

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string trim(const std::string& s) {
    size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::string withoutBackticks(std::string s) {
    std::string out;
    for (char c : s)
        if (c != '`') out += c;
    return out;
}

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

std::vector<std::string> tableCells(const std::string& row) {
    std::vector<std::string> cells;
    std::string inner = trim(row);
    inner = inner.substr(1, inner.size() - (inner.back() == '|' ? 2 : 1));
    std::string cell;
    for (char c : inner) {
        if (c == '|') {
            cells.push_back(trim(cell));
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.push_back(trim(cell));
    return cells;
}

// The key tables of the sections on the command line and on capture: one entry per row, the key
// on its own line, then what it takes and its default.
std::string keysBlock(const std::string& readme) {
    std::string out;
    bool inKeySection = false;
    for (const std::string& line : splitLines(readme)) {
        if (line.rfind("## ", 0) == 0) {
            inKeySection = line.rfind("## Command line", 0) == 0 || line.rfind("## Capture", 0) == 0;
            continue;
        }
        if (!inKeySection || trim(line).rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells = tableCells(line);
        if (cells.size() < 2) continue;
        out += "  " + withoutBackticks(cells[0]) + "\n";
        std::string what = withoutBackticks(cells[1]);
        if (cells.size() > 2 && !cells[2].empty()) what += " (default: " + withoutBackticks(cells[2]) + ")";
        appendWrapped(out, what, "      ");
    }
    return out;
}

bool replace(std::string& text, const std::string& marker, const std::string& with) {
    size_t at = text.find(marker);
    if (at == std::string::npos) return false;
    text.replace(at, marker.size(), with);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: rulo_readme TEMPLATE README.md OUTPUT\n";
        return 2;
    }
    std::string text, readme;
    if (!readFile(argv[1], text)) {
        std::cerr << "rulo_readme: cannot read the template " << argv[1] << "\n";
        return 1;
    }
    if (!readFile(argv[2], readme)) {
        std::cerr << "rulo_readme: cannot read " << argv[2] << "\n";
        return 1;
    }
    std::string keys = keysBlock(readme);
    if (keys.empty()) {
        std::cerr << "rulo_readme: " << argv[2] << " has no key table under '## Command line' or '## Capture'\n";
        return 1;
    }
    std::string credits = creditsBlock();
    // Markers stand alone on their lines: the blocks bring their own line ends.
    if (!replace(text, "@CREDITS@\n", credits) || !replace(text, "@KEYS@\n", keys)) {
        std::cerr << "rulo_readme: the template " << argv[1] << " lacks @CREDITS@ or @KEYS@ on a line of its own\n";
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "rulo_readme: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
