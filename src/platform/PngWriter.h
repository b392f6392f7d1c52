// Writes captured frames as PNG files: 8-bit RGB from R, G, B, X pixels (the fourth byte is
// dropped), rows top first. Tuned for speed over size; failures raise prcore::Exception naming the file.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// `pixels` holds height rows of width * 4 bytes, the first row at the top of the picture. The
// picture is written under a temporary name beside `path` and renamed to it only once complete, so
// `path` never holds part of a picture: a full disk, a failure or a sudden end leaves either the
// whole file or none (at worst a stray "<path>.part", after a kill that allows no cleanup).
void writePng(const std::string& path, const uint8_t* pixels, int width, int height);

}  // namespace platform
