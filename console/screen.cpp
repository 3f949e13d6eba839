// Placeholder: the cell grid and its renderer are being built.
#include "console/screen.h"

#include <cstdlib>

namespace console {
namespace {
ConsoleState state;
}
const ConsoleState& Screen() { return state; }
const Cell& CellAt(int column, int row) { return state.cells[(row - 1) * state.columns + column - 1]; }
bool StartConsole() { return true; }
void SetScreenSize(int, int) {}
void ClearScreen() {}
void SetColor(int, int) {}
void WriteText(TextView) {}
void WriteText(std::string_view) {}
void NewLine() {}
void TabTo(int) {}
void Quit() { std::exit(0); }
std::pair<int, int> CursorPosition() { return {state.cursorColumn, state.cursorRow}; }
void MoveCursor(int, int) {}
std::pair<int, int> ScreenSize() { return {state.columns, state.rows}; }
bool ScrollPending() { return state.scrollPending; }
void ResetScreenForTest(int columns, int rows) {
    state = ConsoleState{};
    state.columns = columns;
    state.rows = rows;
    state.cells.assign(static_cast<size_t>(columns) * rows, Cell{});
}
}  // namespace console
