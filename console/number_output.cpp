/*
 * Formats a number as text and writes it to the screen with one trailing space.
 */
#include "console/number_output.h"

#include <string>

#include "console/screen.h"
#include "numbers/number_format.h"

namespace console {

void WriteNumber(numbers::Extended value) {
    std::string text = numbers::FormatNumber(value);
    text += ' ';
    WriteText(text);
}

}  // namespace console
