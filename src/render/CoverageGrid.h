// The cells of the 640 x 480 virtual space (8 x 8 units each) that a group of primitives may touch.
// Conservative: a cell is marked when any part of a rectangle reaches it, and off-screen parts land in the edge cells.
#pragma once
#include <array>
#include <cstdint>

struct CellSpan {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
};

class CoverageGrid {
public:
    static constexpr int CellSize = 8;
    static constexpr int Columns = 640 / CellSize;  // 80: two words a row
    static constexpr int Rows = 480 / CellSize;     // 60

    // The cells under a rectangle of virtual units (any order of corners; NaN covers everything).
    static CellSpan span(float minX, float minY, float maxX, float maxY);

    void clear() { rows_.fill(0); }
    void mark(const CellSpan& cells);
    bool overlaps(const CellSpan& cells) const;

private:
    // Row r holds columns 0..63 in word 2r and 64..79 in word 2r + 1.
    std::array<uint64_t, Rows * 2> rows_{};
};
