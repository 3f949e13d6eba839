// The terminal behind the screen and the keyboard: what each platform's back
// end provides (terminal.cpp with renderer.cpp on POSIX, terminal_windows.cpp
// on Windows), together with the drawing functions of renderer.h.
//
// The screen grid stages its drawing here; the keyboard hands what it reads
// to the key queue here: raw bytes from a terminal, or events from a
// console's own input queue. Without a terminal (unit tests) everything
// staged is dropped and no key ever arrives.
#pragma once

#include <cstddef>

namespace console {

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
// key queue (QueueKeyBytes or QueueKeyEvent, input.h): false when nothing
// came. Ends the program like WaitForTerminal when the terminal has gone for
// good.
bool PullTerminalInput();

// The one line main shows when StartConsole finds no terminal to run on.
const char* NoTerminalMessage();

// Takes what happened to the terminal since the last look: a new size goes
// into the grid (ResizeScreen), and after a stop everything is drawn again.
// Cheap when nothing happened. Called between grid operations only.
void TakeTerminalChanges();

}  // namespace console
