#include "resources/Archive.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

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

// Reads a file into memory a piece at a time, straight into one buffer of the file's size where it
// tells it (a byte more, so that the first short read says the end): growing and copying 8 MB would
// cost a page's frame several times over.
class FileReader {
public:
    explicit FileReader(const std::string& fileName)
        : fileName_(fileName), file_(std::fopen(fileName.c_str(), "rb"), &std::fclose) {
        if (!file_)
            PRCORE_THROW("Cannot open the data archive '" + fileName + "': " +
                         platform::openFailureReason(fileName, errno));
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(fileName, error);  // a regular file's only
        if (!error && size < (std::uintmax_t{1} << 32)) bytes_.reserve(static_cast<size_t>(size) + 1);
    }

    // Reads at least about `most` more bytes; true once the whole file is in.
    bool readSome(size_t most) {
        const size_t until = most >= SIZE_MAX - used_ - Chunk ? SIZE_MAX : used_ + std::max(most, Chunk);
        while (used_ < until) {
            if (bytes_.size() - used_ < Chunk) bytes_.resize(std::max(bytes_.capacity(), used_ + Chunk));
            const size_t wanted = std::min(bytes_.size() - used_, until - used_);
            const size_t n = std::fread(bytes_.data() + used_, 1, wanted, file_.get());
            used_ += n;
            if (n < wanted) {
                bytes_.resize(used_);
                if (std::ferror(file_.get()))
                    PRCORE_THROW("Cannot read the data archive '" + fileName_ + "': " + std::strerror(errno));
                file_.reset();
                return true;
            }
        }
        return false;
    }

    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    static constexpr size_t Chunk = 65536;

    std::string fileName_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
    std::vector<uint8_t> bytes_;
    size_t used_ = 0;
};

// Inflates a zlib stream to exactly `size` bytes, a piece at a time. The buffer grows with what the
// stream really yields, so a forged size takes no memory the data does not fill.
class ExactInflater {
public:
    enum class Step { More, Done, Failed };

    ExactInflater(const uint8_t* in, size_t inSize, size_t size) : in_(in), inSize_(inSize), size_(size) {
        ready_ = inflateInit(&z_) == Z_OK;
    }
    ~ExactInflater() {
        if (ready_) inflateEnd(&z_);
    }
    ExactInflater(const ExactInflater&) = delete;
    ExactInflater& operator=(const ExactInflater&) = delete;

    // Inflates at most about `most` more bytes; Done once exactly `size` bytes came out and the stream ended.
    Step step(size_t most) {
        if (!ready_) return Step::Failed;
        const size_t stopAt = most >= size_ - done_ ? size_ : done_ + std::max<size_t>(most, 1);
        for (;;) {
            if (done_ >= stopAt && done_ < size_) return Step::More;
            if (done_ == out_.size() && done_ < size_) out_.resize(std::min(size_, std::max(FirstStep, done_ * 2)));
            if (z_.avail_in == 0 && fed_ < inSize_) {
                const size_t piece = std::min(inSize_ - fed_, MostPerCall);
                z_.next_in = const_cast<Bytef*>(in_ + fed_);
                z_.avail_in = static_cast<uInt>(piece);
                fed_ += piece;
            }
            const bool full = done_ == size_;
            const size_t room = full ? 1 : std::min({out_.size() - done_, MostPerCall, stopAt - done_});
            z_.next_out = full ? &spare_ : out_.data() + done_;
            z_.avail_out = static_cast<uInt>(room);
            const int result = inflate(&z_, Z_NO_FLUSH);
            const size_t produced = room - z_.avail_out;
            if (full && produced != 0) return Step::Failed;
            done_ += produced;
            if (result == Z_STREAM_END) return done_ == size_ ? Step::Done : Step::Failed;
            // Z_BUF_ERROR: no progress was possible, the input ended before the stream did.
            if (result != Z_OK) return Step::Failed;
        }
    }

    std::vector<uint8_t> take() { return std::move(out_); }

private:
    static constexpr size_t FirstStep = size_t{1} << 20;
    static constexpr size_t MostPerCall = size_t{1} << 30;  // zlib counts in unsigned int

    const uint8_t* in_;
    size_t inSize_;
    size_t size_;
    z_stream z_{};
    bool ready_ = false;
    std::vector<uint8_t> out_;
    size_t done_ = 0, fed_ = 0;
    uint8_t spare_ = 0;  // once `size` bytes are out, a byte landing here is one too many
};

}  // namespace

// A load under way: the file as far as it is read, then its index and the block as far as it is inflated.
struct Archive::Unpacking {
    std::unique_ptr<FileReader> reader;  // until the whole file is in
    std::vector<uint8_t> file;
    std::vector<IndexEntry> listed;
    std::unique_ptr<ExactInflater> inflater;  // once the index is read
};

Archive::Archive(std::string fileName) : fileName_(std::move(fileName)) {}

Archive::~Archive() = default;

void Archive::readIndex(Unpacking& unpacking) const {
    const std::string where = "Data archive '" + fileName_ + "': ";
    const std::vector<uint8_t>& file = unpacking.file;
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

    const size_t compressedSize = in.remaining();
    if (int64_t{size} > static_cast<int64_t>(compressedSize) * MaxDeflateRatio)
        PRCORE_THROW(where + "bad index: a " + std::to_string(compressedSize) +
                     "-byte compressed block cannot hold the declared " + std::to_string(size) + " bytes");

    unpacking.listed = std::move(listed);
    unpacking.inflater =
        std::make_unique<ExactInflater>(file.data() + in.position(), compressedSize, static_cast<size_t>(size));
}

bool Archive::loadSome(size_t bytes) {
    if (loaded_) return true;
    std::vector<uint8_t> block;
    try {
        if (!unpacking_) {
            unpacking_ = std::make_unique<Unpacking>();
            unpacking_->reader = std::make_unique<FileReader>(fileName_);
            return false;
        }
        Unpacking& unpacking = *unpacking_;
        if (unpacking.reader) {
            if (!unpacking.reader->readSome(bytes)) return false;
            unpacking.file = unpacking.reader->take();
            unpacking.reader.reset();
            readIndex(unpacking);
            return false;
        }
        switch (unpacking.inflater->step(bytes)) {
            case ExactInflater::Step::More: return false;
            // A block shorter than declared would leave entries pointing at bytes that were never written.
            case ExactInflater::Step::Failed: PRCORE_THROW("zlib uncompression failed. (" + fileName_ + ")");
            case ExactInflater::Step::Done: break;
        }
    } catch (...) {
        unpacking_.reset();
        throw;
    }
    block = unpacking_->inflater->take();
    std::map<std::string, Entry> entries;
    for (const IndexEntry& e : unpacking_->listed)
        entries.emplace(e.name, Entry{block.data() + e.offset, e.length});  // the first listing wins
    unpacking_.reset();

    // Commit only now: a failed load leaves the archive unloaded and empty.
    block_ = std::move(block);  // moving a vector keeps its buffer, so the entry pointers stay valid
    entries_ = std::move(entries);
    loaded_ = true;
    return true;
}

void Archive::load() {
    while (!loadSome(SIZE_MAX)) {
    }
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
