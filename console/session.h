// The console session: the back end in use (back_end.h) and the calls the
// grid, the key queue and the line editor make of it.
//
// The program runs on the platform's terminal (StartConsole()); a test runs
// on a terminal of its own, such as the one in memory (memory_terminal.h).
// Before either, no terminal stands behind the grid: nothing is drawn and no
// key ever arrives.
#pragma once

#include <utility>

#include "console/back_end.h"

namespace console {

// Opens the platform's terminal for keys, puts it in raw mode, picks the
// terminal that shows the screen and arranges for the terminal to be put back
// however the program ends. The grid takes the terminal's size. False when
// no terminal can be opened.
bool StartConsole();
// The same on the back end given, which must outlive its use: a fresh grid of
// its size, an empty key queue.
void StartConsole(BackEnd& backEnd);
// The back end is going away: from now on no terminal stands behind the grid
// (if it was the one in use).
void StopConsole(BackEnd& backEnd);

// The one line main shows when StartConsole finds no terminal to run on.
const char* NoTerminalMessage();

// The back end in use.
BackEnd& Terminal();

// Sends everything staged for the screen in one write.
void FlushScreen();

// Flushes the screen, then blocks until the keyboard terminal has input to
// read (true) or timeoutMs milliseconds have passed (false; a negative
// timeout waits without limit). A resize of the terminal, or the program
// going on after a stop, is taken while waiting. When the terminal has hung
// up, the program ends with a non-zero status, the terminal put back as far
// as it still can be.
bool WaitForTerminal(int timeoutMs);

// Reads what the keyboard terminal has, without blocking, and hands it to the
// key queue: false when nothing came. Ends the program like WaitForTerminal
// when the terminal has gone for good.
bool PullTerminalInput();

// True when no key can ever arrive again.
bool TerminalInputEnded();

// Takes what happened to the terminal since the last look: a new size goes
// into the grid (ResizeScreen), and after a stop everything is drawn again.
// Cheap when nothing happened. Called between grid operations only.
void TakeTerminalChanges();

// Asks the terminal that shows the screen to take columns x rows and returns
// the size it has afterwards; (0, 0) when no terminal shows the screen or its
// size cannot be learned.
std::pair<int, int> RequestTerminalSize(int columns, int rows);

// Ends the program with the given status: staged output sent, the cursor
// shown below the grid, the terminal modes put back.
[[noreturn]] void EndProgram(int status);

}  // namespace console
