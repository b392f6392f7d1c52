/*
 * Picks Markdown key tables out of a page as plain strings, with small file and text helpers
 * around that. keyRows drives it: splitLines cuts the page, tableCells and trim break a row into
 * cells, and withoutBackticks strips the quoting. No state is kept between calls.
 */
#include "ReadmeTables.h"

#include <fstream>
#include <sstream>

namespace readme {

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing flushes buffered text, so a write that fails only now still shows in the result.
    out.close();
    return static_cast<bool>(out);
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A '\r' before the line feed stays in the line; a final line feed adds no empty line.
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

namespace {

std::vector<std::string> tableCells(const std::string& row) {
    std::vector<std::string> cells;
    std::string inner = trim(row);
    // The row must start with '|', as keyRows checks; a closing '|' is optional. "| `a` | b |" has
    // 11 characters, so 9 are kept from index 1.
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

}  // namespace

std::vector<KeyRow> keyRows(const std::string& readmeText) {
    std::vector<KeyRow> rows;
    bool inKeySection = false;
    for (const std::string& line : splitLines(readmeText)) {
        // A "### " heading does not match, so subsections stay in their section.
        if (line.rfind("## ", 0) == 0) {
            inKeySection = line.rfind("## Command line", 0) == 0 || line.rfind("## Capture", 0) == 0;
            continue;
        }
        // Requiring a backtick in the first cell skips the header and dash rows.
        if (!inKeySection || trim(line).rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells = tableCells(line);
        if (cells.size() < 2) continue;
        rows.push_back({withoutBackticks(cells[0]), withoutBackticks(cells[1]),
                        cells.size() > 2 ? withoutBackticks(cells[2]) : std::string()});
    }
    return rows;
}

// On false, the text is unchanged.
bool replace(std::string& text, const std::string& marker, const std::string& with) {
    size_t at = text.find(marker);
    if (at == std::string::npos) return false;
    text.replace(at, marker.size(), with);
    return true;
}

}  // namespace readme
