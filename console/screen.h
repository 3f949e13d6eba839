// The screen: a grid of character cells with a cursor and a current colour.
//
// Every character is placed into a cell by these operations; they decide
// where a line wraps, when the screen scrolls and in which colours a new row
// is blank. The grid is drawn by the back end (back_end.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cells.h"
#include "console/text.h"

namespace console {

// The process's one screen, read-only.
const ConsoleState& Screen();

// columns x rows of blanks in the default colours, cursor at column 1, row 1
// (the console session starts the grid so).
void StartScreen(int columns, int rows);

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

// The terminal has changed size: the grid takes columns x rows, as terminals
// do. What fits is kept. When rows are lost, the top rows go into the
// history, as few as keep the cursor's row on the screen; when rows are
// added, the latest rows of the history come back at the top as far as it
// has them, the rest blank at the bottom. Added cells are blank in the
// current colours; the cursor stays on its cell or is clamped to the last
// column, and the whole grid is drawn again. During an entry (BeginEntry)
// the line typed so far is then laid out again from where it starts, and the
// cursor stands after it.
void ResizeScreen(int columns, int rows);

// The line editor's entry: from the cursor on, the screen shows held, which
// the editor keeps up to date with its echo; the cursor stands after it. The
// line is laid out again after a resize, and no other terminal change is
// taken by output until EndEntry.
void BeginEntry(const Text& held);
void EndEntry();

}  // namespace console
