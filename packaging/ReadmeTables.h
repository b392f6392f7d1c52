// What the release texts take from the option page, docs/watching.md: its key tables, row by row.
// Plain text helpers shared by the tools that write README.txt and the manual page.
#pragma once
#include <string>
#include <vector>

namespace readme {

// One row of a key table: the key (or keys) without Markdown quoting, what it takes, its default
// (empty when the table gives none).
struct KeyRow {
    std::string key;
    std::string what;
    std::string fallback;
};

bool readFile(const std::string& path, std::string& text);
bool writeFile(const std::string& path, const std::string& text);
std::vector<std::string> splitLines(const std::string& text);
std::string trim(const std::string& s);
std::string withoutBackticks(std::string s);

// The rows of the key tables under "## Command line" and "## Capture ...", in the page's order.
std::vector<KeyRow> keyRows(const std::string& readmeText);

// Replaces the first MARKER in TEXT; false when there is none.
bool replace(std::string& text, const std::string& marker, const std::string& with);

}  // namespace readme
