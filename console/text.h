// Texts are sequences of 16-bit character codes.
#pragma once

#include <string>
#include <string_view>

namespace console {

using Text = std::u16string;
using TextView = std::u16string_view;

// An ASCII text (the program's own texts) widened to character codes.
inline Text TextFromAscii(std::string_view ascii) { return Text(ascii.begin(), ascii.end()); }

inline bool TextEquals(TextView a, TextView b) { return a.size() == b.size() && a == b; }

}  // namespace console
