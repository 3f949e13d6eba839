// Powers of ten in extended precision, shared by the number texts and the
// number parser so that both scale by exactly the same values.
#pragma once

#include "numbers/extended.h"

namespace numbers {

// 10^n for n >= 0: the exact 10^(n mod 8) times, for each set bit i of n div 8
// (lowest first), the constant 10^(8 * 2^i) held rounded to 64 bits, every
// product rounded to 64 bits. Above 4096, 10^4096 is taken out first. Every
// power up to 10^27 is exact.
Extended PowerOfTen(int n);

// The constant 10^(8 * 2^i), i from 0 (10^8) to 9 (10^4096), rounded once.
Extended LargePowerOfTen(int i);

}  // namespace numbers
