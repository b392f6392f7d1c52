// For each cell of the 640 x 480 virtual space (4 x 4 units), the latest batch that may touch it.
// Conservative: a rectangle reaches every cell any part of it lies in; off-screen parts fall in the edge cells.
#pragma once
#include <array>
#include <cstdint>

struct CellSpan {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
};

class CoverageGrid {
public:
    static constexpr int CellSize = 4;
    static constexpr int Columns = 640 / CellSize;
    static constexpr int Rows = 480 / CellSize;
    // Batch numbers go from 0 to MaxBatch.
    static constexpr int MaxBatch = 126;

    CoverageGrid() { clear(); }

    // The cells under a rectangle of virtual units (any order of corners; NaN reaches everything).
    static CellSpan span(float minX, float minY, float maxX, float maxY);

    void clear() { latest_.fill(-1); }
    // The latest batch that touches any of the cells, or -1 for none.
    int latest(const CellSpan& cells) const;
    // Batch `batch` touches the cells from now on.
    void note(const CellSpan& cells, int batch);

private:
    std::array<int8_t, Columns * Rows> latest_{};
};
