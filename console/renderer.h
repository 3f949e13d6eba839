// The ECMA-48 renderer: the bytes that make a terminal show the grid, staged
// and handed in large batches to a sender (a file descriptor's writes on
// POSIX, a string in memory for tests). No platform calls of its own.
#pragma once

#include <functional>
#include <string>

#include "console/cells.h"

namespace console {

class Ecma48Renderer {
public:
    // send writes a batch and says whether all of it went out; utf8 tells
    // whether the terminal takes UTF-8 (without it only ASCII is drawn as
    // itself).
    Ecma48Renderer(std::function<bool(const std::string&)> send, bool utf8);

    // The drawing calls of the back end (back_end.h).
    void DrawCells(const ConsoleState& grid, int column, int row, int count);
    void DrawScroll(const ConsoleState& grid);
    void DrawClear(const ConsoleState& grid);
    void DrawWholeScreen(const ConsoleState& grid);
    // Asks the terminal to take columns x rows (sent at the next flush).
    void DrawSizeRequest(int columns, int rows);
    // Everything staged goes out in one write, the cursor shown at the
    // grid's cursor when the grid shows it.
    void Flush(const ConsoleState& grid);
    // At the end of the run: everything staged goes out, the cursor is
    // placed on a fresh line below the grid's cursor if the grid's last row
    // is full, and the cursor is shown.
    void DrawFinalCursor(const ConsoleState& grid);

private:
    void SendStaged();
    void BeginDrawing();
    void PlaceAt(int column, int row);
    void ReturnToColumnOne();
    void MoveTo(const ConsoleState& grid, int column, int row);
    void UseAttribute(int attribute);
    void ShowCursor(bool shown);
    void StageCells(const ConsoleState& grid, int column, int row, int count);

    std::function<bool(const std::string&)> send_;
    bool utf8_ = false;
    bool drawn_ = false;  // anything drawn yet
    std::string staged_;
    // What the terminal shows, as far as it is known: the cursor's row, and
    // its column (unknown after a run into the last column).
    bool rowKnown_ = false;
    bool columnKnown_ = false;
    int cursorColumn_ = 1;
    int cursorRow_ = 1;
    int attribute_ = -1;  // -1: unknown
    bool cursorShown_ = true;
};

}  // namespace console
