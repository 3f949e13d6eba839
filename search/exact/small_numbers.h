// The small-integer arithmetic of the exact search's loops: the quotient by
// a divisor of at most 22 in one multiplication, the table of input steps
// d_h by N2_HS and p mod 2 N2_HS, and a binary gcd.
#pragma once

#include <bit>
#include <cstdint>
#include <utility>

#include "search/chip_ranges.h"
#include "search/input_split.h"

namespace search::exact {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

// n / d for n < 2^21 and 1 <= d <= 22 with one multiplication: with
// R = floor(2^40 / d) + 1, n R / 2^40 exceeds n / d by n (R d - 2^40) / (d 2^40)
// <= n / 2^40 < 1 / d, too little to reach the next whole number.
struct SmallTables {
    u64 reciprocal[2 * kHsMax + 1] = {};
    // d_h = 2h / gcd(2h, p) by h and p mod 2h.
    std::uint8_t d[kHsMax + 1][2 * kHsMax] = {};
};
inline constexpr SmallTables kSmall = [] {
    SmallTables t;
    for (u64 d = 1; d <= 2 * kHsMax; ++d) t.reciprocal[d] = (u64{1} << 40) / d + 1;
    for (u32 h = kHsMin; h <= kHsMax; ++h) {
        for (u32 r = 0; r < 2 * h; ++r) t.d[h][r] = static_cast<std::uint8_t>(InputStep(h, r));
    }
    return t;
}();
inline u32 DivSmall(u32 n, u32 d) { return static_cast<u32>((n * kSmall.reciprocal[d]) >> 40); }
inline bool IsMultiple(u32 n, u32 d) { return DivSmall(n, d) * d == n; }

inline u32 Gcd32(u32 a, u32 b) {
    if (a == 0) return b;
    if (b == 0) return a;
    const int shift = std::countr_zero(a | b);
    a >>= std::countr_zero(a);
    do {
        b >>= std::countr_zero(b);
        if (a > b) std::swap(a, b);
        b -= a;
    } while (b != 0);
    return a << shift;
}

}  // namespace search::exact
