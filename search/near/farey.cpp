/*
 * Jumps a Farey walk over evenly stepped fractions that cannot have an input setting, leaving s as
 * single steps would.
 */
#include "search/near/farey.h"

namespace search::near {

bool SkipRun(FareyStep& s, const RunRule& rule) {
    const i64 C = s.p - s.np, D = s.q - s.nq;
    if (D <= 0) return false;
    const i64 T = (rule.nHi - s.q) / D;
    if (T < 3 || 2 * (s.q + D) <= rule.nHi) return false;
    // Rounds up: q = 50, D = 3, nLo = 60 gives t = 4, denominator 62.
    const i64 tMin = s.q + D >= rule.nLo ? 1 : (rule.nLo - s.q + D - 1) / D;
    i64 best = T;
    for (std::uint32_t h = rule.hsMin; h <= rule.hsMax; ++h) {
        // p_t mod 2h, stepped by C mod 2h: the first t within one period.
        const i64 m = 2 * i64{h};
        i64 rest = (s.p + tMin * C) % m;  // p_t >= 0
        // C may be negative; a step in [0, m) lets one subtraction keep rest reduced.
        const i64 step = (C % m + m) % m;
        for (i64 t = tMin; t < tMin + m && t < best; ++t) {
            if (rest == 0) {
                best = t;
                break;
            }
            rest += step;
            if (rest >= m) rest -= m;
        }
    }
    if (best <= 1) return false;
    // The neighbour is point best - 1, computed before p and q change.
    s.np = s.p + (best - 1) * C;
    s.nq = s.q + (best - 1) * D;
    s.p += best * C;
    s.q += best * D;
    return true;
}

}  // namespace search::near
