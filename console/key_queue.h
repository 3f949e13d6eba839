// The keyboard: the queue of key events from the terminal, and the key tests.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "console/input_event.h"
#include "console/key_press.h"
#include "console/text.h"

namespace console {

// True when a key press is at the head of the queue; never blocks.
bool KeyWaiting();
// Takes the key press at the head of the queue; the empty text when none.
Text ReadKey();
// Blocks until the terminal has input (or a lone Escape has timed out);
// everything staged for the screen is sent first.
void WaitForInput();

// For the line editor: the key press at the head of the queue, reading the
// terminal while the queue holds none (never blocks); the head taken away;
// and the wait of WaitForInput, false when there is no terminal to wait on.
std::optional<KeyPress> HeadKeyPress();
void DropKeyPress();
bool AwaitKeyboard();

// At the end of the program: when a paste has begun and not yet ended, its
// rest is read and thrown away, for at most timeoutMs, so that none of it is
// left for the shell.
void SkipPasteInProgress(int timeoutMs);

// For the console session: bytes a terminal sent for the keyboard, decoded
// into key events at the tail of the queue; an event of a console's own input
// queue, put at the tail as it is.
void QueueKeyBytes(std::string_view bytes);
void QueueKeyEvent(const InputEvent& event);

// An empty queue, no half-decoded sequence (the console session starts so).
void ResetKeyQueue();
// How many events the queue holds, key presses or not.
size_t QueuedEventCount();

}  // namespace console
