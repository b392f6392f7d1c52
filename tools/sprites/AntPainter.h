// Paints one frame of an ant's walk cycle seen from above: white on transparent, anti-aliased,
// head towards the first row (the show draws the first row in the direction of travel).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sprites {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // row after row, first row at the top, straight alpha
};

// frame in 0..frameCount-1; legThickness in fractions of the picture width (thicker legs keep
// a small picture readable).
Picture paintAnt(int size, int frame, int frameCount, float legThickness);

// Writes an 8-bit RGBA PNG; throws std::runtime_error naming the file on failure.
void writePng(const std::string& path, const Picture& picture);

}  // namespace sprites
