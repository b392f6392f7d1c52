// The grid of cells that tells whether two groups of primitives may touch the same pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/CoverageGrid.h"

namespace {

bool sameSpan(const CellSpan& a, const CellSpan& b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; }

TEST(CoverageGrid, RectanglesBecomeTheCellsTheyReachClampedToTheScreen) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
        CellSpan cells;
    };
    const Case cases[] = {
        {"inside one cell", 1, 1, 7.9f, 7.9f, {0, 0, 0, 0}},
        {"touching the next cell", 1, 1, 8, 8, {0, 0, 1, 1}},
        {"corners in any order", 100, 50, 20, 10, {2, 1, 12, 6}},
        {"off the left and top", -500, -20, -100, -1, {0, 0, 0, 0}},
        {"off the right and bottom", 700, 490, 9000, 1e9f, {79, 59, 79, 59}},
        {"the whole screen and more", -1, -1, 641, 481, {0, 0, 79, 59}},
        {"not a number", nan, 0, 10, 10, {0, 0, 79, 59}},
    };
    for (const Case& c : cases) EXPECT_TRUE(sameSpan(CoverageGrid::span(c.x0, c.y0, c.x1, c.y1), c.cells)) << c.name;
}

TEST(CoverageGrid, MarkedCellsOverlapOnlyWhereTheyMeetAcrossBothWordsOfARow) {
    CoverageGrid grid;
    grid.mark({62, 10, 65, 12});  // columns either side of the 64-bit word boundary
    struct Case {
        CellSpan cells;
        bool overlaps;
    };
    const Case cases[] = {
        {{60, 10, 61, 12}, false}, {{60, 10, 62, 10}, true}, {{64, 12, 64, 12}, true}, {{66, 0, 79, 59}, false},
        {{0, 13, 79, 59}, false},  {{0, 0, 79, 9}, false},  {{65, 11, 70, 11}, true}, {{0, 0, 79, 59}, true},
        {{5, 5, 4, 5}, false},  // empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.overlaps(c.cells), c.overlaps) << c.cells.x0 << "," << c.cells.y0 << " .. " << c.cells.x1 << "," << c.cells.y1;
    grid.clear();
    EXPECT_FALSE(grid.overlaps({0, 0, 79, 59}));
    grid.mark({79, 59, 79, 59});
    EXPECT_TRUE(grid.overlaps({79, 59, 79, 59}));
    EXPECT_FALSE(grid.overlaps({0, 0, 78, 59}));
}

}  // namespace
