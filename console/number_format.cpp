// Placeholder: the number texts are being built.
#include "console/number_format.h"

#include "console/screen.h"

namespace console {
DecimalForm ToDecimalForm(Extended) { return {}; }
std::string FormatNumber(Extended) { return " 0"; }
void WriteNumber(Extended value) { WriteText(FormatNumber(value) + " "); }
std::string FormatMasked(std::string_view, Extended) { return std::string(); }
}  // namespace console
