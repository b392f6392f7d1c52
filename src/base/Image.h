// A decoded picture: width x height 32-bit pixels row after row, alpha in the top byte then red,
// green, blue (bytes B, G, R, A in memory, as GL_BGRA uploads them); row 0 is the file's top row.
#pragma once
#include <cstdint>

class Image {
public:
    // With `copy` set the image allocates and owns a copy; otherwise it borrows `pixels`.
    Image(const uint32_t* pixels, int32_t width, int32_t height, bool copy);
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    const uint32_t* pixels() const { return pixels_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    const uint32_t* pixels_;
    int32_t width_;
    int32_t height_;
    bool ownsPixels_;
};
