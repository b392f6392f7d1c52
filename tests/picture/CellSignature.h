// A picture reduced to the mean colour of each cell of a 16 x 12 grid, and the tolerance within which
// two such signatures count as the same picture. Shared by the picture checks.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/ImageCodec.h"

namespace picture {

constexpr int Columns = 16;
constexpr int Rows = 12;
constexpr int Cells = Columns * Rows;
// llvmpipe draws the same pixels on every run of one machine; another CPU may round a few pixel
// values differently, which moves a cell's mean by a fraction of a level. A one-pixel shift of an
// edge in the 640 x 480 virtual space moves the cells it crosses by several levels.
constexpr int Tolerance = 2;

using Signature = std::array<std::array<uint8_t, 3>, Cells>;

// Cell means of the columns [left, left + width) of BITMAP, rounded to whole levels. Cell edges fall
// on whole pixels when the sides are multiples of the grid; otherwise a pixel belongs to the cell its
// top-left corner lies in.
Signature signatureOf(const prcore::Bitmap& bitmap, int left, int width);

// The whole picture in the PNG file PATH; its size goes to width and height. Raises prcore::Exception.
Signature signatureOf(const std::string& path, int& width, int& height);

// The largest difference of one channel between the two signatures' cell C.
int cellDelta(const Signature& a, const Signature& b, int c);

}  // namespace picture
