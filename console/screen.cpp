// The screen grid: cells, cursor, colours, wrapping and scrolling.
//
// Every operation changes the grid first and then tells the renderer what to
// draw; the grid alone decides where text wraps and when the screen scrolls.
#include "console/screen.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <vector>

#include "console/renderer.h"

namespace console {
namespace {

ConsoleState state;

constexpr int kMaxSide = 65535;
// A grid never holds more cells than this, whatever size a terminal claims.
constexpr long long kMaxCells = 1LL << 22;

uint8_t CurrentAttribute() { return static_cast<uint8_t>(state.foreground + 16 * state.background); }

Cell Blank() { return Cell{u' ', CurrentAttribute()}; }

Cell& At(int column, int row) {
    return state.cells[static_cast<size_t>(row - 1) * state.columns + (column - 1)];
}

// Sides within 1..65535 and no more cells than the grid may hold.
std::pair<int, int> LimitSize(int columns, int rows) {
    columns = std::clamp(columns, 1, kMaxSide);
    rows = std::clamp(rows, 1, kMaxSide);
    if (static_cast<long long>(columns) * rows > kMaxCells) {
        rows = static_cast<int>(kMaxCells / columns);
    }
    return {columns, rows};
}

void ScrollUp() {
    auto rowStart = state.cells.begin();
    std::move(rowStart + state.columns, state.cells.end(), rowStart);
    std::fill(state.cells.end() - state.columns, state.cells.end(), Blank());
    DrawScroll();
}

template <typename Char>
void Write(const Char* text, size_t length) {
    size_t done = 0;
    while (done < length) {
        if (state.scrollPending) {
            state.scrollPending = false;
            ScrollUp();
        }
        size_t left = static_cast<size_t>(state.columns - state.cursorColumn + 1);
        size_t take = std::min(left, length - done);
        Cell* cell = &At(state.cursorColumn, state.cursorRow);
        for (size_t i = 0; i < take; ++i) {
            cell[i].character = static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(text[done + i]));
            cell[i].attribute = CurrentAttribute();
        }
        DrawCells(state.cursorColumn, state.cursorRow, static_cast<int>(take));
        done += take;
        state.cursorColumn += static_cast<int>(take);
        if (state.cursorColumn > state.columns) {
            state.cursorColumn = 1;
            if (state.cursorRow < state.rows)
                ++state.cursorRow;
            else
                state.scrollPending = true;
        }
    }
}

// A grid of the given size, every cell blank; the caller clears or fills it.
void SetGridSize(int columns, int rows) {
    state.columns = columns;
    state.rows = rows;
    state.cells.assign(static_cast<size_t>(columns) * rows, Blank());
}

}  // namespace

const ConsoleState& Screen() { return state; }

const Cell& CellAt(int column, int row) {
    static const Cell outside{};
    if (column < 1 || column > state.columns || row < 1 || row > state.rows) return outside;
    return At(column, row);
}

void StartScreen(int columns, int rows) {
    state = ConsoleState{};
    auto [c, r] = LimitSize(columns, rows);
    SetGridSize(c, r);
}

void SetScreenSize(int columns, int rows) {
    bool inRange = columns >= 1 && columns <= kMaxSide && rows >= 1 && rows <= kMaxSide;
    auto [realColumns, realRows] = RequestTerminalSize(columns, rows);
    int c = state.columns, r = state.rows;
    if (realColumns > 0 && realRows > 0) {
        c = realColumns;
        r = realRows;
    } else if (inRange) {
        c = columns;
        r = rows;
    }
    auto [limitedColumns, limitedRows] = LimitSize(c, r);
    SetGridSize(limitedColumns, limitedRows);
    ClearScreen();
}

void ClearScreen() {
    std::fill(state.cells.begin(), state.cells.end(), Blank());
    state.cursorColumn = 1;
    state.cursorRow = 1;
    state.scrollPending = false;
    DrawClear();
}

void SetColor(int foreground, int background) {
    if (foreground >= 0 && foreground <= 15) state.foreground = foreground;
    if (background >= 0 && background <= 15) state.background = background;
}

void WriteText(TextView text) { Write(text.data(), text.size()); }

void WriteText(std::string_view ascii) { Write(ascii.data(), ascii.size()); }

void NewLine() {
    if (state.cursorRow < state.rows) {
        state.scrollPending = false;
        ++state.cursorRow;
    } else {
        if (state.scrollPending) {
            state.scrollPending = false;
            ScrollUp();
        }
        ScrollUp();
    }
    state.cursorColumn = 1;
}

void TabTo(int column) {
    if (column < 1) return;
    int c = CursorPosition().first;
    if (column < c) {
        NewLine();
        c = 1;
    }
    // Written in pieces so that a far column needs no large text; the pieces
    // wrap and scroll exactly as one text would.
    static const std::string_view spaces(
        "                                                                "
        "                                                                ");
    int count = column - c;
    while (count > 0) {
        int piece = std::min(count, static_cast<int>(spaces.size()));
        WriteText(spaces.substr(0, static_cast<size_t>(piece)));
        count -= piece;
    }
}

void Quit() { EndProgram(0); }

std::pair<int, int> CursorPosition() {
    if (state.scrollPending) return {1, state.rows};
    return {state.cursorColumn, state.cursorRow};
}

void MoveCursor(int column, int row) {
    if (column >= 1 && column <= state.columns) state.cursorColumn = column;
    if (row >= 1 && row <= state.rows) state.cursorRow = row;
    state.scrollPending = false;
}

std::pair<int, int> ScreenSize() { return {state.columns, state.rows}; }

bool ScrollPending() { return state.scrollPending; }

bool CursorVisible() { return state.cursorVisible; }

void SetCursorVisible(bool visible) { state.cursorVisible = visible; }

void ResizeScreen(int columns, int rows) {
    auto [newColumns, newRows] = LimitSize(columns, rows);
    int oldColumns = state.columns, oldRows = state.rows;
    // Rows leave from the top only as far as needed to keep the cursor's row.
    int dropped = std::max(0, state.cursorRow - newRows);
    std::vector<Cell> cells(static_cast<size_t>(newColumns) * newRows, Blank());
    int keptColumns = std::min(oldColumns, newColumns);
    for (int row = 1; row <= newRows && row + dropped <= oldRows; ++row) {
        const Cell* from = &state.cells[static_cast<size_t>(row + dropped - 1) * oldColumns];
        std::copy(from, from + keptColumns, cells.begin() + static_cast<ptrdiff_t>(row - 1) * newColumns);
    }
    state.cells = std::move(cells);
    state.columns = newColumns;
    state.rows = newRows;
    state.cursorRow -= dropped;
    if (state.cursorColumn > newColumns) {
        state.cursorColumn = newColumns;
        state.scrollPending = false;
    }
    if (state.scrollPending && state.cursorRow < newRows) {
        // The row that the pending scroll waited for is there now.
        state.scrollPending = false;
        state.cursorColumn = 1;
        ++state.cursorRow;
    }
    DrawWholeScreen();
}

void ResetScreenForTest(int columns, int rows) {
    DetachRenderer();
    state = ConsoleState{};
    auto [c, r] = LimitSize(columns, rows);
    SetGridSize(c, r);
}

}  // namespace console
