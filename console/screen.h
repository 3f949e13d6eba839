// The screen: a grid of character cells with a cursor and a current colour.
//
// Every character is placed into a cell by these operations; they decide
// where a line wraps, when the screen scrolls and in which colours a new row
// is blank. The grid is drawn on the terminal by the renderer.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "console/text.h"

namespace console {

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
};

// The process's one screen. Read-only access for the renderer and for tests.
const ConsoleState& Screen();

// Opens the controlling terminal for keys, puts it in raw mode, picks the
// terminal that shows the screen and arranges for the terminal to be put back
// however the program ends. False when no terminal can be opened.
bool StartConsole();
const Cell& CellAt(int column, int row);  // 1-based

void SetScreenSize(int columns, int rows);
void ClearScreen();
void SetColor(int foreground, int background);
void WriteText(TextView text);
void WriteText(std::string_view ascii);
void NewLine();
void TabTo(int column);
[[noreturn]] void Quit();
std::pair<int, int> CursorPosition();  // (column, row)
void MoveCursor(int column, int row);
std::pair<int, int> ScreenSize();  // (columns, rows)
bool ScrollPending();

// Whether the cursor is shown; the line editor shows it while a line is typed.
bool CursorVisible();
void SetCursorVisible(bool visible);

// The terminal has changed size: the grid takes columns x rows. What fits is
// kept (when rows are lost, the top rows go, as few as keep the cursor's row on
// the screen), added cells are blank in the current colours, the cursor stays
// on its cell or is clamped to the last column, and the whole grid is drawn
// again.
void ResizeScreen(int columns, int rows);

// For tests: a fresh screen of the given size with no terminal behind it.
void ResetScreenForTest(int columns, int rows);

}  // namespace console
