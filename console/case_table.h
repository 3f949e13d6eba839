// Upper case for the letters of the typed texts: every lower-case letter
// whose upper-case form is one code, through Latin, Greek, Cyrillic and
// Armenian, the Roman numerals, the circled and the fullwidth letters.
#pragma once

#include "console/text.h"

namespace console {

// The upper-case form of c, or c itself.
char16_t UpperOf(char16_t c);
Text ToUpper(TextView text);

}  // namespace console
