/*
 * Packs a directory into one archive file and unpacks it again. Packing runs from collectDirectory
 * through buildArchive, which joins the files into one block, describes it in a text index and
 * compresses it, to writeFileAtomically. Unpacking starts in readArchive, which parses the index
 * with IndexReader and inflates the block; extractArchive then checks every entry before it writes
 * the first file. Writer and reader share the magic word, the name limit and isSpace, so a change
 * to one of these affects both directions.
 */
#include "ArchiveWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace pack {

namespace {

// Must stay free of whitespace, because readArchive compares it with the first
// whitespace-delimited word.
constexpr const char* magic = "$$$corvanel$$$v1.0";
constexpr size_t maxNameLength = 10239;

[[noreturn]] void fail(const std::string& file, const std::string& what) {
    throw std::runtime_error("'" + file + "': " + what);
}

bool isSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path, "cannot open for reading");
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) fail(path, "read error");
    return bytes;
}

// The bytes go to a neighbouring ".part" file and the target is touched only by the final rename,
// so a failed write leaves the previous file in place.
void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) fail(temp, "cannot open for writing");
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed explicitly because the destructor would swallow an error from the last flush.
        out.close();
        if (!out) fail(temp, "write error");
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) fail(path, "cannot replace: " + ec.message());
}

// A cursor over the index text with the few scanf-like reads the format needs.
class IndexReader {
public:
    // Keeps references only, so the file name and the bytes must outlive the reader.
    IndexReader(const std::string& file, const std::vector<uint8_t>& bytes) : file_(file), bytes_(bytes) {}

    void skipSpace() {
        while (pos_ < bytes_.size() && isSpace(bytes_[pos_])) ++pos_;
    }
    // Returns an empty string at the end of the input; callers have to check for that.
    std::string word() {
        skipSpace();
        const size_t start = pos_;
        while (pos_ < bytes_.size() && !isSpace(bytes_[pos_])) ++pos_;
        return std::string(bytes_.begin() + static_cast<long>(start), bytes_.begin() + static_cast<long>(pos_));
    }
    // Leading whitespace is optional, and nothing is required after the match, so in "entry=a.txt"
    // the next word() starts right at the name.
    void literal(const std::string& text) {
        skipSpace();
        if (bytes_.size() - pos_ < text.size() || !std::equal(text.begin(), text.end(), bytes_.begin() + static_cast<long>(pos_)))
            fail(file_, "index broken: expected \"" + text + "\" at byte " + std::to_string(pos_));
        pos_ += text.size();
    }
    // Reads an optional sign and digits, and stops at the first other character, which is left for
    // the next read. The position advances only on success.
    int64_t number(const char* what) {
        skipSpace();
        size_t p = pos_;
        bool negative = false;
        if (p < bytes_.size() && (bytes_[p] == '-' || bytes_[p] == '+')) negative = bytes_[p++] == '-';
        const size_t digits = p;
        int64_t value = 0;
        while (p < bytes_.size() && std::isdigit(bytes_[p])) {
            value = value * 10 + (bytes_[p++] - '0');
            // Checking after every digit keeps value far below the int64_t limit, however long the
            // digit run is.
            if (value > INT32_MAX) fail(file_, std::string("index broken: ") + what + " out of range");
        }
        if (p == digits) fail(file_, std::string("index broken: ") + what + " is not a number at byte " + std::to_string(pos_));
        pos_ = p;
        return negative ? -value : value;
    }
    size_t position() const { return pos_; }

private:
    const std::string& file_;
    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
};

}  // namespace

// The header line needs the totals, so the entry lines are gathered separately and added after it.
// Files of 5 and 3 bytes give offsets 0 and 5 and Size=8.
std::vector<uint8_t> buildArchive(const std::vector<Entry>& entries) {
    std::vector<uint8_t> block;
    std::string index = std::string(magic) + "\n";
    std::string lines;
    for (const Entry& e : entries) {
        if (e.name.empty() || e.name.size() > maxNameLength)
            throw std::runtime_error("entry name '" + e.name + "' must be 1 to 10239 bytes long");
        // The reader ends a name at the first whitespace, so such a name would shift the fields
        // after it.
        if (std::any_of(e.name.begin(), e.name.end(), [](char c) { return isSpace(static_cast<uint8_t>(c)) || c == '\0'; }))
            throw std::runtime_error("entry name '" + e.name + "' contains whitespace, which the index cannot hold");
        lines += "entry=" + e.name + " " + std::to_string(block.size()) + " " + std::to_string(e.bytes.size()) + "\n";
        block.insert(block.end(), e.bytes.begin(), e.bytes.end());
        // IndexReader::number rejects anything above INT32_MAX, so a larger block could not be
        // read back.
        if (block.size() > static_cast<size_t>(INT32_MAX)) throw std::runtime_error("archive contents exceed 2 GiB");
    }
    index += "Entries=" + std::to_string(entries.size()) + " Size=" + std::to_string(block.size()) + "\n" + lines;

    // compressBound gives the worst-case size. packedSize goes in as the buffer's capacity and
    // comes back as the length used, to which the buffer is then cut.
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(block.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    if (compress2(packed.data(), &packedSize, block.data(), static_cast<uLong>(block.size()), 9) != Z_OK)
        throw std::runtime_error("zlib compression failed");
    packed.resize(packedSize);
    std::vector<uint8_t> out(index.begin(), index.end());
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

std::vector<Entry> collectDirectory(const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) fail(dir, "not a directory");
    std::vector<std::string> names;
    // An error also ends the loop, so ec is checked afterwards to tell a failed listing from a
    // finished one. Only regular files are recorded; empty directories leave no trace in the
    // archive.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file()) names.push_back(fs::relative(it->path(), dir).generic_string());
    }
    if (ec) fail(dir, "cannot list: " + ec.message());
    // Directory listing order is unspecified; sorting makes the entry order depend on the names
    // alone.
    std::sort(names.begin(), names.end());
    std::vector<Entry> entries;
    for (const std::string& name : names) entries.push_back({name, readFile((fs::path(dir) / name).string())});
    return entries;
}

