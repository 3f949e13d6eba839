// The input settings of one output setting: counted with their best (Count),
// and walked one after the other in rank order (Advance), N31 = k q and
// N2_HS N2_LS = k p with k a multiple of d_h for N2_HS = h.
#include "search/exact/search.h"

#include <limits>
#include <utility>

namespace search::exact {

// The input settings of one output setting, x = c m: counted, and the best.
void ExactSearch::Count(Setting& s, u64 c1, u64 v1) {
    // g = gcd(x, v) = g1 gcd(m, v1) with g1 = gcd(c, v), v1 = v / g1, c1 = c / g1.
    const u32 m = s.m;
    if (v1 > (u64{m} << 19)) return;  // q = v1 / gcd(m, v1) >= v1 / m > 2^19
    u32 gm;
    u64 q;
    // One division first, by the smaller of the two, then the binary gcd on
    // numbers of like size.
    if (v1 <= m) {
        const auto v32 = static_cast<u32>(v1);
        gm = Gcd32(v32, m % v32);
        q = v32 / gm;
    } else if (v1 <= std::numeric_limits<u32>::max()) {
        const auto v32 = static_cast<u32>(v1);
        gm = Gcd32(m, v32 % m);
        q = v32 / gm;
    } else {
        gm = Gcd32(m, static_cast<u32>(v1 % m));
        q = v1 / gm;
    }
    const u64 p = u_ * (c1 * (m / gm));  // u x / g, with x / g < 2^24
    if (q > kN31Max || p > kN2Max) return;
    const auto q32 = static_cast<u32>(q);
    const u32 kLo = (nLo_ + q32 - 1) / q32;
    const u32 kMax = nHi_ / q32;
    if (kLo > kMax) return;
    s.p = static_cast<u32>(p);
    s.q = q32;
    s.kMax = kMax;
    // Where the limits cannot refuse any k of this setting, the plain
    // count: N2_LS = k p / h lies between kLo p / 11 and kMax p / 4.
    if (filtered_) {
        if (!limits_.N31.only.empty()) {
            CountListed(s);
            return;
        }
        if (!limits_.N2_LS.only.empty() || u64{kLo} * s.p < u64{limits_.N2_LS.lo} * kHsMax ||
            u64{kMax} * s.p > u64{limits_.N2_LS.hi} * kHsMin) {
            CountFiltered(s, kLo);
            return;
        }
    }
    u32 plans = 0;
    u32 k0 = std::numeric_limits<u32>::max();
    u32 h0 = 0;
    // h from 11 down, each a constant, so that p mod 2h costs no division.
    // An N2_HS the limits refuse has d = 0, which counts nothing (DivSmall
    // by 0 is 0).
    const u32 allowed = hsAllowed_;
    auto one = [&]<u32 h>() {
        const u32 d = (allowed >> h) & 1 ? kSmall.d[h][s.p % (2 * h)] : 0;
        s.d[h - kHsMin] = static_cast<std::uint8_t>(d);
        const u32 n = DivSmall(kMax, d) - DivSmall(kLo - 1, d);
        if (n == 0) return;
        plans += n;
        const u32 first = (DivSmall(kLo - 1, d) + 1) * d;
        if (first < k0) {
            k0 = first;
            h0 = h;
        }
    };
    ForEachHsDown(one);
    s.Counted(plans, k0, h0);
}

bool ExactSearch::Advance(const Setting& s, u32& k, u32& h) const {
    for (u32 lower = h - 1; lower >= kHsMin; --lower) {
        if (Valid(s, k, lower)) {
            h = lower;
            return true;
        }
    }
    u32 next = std::numeric_limits<u32>::max();
    for (u32 hh = kHsMin; hh <= kHsMax; ++hh) {
        const u32 d = s.d[hh - kHsMin];
        if (d == 0) continue;  // an N2_HS the limits refuse
        const u32 candidate = filtered_ ? NextFiltered(s, hh, k + 1) : (DivSmall(k, d) + 1) * d;
        if (candidate != 0 && candidate < next && candidate <= s.kMax) {
            next = candidate;
        }
    }
    if (next == std::numeric_limits<u32>::max()) return false;
    k = next;
    for (u32 hh = kHsMax; hh >= kHsMin; --hh) {
        if (Valid(s, k, hh)) {
            h = hh;
            return true;
        }
    }
    return false;  // not reached: `next` is valid for some h
}

}  // namespace search::exact
