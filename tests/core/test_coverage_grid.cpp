// The grid that tells after which batch a primitive has to be drawn: the latest one that may
// touch any of the same pixels.
#include <gtest/gtest.h>

#include <limits>

#include "render/CoverageGrid.h"

namespace {

// Checks the two halves of the grid: turning a pixel rectangle into an inclusive span of cells,
// and remembering for these cells the highest batch number noted. The second test works on one
// grid whose notes build up, so its expected values depend on the notes made before the table.
constexpr float Cell = CoverageGrid::CellSize;
constexpr int LastColumn = CoverageGrid::Columns - 1;
constexpr int LastRow = CoverageGrid::Rows - 1;

bool sameSpan(const CellSpan& a, const CellSpan& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

TEST(CoverageGrid, RectanglesBecomeTheCellsTheyReachClampedToTheScreen) {
    static_assert(CoverageGrid::Columns * CoverageGrid::CellSize == 640 &&
                  CoverageGrid::Rows * CoverageGrid::CellSize == 480);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
        CellSpan cells;
    };
    // Both ends of a span are inclusive, so an edge at exactly Cell already reaches cell 1.
    // Swapped corners are sorted: x from 10 * Cell + 1 to 2 * Cell gives columns 2 to 10. A NaN
    // coordinate widens to the whole grid, which can only make a primitive wait longer, never draw
    // too early.
    const Case cases[] = {
        {"inside one cell", 0.1f, 0.1f, Cell - 0.1f, Cell - 0.1f, {0, 0, 0, 0}},
        {"touching the next cell", 0.1f, 0.1f, Cell, Cell, {0, 0, 1, 1}},
        {"corners in any order", 10 * Cell + 1, 5 * Cell, 2 * Cell, Cell, {2, 1, 10, 5}},
        {"off the left and top", -500, -20, -100, -1, {0, 0, 0, 0}},
        {"off the right and bottom", 700, 490, 9000, 1e9f, {LastColumn, LastRow, LastColumn, LastRow}},
        {"the whole screen and more", -1, -1, 641, 481, {0, 0, LastColumn, LastRow}},
        {"not a number", nan, 0, 10, 10, {0, 0, LastColumn, LastRow}},
    };
    for (const Case& c : cases) EXPECT_TRUE(sameSpan(CoverageGrid::span(c.x0, c.y0, c.x1, c.y1), c.cells)) << c.name;
}

TEST(CoverageGrid, TheLatestBatchOverTheCellsAPrimitiveReaches) {
    CoverageGrid grid;
    const CellSpan all{0, 0, LastColumn, LastRow};
    EXPECT_EQ(grid.latest(all), -1) << "nothing noted yet";
    grid.note({10, 10, 12, 12}, 3);
    // Both spans share cell 12,12, which has to stay at 3, while 13,13 takes the 1.
    grid.note({12, 12, 14, 14}, 1);  // an earlier batch never hides a later one
    grid.note({0, LastRow, LastColumn, LastRow}, CoverageGrid::MaxBatch);
    struct Case {
        CellSpan cells;
        int latest;
    };
    const Case cases[] = {
        {{0, 0, 9, 9}, -1},
        {{10, 10, 10, 10}, 3},
        {{12, 12, 12, 12}, 3},
        {{13, 13, 20, 20}, 1},
        {{5, 5, 11, 11}, 3},
        {{0, LastRow - 1, 0, LastRow}, CoverageGrid::MaxBatch},
        {all, CoverageGrid::MaxBatch},
        {{5, 5, 4, 5}, -1},  // empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.latest(c.cells), c.latest)
            << c.cells.x0 << "," << c.cells.y0 << " .. " << c.cells.x1 << "," << c.cells.y1;
    grid.clear();
    EXPECT_EQ(grid.latest(all), -1);
}

}  // namespace
