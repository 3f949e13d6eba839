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
// timeout waits without limit). A resize of the terminal is taken into the
// grid while waiting. When the terminal has hung up, the program ends with a
// non-zero status, the terminal put back as far as it still can be.
bool WaitForTerminal(int timeoutMs);

// Reads what the keyboard terminal has, without blocking: the count of bytes
// placed in buffer, 0 when there are none. Ends the program like
// WaitForTerminal when the terminal has gone for good.
size_t ReadTerminalBytes(char* buffer, size_t capacity);

}  // namespace console
