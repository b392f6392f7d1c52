/*
 * Turns rectangles into ranges of 4 x 4 cells and remembers, for each cell, the highest batch
 * number noted there. A span() serves both latest(), which finds the last batch under a rectangle,
 * and note(), which only raises cells, so nothing but clear() lowers them.
 */
#include "render/CoverageGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Clamped while still a float, because casting one too large for an int is undefined: 700 / 4 =
// 175 becomes column 159.
int cellOf(float v, int count) {
    const float cell = std::floor(v / static_cast<float>(CoverageGrid::CellSize));
    if (cell <= 0.0f) return 0;
    if (cell >= static_cast<float>(count - 1)) return count - 1;
    return static_cast<int>(cell);
}

}  // namespace

CellSpan CoverageGrid::span(float minX, float minY, float maxX, float maxY) {
    if (std::isnan(minX) || std::isnan(minY) || std::isnan(maxX) || std::isnan(maxY))
        return {0, 0, Columns - 1, Rows - 1};
    if (minX > maxX) std::swap(minX, maxX);
    if (minY > maxY) std::swap(minY, maxY);
    return {cellOf(minX, Columns), cellOf(minY, Rows), cellOf(maxX, Columns), cellOf(maxY, Rows)};
}

int CoverageGrid::latest(const CellSpan& cells) const {
    int found = -1;
    for (int y = cells.y0; y <= cells.y1; ++y) {
        const int8_t* row = &latest_[static_cast<size_t>(y * Columns)];
        for (int x = cells.x0; x <= cells.x1; ++x) found = std::max(found, static_cast<int>(row[x]));
    }
    return found;
}

void CoverageGrid::note(const CellSpan& cells, int batch) {
    const auto value = static_cast<int8_t>(std::clamp(batch, -1, MaxBatch));
    for (int y = cells.y0; y <= cells.y1; ++y) {
        int8_t* row = &latest_[static_cast<size_t>(y * Columns)];
        for (int x = cells.x0; x <= cells.x1; ++x) row[x] = std::max(row[x], value);
    }
}
