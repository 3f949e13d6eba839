// The grid's record: its cells, cursor and colours, as the screen holds them.
// The back ends read it (it is handed to each of their calls); only the
// screen's operations (screen.h) change it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace console {

// The history of rows that left the top keeps at most this many cells.
inline constexpr size_t kMaxHistoryCells = size_t{1} << 17;

struct Cell {
    char16_t character = u' ';
    uint8_t attribute = 7;  // foreground + 16 * background
};

struct ConsoleState {
    int foreground = 7;
    int background = 0;
    int cursorColumn = 1;  // 1-based
    int cursorRow = 1;     // 1-based
    bool scrollPending = false;
    int columns = 80;
    int rows = 25;
    bool cursorVisible = true;
    std::vector<Cell> cells;  // rows * columns, row by row
    // Rows that left the top (scrolled off, or dropped by a resize), oldest
    // first, as far back as a bounded count of cells: a terminal that grows
    // taller shows them again.
    std::deque<std::vector<Cell>> history;
};

// The cell at (column, row), 1-based; a blank default cell outside the grid.
inline const Cell& CellOf(const ConsoleState& grid, int column, int row) {
    static const Cell outside{};
    if (column < 1 || column > grid.columns || row < 1 || row > grid.rows) return outside;
    return grid.cells[static_cast<size_t>(row - 1) * grid.columns + (column - 1)];
}

// Where the cursor shows: (1, rows) while a scroll is pending.
inline std::pair<int, int> CursorOf(const ConsoleState& grid) {
    if (grid.scrollPending) return {1, grid.rows};
    return {grid.cursorColumn, grid.cursorRow};
}

// The colour new cells take: foreground + 16 * background.
inline int CurrentAttributeOf(const ConsoleState& grid) { return grid.foreground + 16 * grid.background; }

}  // namespace console
