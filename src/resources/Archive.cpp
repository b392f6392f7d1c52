#include "resources/Archive.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/Exception.h"
#include "platform/FileError.h"

namespace {

constexpr char Magic[] = "$$$corvanel$$$v1.0";
constexpr size_t MagicLength = sizeof(Magic) - 1;
constexpr size_t MaxNameLength = 10239;
// Shortest possible entry text: "entry=" + one name byte + blank + digit + blank + digit.
constexpr size_t MinEntryText = 11;
// Deflate cannot compress better than about 1032:1, so a block of n compressed bytes cannot
// inflate to more than this many; a larger declared size is a forgery, not a big archive.
constexpr int64_t MaxDeflateRatio = 1032;

// The index is read with the rules of the C scanf family: a blank in a format skips any run of
// whitespace (also none), %d skips leading whitespace and reads an optional sign and digits,
// %s skips leading whitespace and reads up to the next whitespace byte.
class IndexReader {
public:
    IndexReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    static bool isSpace(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    void skipSpace() {
        while (pos_ < size_ && isSpace(data_[pos_])) ++pos_;
    }
    bool literal(const char* text) {
        size_t n = std::strlen(text);
        if (size_ - pos_ < n || std::memcmp(data_ + pos_, text, n) != 0) return false;
        pos_ += n;
        return true;
    }
    // Up to `maxLength` non-whitespace bytes; false when there is none. `truncated` tells whether
    // the word went on past the limit.
    bool word(size_t maxLength, std::string& out, bool& truncated) {
        skipSpace();
        size_t start = pos_;
        while (pos_ < size_ && !isSpace(data_[pos_]) && pos_ - start < maxLength) ++pos_;
        out.assign(reinterpret_cast<const char*>(data_ + start), pos_ - start);
        truncated = pos_ < size_ && !isSpace(data_[pos_]);
        return pos_ > start;
    }
    // A signed decimal that fits in 32 bits.
    bool integer(int32_t& value) {
        skipSpace();
        size_t p = pos_;
        bool negative = false;
        if (p < size_ && (data_[p] == '+' || data_[p] == '-')) negative = data_[p++] == '-';
        size_t digitsStart = p;
        int64_t magnitude = 0;
        while (p < size_ && data_[p] >= '0' && data_[p] <= '9') {
            magnitude = magnitude * 10 + (data_[p++] - '0');
            if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
        }
        if (p == digitsStart) return false;
        int64_t signedValue = negative ? -magnitude : magnitude;
        if (signedValue > std::numeric_limits<int32_t>::max()) return false;
        value = static_cast<int32_t>(signedValue);
        pos_ = p;
        return true;
    }
    size_t position() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

struct IndexEntry {
    std::string name;
    int32_t offset;
    int32_t length;
};

std::vector<uint8_t> readWholeFile(const std::string& fileName) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file)
        PRCORE_THROW("Cannot open the data archive '" + fileName + "': " + platform::openFailureReason(fileName, errno));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> guard(file, &std::fclose);
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        size_t n = std::fread(chunk, 1, sizeof chunk, file);
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (n < sizeof chunk) break;
    }
    if (std::ferror(file))
        PRCORE_THROW("Cannot read the data archive '" + fileName + "': " + std::strerror(errno));
    return bytes;
}

// Inflates the zlib stream in `in` into `out`, which must come to exactly `size` bytes. The buffer
// grows with what the stream really yields, so a forged size takes no memory the data does not fill.
bool inflateExactly(const uint8_t* in, size_t inSize, size_t size, std::vector<uint8_t>& out) {
    constexpr size_t FirstStep = size_t{1} << 20;
    constexpr size_t MostPerCall = size_t{1} << 30;  // zlib counts in unsigned int
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, &inflateEnd);
    out.clear();
    size_t done = 0, fed = 0;
    uint8_t spare = 0;  // once `size` bytes are out, a byte landing here is one too many
    for (;;) {
        if (done == out.size() && done < size) out.resize(std::min(size, std::max(FirstStep, done * 2)));
        if (z.avail_in == 0 && fed < inSize) {
            const size_t step = std::min(inSize - fed, MostPerCall);
            z.next_in = const_cast<Bytef*>(in + fed);
            z.avail_in = static_cast<uInt>(step);
            fed += step;
        }
        const bool full = done == size;
        const size_t room = full ? 1 : std::min(out.size() - done, MostPerCall);
        z.next_out = full ? &spare : out.data() + done;
        z.avail_out = static_cast<uInt>(room);
        const int result = inflate(&z, Z_NO_FLUSH);
        const size_t produced = room - z.avail_out;
        if (full && produced != 0) return false;
        done += produced;
        if (result == Z_STREAM_END) return done == size;
        // Z_BUF_ERROR: no progress was possible, the input ended before the stream did.
        if (result != Z_OK) return false;
    }
}

}  // namespace

