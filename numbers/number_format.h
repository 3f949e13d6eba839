// The display format of numbers: at most 15 significant digits, a sign
// position in front, and the masked fixed-point field of the Fcomp rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "numbers/extended.h"

namespace numbers {

struct DecimalForm {
    enum class Kind { Finite, Zero, Infinite };
    Kind kind = Kind::Zero;
    bool negative = false;
    uint64_t digits = 0;  // 18 significant digits (finite only)
    int exponent = 0;     // decimal exponent of the leading digit
};

DecimalForm ToDecimalForm(Extended value);
std::string FormatNumber(Extended value);
std::string FormatMasked(std::string_view mask, Extended value);

}  // namespace numbers
