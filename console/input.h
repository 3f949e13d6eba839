// The keyboard: key events from the terminal, the line editor and key tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/text.h"

namespace console {

struct InputEvent {
    enum class Kind { Key, Mouse, Focus, Menu, WindowSize };
    Kind kind = Kind::Key;
    bool pressed = true;
    char16_t character = 0;
    uint8_t scanCode = 0;
    bool leftAlt = false;
    bool rightAlt = false;
};

// True when a key press is at the head of the queue; never blocks.
bool KeyWaiting();
// Takes the key press at the head of the queue; the empty text when none.
Text ReadKey();
// Blocks until the terminal has input (or a lone Escape has timed out);
// everything staged for the screen is sent first.
void WaitForInput();
// Lets the user type one line; returns it without the Enter.
Text ReadLine();
Text ToUpper(TextView text);
bool TextEquals(TextView a, TextView b);

// At the end of the program: when a paste has begun and not yet ended, its
// rest is read and thrown away, for at most timeoutMs, so that none of it is
// left for the shell.
void SkipPasteInProgress(int timeoutMs);

// For the terminal back end: bytes a terminal sent for the keyboard, decoded
// into key events at the tail of the queue; an event of a console's own input
// queue, put at the tail as it is.
void QueueKeyBytes(std::string_view bytes);
void QueueKeyEvent(const InputEvent& event);

// For tests: put events at the tail of the queue.
void QueueEventForTest(const InputEvent& event);
// For tests: decode bytes as if the terminal had sent them.
void FeedKeyBytesForTest(std::string_view bytes);
// For tests: empty the queue and forget any half-decoded sequence.
void ResetInputForTest();
// For tests: how many events the queue holds.
size_t QueuedEventCountForTest();
// For tests: when on, ReadLine returns what it holds instead of waiting on
// for ever once no key is queued and no terminal can deliver one.
void ReturnFromReadLineWhenIdleForTest(bool on);

}  // namespace console
