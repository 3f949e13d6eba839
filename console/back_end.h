// The back end: what shows the grid and delivers the keys. One implementation
// per platform (terminal_posix.cpp: a terminal driven by ECMA-48 sequences;
// terminal_windows.cpp: the console's cell functions and input records), and
// one in memory for tests (memory_terminal.h).
//
// The grid and the key queue call the back end; the back end never calls
// them. Everything it needs to know of the grid is handed to its calls, and
// everything it has to tell comes back as their results: keys as bytes or
// events, a new size as a change.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "console/cells.h"
#include "console/input_event.h"

namespace console {

// What happened to the terminal since the last look.
struct TerminalChanges {
    bool resized = false;  // the terminal has changed size to columns x rows
    int columns = 0;
    int rows = 0;
    bool drawAgain = false;  // what it shows is unknown (after a stop): draw everything
};

// What a wait for input ended with.
enum class WaitResult {
    Input,    // the keyboard has something to read
    Timeout,  // the time ran out, or there is no keyboard to wait on
    Changed,  // the terminal changed (TakeChanges has news); the wait may go on
};

// What the keyboard had: bytes a terminal sent, or events of a console's own
// input queue, in the order they came.
struct KeyInput {
    std::string bytes;
    std::vector<InputEvent> events;
};

class BackEnd {
public:
    virtual ~BackEnd() = default;

    // ---- drawing: the grid has changed; staged until Flush ----
    // The cells of one row, count of them from column on, as grid holds them.
    virtual void DrawCells(const ConsoleState& grid, int column, int row, int count) = 0;
    // The whole grid has scrolled up one row; the last row is blank in the
    // current colours.
    virtual void DrawScroll(const ConsoleState& grid) = 0;
    // Every cell is a space in the current colours.
    virtual void DrawClear(const ConsoleState& grid) = 0;
    // Everything again, after the terminal changed size or was given away.
    virtual void DrawWholeScreen(const ConsoleState& grid) = 0;
    // Everything staged goes out; the cursor shows where the grid has it.
    virtual void Flush(const ConsoleState& grid) = 0;

    // ---- size ----
    // The size of the terminal now; (0, 0) when unknown.
    virtual std::pair<int, int> Size() = 0;
    // Asks the terminal to take columns x rows and returns the size it has
    // afterwards; (0, 0) when it has no size to tell.
    virtual std::pair<int, int> RequestSize(const ConsoleState& grid, int columns, int rows) = 0;
    // A resize, or a return from a stop, since the last look. Cheap when
    // nothing happened.
    virtual TerminalChanges TakeChanges(const ConsoleState& grid) = 0;

    // ---- input ----
    // Blocks until the keyboard has input, the terminal changed, or timeoutMs
    // milliseconds have passed (a negative timeout waits without limit).
    virtual WaitResult WaitForInput(int timeoutMs) = 0;
    // What the keyboard has, without blocking: false when nothing came.
    virtual bool PullInput(KeyInput& input) = 0;
    // True when no key can ever arrive again (only the memory terminal, once
    // its keys are used up; a real terminal that hangs up ends the program).
    virtual bool InputEnded() { return false; }

    // ---- the end ----
    // Staged output sent, the cursor shown on a fresh line below the grid's
    // cursor if the last row is full, the terminal's modes put back. Once
    // only; atExit tells that the program is already on its way out.
    virtual void Finish(const ConsoleState& grid, bool atExit) = 0;
};

// ---- what each platform's back end file provides ----

// The platform's terminal, opened and in raw mode; nullptr when there is
// none to run on.
BackEnd* OpenPlatformTerminal();
// The one line to show when there is none.
const char* PlatformNoTerminalMessage();

}  // namespace console
