// Writing, listing and unpacking "data.rulo" archives: a text index ("$$$corvanel$$$v1.0",
// "Entries=N Size=S", one "entry=name offset length" per file) and one zlib stream after it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pack {

struct Entry {
    std::string name;  // relative, forward slashes, no whitespace
    std::vector<uint8_t> bytes;
};

struct IndexEntry {
    std::string name;
    int64_t offset;
    int64_t length;
};

// All failures throw std::runtime_error with a message that names the file and the problem.

// The archive's bytes for these entries, in the given order, compressed at zlib level 9.
std::vector<uint8_t> buildArchive(const std::vector<Entry>& entries);

// Every regular file under `dir`, named by its path relative to `dir`, sorted byte-wise.
std::vector<Entry> collectDirectory(const std::string& dir);

// Writes `archive` from the files under `dir` (through a temporary file, renamed at the end).
void packDirectory(const std::string& archive, const std::string& dir);

// Reads an archive back: its index in file order and the inflated data block.
struct Contents {
    std::vector<IndexEntry> index;
    std::vector<uint8_t> block;
};
Contents readArchive(const std::string& archive);

// True when `name` may be written under a directory: relative, no "." or ".." component, no
// empty component, no backslash.
bool isSafeEntryName(const std::string& name);

// Writes every entry (the first of any repeated name, as the show reads them) under `dir`.
// Refuses, before writing anything, an archive with an unsafe name or an out-of-range entry.
void extractArchive(const std::string& archive, const std::string& dir);

}  // namespace pack
