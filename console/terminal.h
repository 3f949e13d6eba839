// The terminal behind the screen and the keyboard (POSIX).
//
// The screen grid stages its drawing here; the keyboard reads raw bytes from
// the controlling terminal here. Without a terminal (unit tests) everything
// staged is dropped and no byte ever arrives.
#pragma once

#include <cstddef>

namespace console {

// Sends everything staged for the screen in one write.
void FlushScreen();

// Flushes the screen, then blocks until the keyboard terminal has bytes to
// read (true) or timeoutMs milliseconds have passed (false; a negative
// timeout waits without limit). A resize of the terminal, or the program
// going on after a stop, is taken while waiting. When the terminal has hung
// up, the program ends with a non-zero status, the terminal put back as far
// as it still can be.
bool WaitForTerminal(int timeoutMs);

// Reads what the keyboard terminal has, without blocking: the count of bytes
// placed in buffer, 0 when there are none. Ends the program like
// WaitForTerminal when the terminal has gone for good.
size_t ReadTerminalBytes(char* buffer, size_t capacity);

// Takes what happened to the terminal since the last look: a new size goes
// into the grid (ResizeScreen), and after a stop everything is drawn again.
// Cheap when nothing happened. Called between grid operations only.
void TakeTerminalChanges();

}  // namespace console
