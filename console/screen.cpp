// The screen grid: cells, cursor, colours, wrapping and scrolling.
//
// Every operation changes the grid first and then tells the back end what to
// draw; the grid alone decides where text wraps and when the screen scrolls.
#include "console/screen.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string_view>
#include <type_traits>
#include <vector>

#include "console/session.h"

namespace console {
namespace {

ConsoleState state;

constexpr int kMaxSide = 65535;
// A grid never holds more cells than this, whatever size a terminal claims.
constexpr long long kMaxCells = 1LL << 22;
size_t historyCells = 0;  // in state.history

// The line being typed: the text the line editor holds (its echo stands from
// the start to the cursor) and where it starts. The row goes below 1 when the
// start has scrolled off the top, and is rows + 1 while a scroll is pending
// before the first character.
struct Entry {
    const Text* held = nullptr;
    int column = 1;
    long long row = 1;
};
Entry entry;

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

void KeepInHistory(const Cell* row, int columns) {
    state.history.emplace_back(row, row + columns);
    historyCells += static_cast<size_t>(columns);
    while (historyCells > kMaxHistoryCells && !state.history.empty()) {
        historyCells -= state.history.front().size();
        state.history.pop_front();
    }
}

void ForgetHistory() {
    state.history.clear();
    historyCells = 0;
}

void ScrollUp() {
    KeepInHistory(state.cells.data(), state.columns);
    if (entry.held != nullptr) --entry.row;
    auto rowStart = state.cells.begin();
    std::move(rowStart + state.columns, state.cells.end(), rowStart);
    std::fill(state.cells.end() - state.columns, state.cells.end(), Blank());
    Terminal().DrawScroll(state);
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
        Terminal().DrawCells(state, state.cursorColumn, state.cursorRow, static_cast<int>(take));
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
    ForgetHistory();
}

// Before a resize: the echo of the line being typed is taken off the grid,
// from its start (or the top-left cell, when the start has scrolled off) up
// to the cursor.
void TakeBackEcho() {
    if (entry.held == nullptr || entry.row > state.rows) return;
    size_t from = entry.row < 1 ? 0
                                : static_cast<size_t>(entry.row - 1) * state.columns + (entry.column - 1);
    size_t to = state.scrollPending ? state.cells.size()
                                    : static_cast<size_t>(state.cursorRow - 1) * state.columns +
                                          (state.cursorColumn - 1);
    for (size_t i = from; i < to; ++i) state.cells[i] = Blank();
}

// After a resize: the line being typed laid out again from its start at the
// new width, the cursor after it. A start beyond the new last column moves to
// column 1 of the next row (the prompt no longer reaches that far). When the
// start has scrolled off the top, only what falls on the screen is written;
// should the whole line fall above it (a wider screen), it moves down so that
// it ends on the cursor's row.
void EchoAgain() {
    if (entry.held == nullptr) return;
    const Text& held = *entry.held;
    const long long columns = state.columns;
    const long long length = static_cast<long long>(held.size());
    long long column = entry.column, row = entry.row;
    if (column > columns) {
        column = 1;
        ++row;
    }
    if (row < 1) {
        long long endRow = row + (column - 1 + length) / columns;
        if (endRow < 1) row += state.cursorRow - endRow;
    }
    entry.column = static_cast<int>(column);
    entry.row = row;
    long long skip = 0;
    if (row < 1) {
        skip = std::min(length, (1 - row) * columns - (column - 1));
        column = 1;
        row = 1;
    }
    if (row > state.rows) {
        state.cursorColumn = 1;
        state.cursorRow = state.rows;
        state.scrollPending = true;
    } else {
        state.cursorColumn = static_cast<int>(column);
        state.cursorRow = static_cast<int>(row);
        state.scrollPending = false;
    }
    Write(held.data() + skip, static_cast<size_t>(length - skip));
}

}  // namespace

const ConsoleState& Screen() { return state; }

const Cell& CellAt(int column, int row) { return CellOf(state, column, row); }

void StartScreen(int columns, int rows) {
    state = ConsoleState{};
    entry = Entry{};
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
    Terminal().DrawClear(state);
}

void SetColor(int foreground, int background) {
    if (foreground >= 0 && foreground <= 15) state.foreground = foreground;
    if (background >= 0 && background <= 15) state.background = background;
}

// Output takes a resize or a return from a stop before it goes on; the line
// editor takes them itself, between keys.
void TakeChangesBeforeOutput() {
    if (entry.held == nullptr) TakeTerminalChanges();
}

void WriteText(TextView text) {
    TakeChangesBeforeOutput();
    Write(text.data(), text.size());
}

void WriteText(std::string_view ascii) {
    TakeChangesBeforeOutput();
    Write(ascii.data(), ascii.size());
}

void NewLine() {
    TakeChangesBeforeOutput();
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

std::pair<int, int> CursorPosition() { return CursorOf(state); }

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
    TakeBackEcho();
    auto [newColumns, newRows] = LimitSize(columns, rows);
    int oldColumns = state.columns, oldRows = state.rows;
    // Rows leave from the top only as far as needed to keep the cursor's row;
    // they go into the history. Rows added come back from the history at the
    // top, as far as it has them, the rest blank at the bottom.
    int dropped = std::max(0, state.cursorRow - newRows);
    for (int row = 1; row <= dropped; ++row) KeepInHistory(&At(1, row), oldColumns);
    int pulled = newRows > oldRows ? static_cast<int>(std::min<size_t>(newRows - oldRows, state.history.size())) : 0;
    std::vector<Cell> cells(static_cast<size_t>(newColumns) * newRows, Blank());
    for (int row = 1; row <= pulled; ++row) {
        const std::vector<Cell>& line = state.history[state.history.size() - pulled + (row - 1)];
        size_t kept = std::min(line.size(), static_cast<size_t>(newColumns));
        std::copy(line.begin(), line.begin() + static_cast<ptrdiff_t>(kept),
                  cells.begin() + static_cast<ptrdiff_t>(row - 1) * newColumns);
    }
    for (int row = 0; row < pulled; ++row) {
        historyCells -= state.history.back().size();
        state.history.pop_back();
    }
    int keptColumns = std::min(oldColumns, newColumns);
    for (int row = 1; row + pulled <= newRows && row + dropped <= oldRows; ++row) {
        const Cell* from = &state.cells[static_cast<size_t>(row + dropped - 1) * oldColumns];
        std::copy(from, from + keptColumns,
                  cells.begin() + static_cast<ptrdiff_t>(row + pulled - 1) * newColumns);
    }
    state.cells = std::move(cells);
    state.columns = newColumns;
    state.rows = newRows;
    state.cursorRow += pulled - dropped;
    entry.row += pulled - dropped;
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
    Terminal().DrawWholeScreen(state);
    EchoAgain();
}

void BeginEntry(const Text& held) {
    entry.held = &held;
    if (state.scrollPending) {
        entry.column = 1;
        entry.row = state.rows + 1;
    } else {
        entry.column = state.cursorColumn;
        entry.row = state.cursorRow;
    }
}

void EndEntry() { entry.held = nullptr; }

}  // namespace console
