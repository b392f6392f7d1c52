#include "render/CoverageGrid.h"

#include <algorithm>
#include <cmath>

namespace {

int cellOf(float v, int count) {
    const float cell = std::floor(v / static_cast<float>(CoverageGrid::CellSize));
    if (cell <= 0.0f) return 0;
    if (cell >= static_cast<float>(count - 1)) return count - 1;
    return static_cast<int>(cell);
}

// Bits from..to (inclusive) of a 64-bit word; none when the range misses the word.
uint64_t bitsBetween(int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, 63);
    if (from > to) return 0;
    const uint64_t upTo = to == 63 ? ~uint64_t{0} : (uint64_t{1} << (to + 1)) - 1;
    return upTo & ~((uint64_t{1} << from) - 1);
}

}  // namespace

CellSpan CoverageGrid::span(float minX, float minY, float maxX, float maxY) {
    if (std::isnan(minX) || std::isnan(minY) || std::isnan(maxX) || std::isnan(maxY)) return {0, 0, Columns - 1, Rows - 1};
    if (minX > maxX) std::swap(minX, maxX);
    if (minY > maxY) std::swap(minY, maxY);
    return {cellOf(minX, Columns), cellOf(minY, Rows), cellOf(maxX, Columns), cellOf(maxY, Rows)};
}

void CoverageGrid::mark(const CellSpan& cells) {
    const uint64_t low = bitsBetween(cells.x0, cells.x1);
    const uint64_t high = bitsBetween(cells.x0 - 64, cells.x1 - 64);
    for (int y = cells.y0; y <= cells.y1; ++y) {
        rows_[static_cast<size_t>(2 * y)] |= low;
        rows_[static_cast<size_t>(2 * y + 1)] |= high;
    }
}

bool CoverageGrid::overlaps(const CellSpan& cells) const {
    const uint64_t low = bitsBetween(cells.x0, cells.x1);
    const uint64_t high = bitsBetween(cells.x0 - 64, cells.x1 - 64);
    for (int y = cells.y0; y <= cells.y1; ++y)
        if ((rows_[static_cast<size_t>(2 * y)] & low) | (rows_[static_cast<size_t>(2 * y + 1)] & high)) return true;
    return false;
}
