/*
 * Puts a file's bytes, or a caller's block, behind one pointer, size and position, so read and
 * seek work alike for both. The position stays between 0 and the size, which keeps the count left
 * from going negative.
 */
#include "platform/MemoryStream.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/Exception.h"
#include "platform/FileError.h"

namespace prcore {

MemoryStream::MemoryStream(const std::string& fileName) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) PRCORE_THROW("Cannot open '" + fileName + "': " + platform::openFailureReason(fileName, errno));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> guard(file, &std::fclose);
    // On Linux fopen can open a directory for reading, so the open handle is checked too; if fstat
    // fails, the later steps decide.
    struct stat info {};
    if (::fstat(::fileno(file), &info) == 0 && S_ISDIR(info.st_mode))
        PRCORE_THROW("Cannot read '" + fileName + "': it is a directory");
    if (std::fseek(file, 0, SEEK_END) != 0) PRCORE_THROW("Cannot seek in '" + fileName + "'");
    long length = std::ftell(file);
    if (length < 0) PRCORE_THROW("Cannot read the size of '" + fileName + "' (not a regular file?)");
    // Size and position are int32_t, so 2147483647 bytes is the most accepted.
    if (length > std::numeric_limits<int32_t>::max())
        PRCORE_THROW("'" + fileName + "' is too large (over 2 GiB)");
    std::rewind(file);
    owned_.resize(static_cast<size_t>(length));
    if (length > 0 && std::fread(owned_.data(), 1, owned_.size(), file) != owned_.size())
        PRCORE_THROW("Cannot read '" + fileName + "'");
    data_ = owned_.data();
    size_ = static_cast<int32_t>(length);
}

MemoryStream::MemoryStream(const uint8_t* data, int32_t size) : data_(data), size_(size < 0 ? 0 : size) {}

// With size 10, position 8 and count 5, two bytes are copied and the position becomes 10; further
// reads return 0.
int32_t MemoryStream::read(void* destination, int32_t count) {
    if (count <= 0) return 0;
    int32_t left = size_ - position_;
    int32_t n = count < left ? count : left;
    if (n > 0) std::memcpy(destination, data_ + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

void MemoryStream::seek(int32_t position) {
    position_ = position < 0 ? 0 : (position > size_ ? size_ : position);
}

}  // namespace prcore
