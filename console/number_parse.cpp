// Placeholder: the number parser is being built.
#include "console/number_parse.h"

namespace console {
TextView FirstField(TextView text) { return text; }
Extended ScanNumber(TextView) { return 0; }
double ParseNumber(TextView text) { return ToDouble(ScanNumber(FirstField(text))); }
}  // namespace console
