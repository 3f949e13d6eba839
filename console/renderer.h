// Drawing the screen grid on a terminal, and the terminal's side of the grid.
//
// The grid operations in screen.cpp call the Draw functions after they have
// changed the grid; the renderer stages the bytes and sends them in large
// writes (FlushScreen, terminal.h). With no terminal attached nothing is
// staged at all.
#pragma once

#include <string>
#include <utility>

#include "console/screen.h"

namespace console {

// ---- what a cell looks like on the terminal ----

// The bytes that show a cell's character: printable ASCII as itself, a small
// set of one-column letters and signs as UTF-8 (only when the terminal takes
// UTF-8), and everything else (controls, wide and combining characters,
// surrogates, ...) as the one-column placeholder "?".
std::string GlyphOf(char16_t code, bool utf8 = true);
// The same choice as one code: the character itself, or '?'. Only what this
// gives is ever drawn, by any back end.
char16_t ShownCharacter(char16_t code, bool utf8 = true);
// Appends GlyphOf(code, utf8) to text.
void AppendGlyph(std::string& text, char16_t code, bool utf8);

// ---- the renderer (renderer.cpp on POSIX, terminal_windows.cpp on Windows) ----

// Draws on fd from now on (-1: nothing is drawn). utf8 tells whether the
// terminal takes UTF-8; without it only ASCII is drawn as itself.
void AttachRenderer(int fd, bool utf8);
void DetachRenderer();
bool RendererAttached();

// The cells of one row, count of them from column on, as the grid holds them.
void DrawCells(int column, int row, int count);
// The whole screen has scrolled up one row; the last row is blank in the
// current colours.
void DrawScroll();
// Every cell is a space in the current colours.
void DrawClear();
// Everything again, after the terminal changed size.
void DrawWholeScreen();
// Asks the terminal to take columns x rows (sent at the next flush).
void DrawSizeRequest(int columns, int rows);
// At the end of the run: everything staged goes out, the cursor is placed on
// a fresh line below the grid's cursor if the grid's last row is full, and the
// cursor is shown.
void DrawFinalCursor();

// For tests: what would be sent to a terminal is kept in memory from now on,
// until the next ResetScreenForTest.
void CaptureRendererForTest(bool utf8 = true);
// Flushes and returns what was collected since the last call.
std::string TakeRenderedForTest();

// ---- the grid at program start (screen.cpp) ----

// columns x rows of blanks in the default colours, cursor at column 1, row 1.
void StartScreen(int columns, int rows);

// ---- the terminal (terminal.cpp) ----

// Asks the terminal that shows the screen to take columns x rows and returns
// the size it has afterwards; (0, 0) when no terminal shows the screen or its
// size cannot be learned.
std::pair<int, int> RequestTerminalSize(int columns, int rows);

// Ends the program with the given status: staged output sent, the cursor
// shown below the grid, the terminal modes put back.
[[noreturn]] void EndProgram(int status);

}  // namespace console
