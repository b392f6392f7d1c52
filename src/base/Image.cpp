/*
 * Holds a picture's pixels, either borrowed or as a private copy that the destructor frees.
 */
#include "base/Image.h"

#include <algorithm>

Image::Image(const uint32_t* pixels, int32_t width, int32_t height, bool copy)
    : pixels_(pixels), width_(width), height_(height), ownsPixels_(copy) {
    if (copy) {
        // Widened before multiplying; a zero or negative side counts as 0 pixels.
        size_t count = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
        auto* own = new uint32_t[count > 0 ? count : 1];
        if (count > 0) std::copy(pixels, pixels + count, own);
        pixels_ = own;
    }
}

Image::~Image() {
    if (ownsPixels_) delete[] pixels_;
}
