// The line editor: one line typed at the cursor, echoed as it is typed.
#pragma once

#include "console/text.h"

namespace console {

// Lets the user type one line; returns it without the Enter. Backspace takes
// back the last character; other control keys do nothing; at most 10000
// characters are held.
Text ReadLine();

// For tests: when on, ReadLine returns what it holds instead of waiting on
// for ever once no key is queued and no terminal can deliver one.
void ReturnFromReadLineWhenIdleForTest(bool on);

}  // namespace console
