// The line editor: one line typed at the cursor, echoed as it is typed.
#pragma once

#include "console/text.h"

namespace console {

// Lets the user type one line; returns it without the Enter. Backspace takes
// back the last character; other control keys do nothing; at most 10000
// characters are held. When no key can ever come again, the line ends
// with what is held.
Text ReadLine();

}  // namespace console
