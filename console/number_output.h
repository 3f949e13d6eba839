// Numbers on the screen, in the display format of numbers/number_format.h.
#pragma once

#include "numbers/extended.h"

namespace console {

// The number's text and one space, at the cursor.
void WriteNumber(numbers::Extended value);

}  // namespace console