// Everything is read and compressed before the archive is written, so a failure up to that point
// leaves an existing archive unchanged.
void packDirectory(const std::string& archive, const std::string& dir) {
    std::vector<uint8_t> bytes;
    try {
        bytes = buildArchive(collectDirectory(dir));
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("packing '" + archive + "': " + e.what());
    }
    writeFileAtomically(archive, bytes);
}

Contents readArchive(const std::string& archive) {
    const std::vector<uint8_t> bytes = readFile(archive);
    IndexReader in(archive, bytes);
    if (in.word() != magic) fail(archive, "not a data archive (the first word is not " + std::string(magic) + ")");
    in.literal("Entries=");
    const int64_t count = in.number("entry count");
    in.literal("Size=");
    const int64_t size = in.number("data size");
    if (count < 0 || size < 0) fail(archive, "index broken: negative entry count or data size");

    Contents contents;
    // Entries are appended one at a time rather than reserved from count, so a count that is too
    // high fails at the first missing "entry=".
    for (int64_t i = 0; i < count; ++i) {
        in.literal("entry=");
        IndexEntry e;
        e.name = in.word();
        if (e.name.empty() || e.name.size() > maxNameLength) fail(archive, "index broken: bad entry name");
        e.offset = in.number("entry offset");
        e.length = in.number("entry length");
        contents.index.push_back(std::move(e));
    }
    // This cannot eat into the compressed data: the low four bits of a zlib stream's first byte
    // are 8, which fits none of the characters isSpace accepts.
    in.skipSpace();

    contents.block.resize(static_cast<size_t>(size));
    uLongf inflated = static_cast<uLongf>(size);
    const size_t start = in.position();
    const int rc = uncompress(contents.block.data(), &inflated, bytes.data() + start, static_cast<uLong>(bytes.size() - start));
    // inflated now holds the bytes produced; the comparison catches a stream shorter than the
    // index declares.
    if (rc != Z_OK || inflated != static_cast<uLongf>(size)) fail(archive, "zlib uncompression failed");
    return contents;
}

// Checks the name one component at a time: "a/b" passes, while "a//b", "a/" and "a/../b" fail on
// an empty or ".." part.
bool isSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    size_t start = 0;
    while (true) {
        const size_t slash = name.find('/', start);
        const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

void extractArchive(const std::string& archive, const std::string& dir) {
    const Contents contents = readArchive(archive);
    std::set<std::string> seen;
    std::vector<const IndexEntry*> chosen;
    for (const IndexEntry& e : contents.index) {
        if (!isSafeEntryName(e.name)) fail(archive, "refusing entry '" + e.name + "': it would be written outside '" + dir + "'");
        // Both numbers are at most INT32_MAX, so the sum cannot overflow. An empty entry right at
        // the end of the block is accepted.
        if (e.offset < 0 || e.length < 0 || e.offset + e.length > static_cast<int64_t>(contents.block.size()))
            fail(archive, "entry '" + e.name + "' lies outside the data block");
        // insert reports false for a name already seen, so the first entry wins. The pointers stay
        // valid because contents is const and outlives them.
        if (seen.insert(e.name).second) chosen.push_back(&e);
    }
    // Checks are finished here, but a write error partway through leaves the files already
    // extracted in place.
    for (const IndexEntry* e : chosen) {
        const fs::path target = fs::path(dir) / e->name;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) fail(target.parent_path().string(), "cannot create directory: " + ec.message());
        const auto first = contents.block.begin() + e->offset;
        writeFileAtomically(target.string(), std::vector<uint8_t>(first, first + e->length));
    }
}

}  // namespace pack
