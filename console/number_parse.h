// Reading typed numbers: the first comma-separated field, then a decimal
// number or a radix literal, scaled in extended precision, rounded to double.
#pragma once

#include "console/extended.h"
#include "console/text.h"

namespace console {

TextView FirstField(TextView text);
Extended ScanNumber(TextView field);
double ParseNumber(TextView text);

}  // namespace console