void Archive::load() {
    const std::string where = "Data archive '" + fileName_ + "': ";
    std::vector<uint8_t> file = readWholeFile(fileName_);
    IndexReader in(file.data(), file.size());

    // Like "%18s": the index may go on right after the magic's 18 bytes with no blank between.
    std::string magic;
    bool longer = false;
    if (!in.word(MagicLength, magic, longer) || magic != Magic)
        PRCORE_THROW(where + "not a data archive (it does not start with \"" + Magic + "\")");
    in.skipSpace();

    int32_t count = -1, size = -1;
    if (!in.literal("Entries=") || !in.integer(count))
        PRCORE_THROW(where + "bad index: expected \"Entries=<count>\" after the header");
    in.skipSpace();
    if (!in.literal("Size=") || !in.integer(size))
        PRCORE_THROW(where + "bad index: expected \"Size=<bytes>\" after the entry count");
    in.skipSpace();
    if (count < 0) PRCORE_THROW(where + "bad index: negative entry count " + std::to_string(count));
    if (size < 0) PRCORE_THROW(where + "bad index: negative data size " + std::to_string(size));
    if (static_cast<size_t>(count) > in.remaining() / MinEntryText)
        PRCORE_THROW(where + "bad index: " + std::to_string(count) + " entries announced but the file is too short");

    std::vector<IndexEntry> listed;
    listed.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const std::string which = "entry " + std::to_string(i + 1) + " of " + std::to_string(count);
        IndexEntry entry{{}, -1, -1};
        bool longName = false;
        if (!in.literal("entry=") || !in.word(MaxNameLength, entry.name, longName))
            PRCORE_THROW(where + "bad index: " + which + " does not read \"entry=<name> <offset> <length>\"");
        if (longName)
            PRCORE_THROW(where + "bad index: the name of " + which + " is longer than " +
                         std::to_string(MaxNameLength) + " bytes");
        if (!in.integer(entry.offset) || !in.integer(entry.length))
            PRCORE_THROW(where + "bad index: " + which + " ('" + entry.name + "') lacks its offset and length");
        in.skipSpace();
        // 64-bit sum: offset + length cannot overflow here.
        if (entry.offset < 0 || entry.length < 0 ||
            int64_t{entry.offset} + int64_t{entry.length} > int64_t{size})
            PRCORE_THROW(where + "entry '" + entry.name + "' (offset " + std::to_string(entry.offset) +
                         ", length " + std::to_string(entry.length) + ") lies outside the " +
                         std::to_string(size) + "-byte data block");
        listed.push_back(std::move(entry));
    }

    const uint8_t* compressed = file.data() + in.position();
    const size_t compressedSize = in.remaining();
    if (int64_t{size} > static_cast<int64_t>(compressedSize) * MaxDeflateRatio)
        PRCORE_THROW(where + "bad index: a " + std::to_string(compressedSize) +
                     "-byte compressed block cannot hold the declared " + std::to_string(size) + " bytes");

    std::vector<uint8_t> block;
    // A block shorter than declared would leave entries pointing at bytes that were never written.
    if (!inflateExactly(compressed, compressedSize, static_cast<size_t>(size), block))
        PRCORE_THROW("zlib uncompression failed. (" + fileName_ + ")");
    file.clear();
    file.shrink_to_fit();

    std::map<std::string, Entry> entries;
    for (const IndexEntry& e : listed)
        entries.emplace(e.name, Entry{block.data() + e.offset, e.length});  // the first listing wins

    // Commit only now: a failed load leaves the archive unloaded and empty.
    block_ = std::move(block);  // moving a vector keeps its buffer, so the entry pointers stay valid
    entries_ = std::move(entries);
    loaded_ = true;
}

bool Archive::exists(const std::string& name) {
    if (!loaded_) load();
    return entries_.count(name) != 0;
}

prcore::MemoryStream* Archive::open(const std::string& name) {
    if (!loaded_) load();
    auto it = entries_.find(name);
    if (it == entries_.end()) return nullptr;
    return new prcore::MemoryStream(it->second.data, it->second.length);
}
