// Decodes a picture held in a MemoryStream, choosing the decoder by the file name's extension (PNG
// only), into 32-bit pixels 0xAARRGGBB (bytes B, G, R, A), row 0 first. Failures raise prcore::Exception.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/MemoryStream.h"

namespace prcore {

class Bitmap {
public:
    // Replaces the contents; the name picks the decoder and appears in every error message.
    void load(MemoryStream& stream, const std::string& fileName);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    const uint32_t* pixels() const { return pixels_.data(); }

    // Pictures larger than this on either side are refused before any pixel memory is taken.
    static constexpr uint32_t MaxSide = 16384;

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint32_t> pixels_;
};

// The extension the decoder is chosen by: the text after the last '.' of the last path element.
std::string fileExtension(const std::string& fileName);

}  // namespace prcore
