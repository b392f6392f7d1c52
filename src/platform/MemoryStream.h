// A data file held whole in memory: one contiguous block, its size and a read position.
// Made from a file (owns a copy) or over an existing block (borrows it, never frees it).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace prcore {

class MemoryStream {
public:
    // Reads the whole file; throws prcore::Exception naming the file when it cannot be read.
    explicit MemoryStream(const std::string& fileName);
    // Views `size` bytes at `data` in place; the block must outlive the stream.
    MemoryStream(const uint8_t* data, int32_t size);

    const uint8_t* data() const { return data_; }
    int32_t size() const { return size_; }
    int32_t position() const { return position_; }
    // Copies at most the bytes left from the position, advances it, returns the count copied.
    int32_t read(void* destination, int32_t count);
    void seek(int32_t position);

private:
    std::vector<uint8_t> owned_;
    const uint8_t* data_ = nullptr;
    int32_t size_ = 0;
    int32_t position_ = 0;
};

}  // namespace prcore
