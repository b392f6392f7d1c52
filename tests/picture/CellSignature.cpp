/*
 * Averages red, green and blue over the pixels of each grid cell, for a strip of a bitmap or a
 * whole file, and measures how far two results differ in one cell.
 */
#include "CellSignature.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/MemoryStream.h"

namespace picture {

Signature signatureOf(const prcore::Bitmap& bitmap, int left, int width) {
    const int height = bitmap.height();
    std::array<std::array<double, 3>, Cells> sum{};
    std::array<int, Cells> count{};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are stepped by the full bitmap's width, so left + width must not exceed it.
            const uint32_t p = bitmap.pixels()[static_cast<size_t>(y) * bitmap.width() + left + x];
            // Multiplying before dividing keeps the index in range: at 640 x 480 the last pixel
            // gives 11 * 16 + 15 = 191.
            const int cell = (y * Rows / height) * Columns + x * Columns / width;
            sum[cell][0] += (p >> 16) & 255;
            sum[cell][1] += (p >> 8) & 255;
            sum[cell][2] += p & 255;
            ++count[cell];
        }
    Signature signature{};
    // Under 16 columns or 12 rows, some cells get no pixels and stay black.
    for (int c = 0; c < Cells; ++c)
        for (int i = 0; i < 3; ++i)
            signature[c][i] = static_cast<uint8_t>(count[c] ? std::lround(sum[c][i] / count[c]) : 0);
    return signature;
}

Signature signatureOf(const std::string& path, int& width, int& height) {
    prcore::MemoryStream stream(path.c_str());
    prcore::Bitmap bitmap;
    bitmap.load(stream, path);
    width = bitmap.width();
    height = bitmap.height();
    return signatureOf(bitmap, 0, width);
}

int cellDelta(const Signature& a, const Signature& b, int c) {
    int delta = 0;
    // The bytes promote to int, so a negative difference survives until abs.
    for (int i = 0; i < 3; ++i) delta = std::max(delta, std::abs(a[c][i] - b[c][i]));
    return delta;
}

}  // namespace picture
