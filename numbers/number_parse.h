// Reading typed numbers: the first comma-separated field, then a decimal
// number or a radix literal, scaled in extended precision, rounded to double.
#pragma once

#include <string_view>

#include "numbers/extended.h"

namespace numbers {

// Typed text: 16-bit character codes.
using TextView = std::u16string_view;

TextView FirstField(TextView text);
Extended ScanNumber(TextView field);
double ParseNumber(TextView text);

}  // namespace numbers
