#include "search/exact_search.h"

#include "search/input_split.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>
#include <utility>

// How the search derives every plan instead of trying dividers.
//
// Output side. NC1_LS / NC2_LS = F2 / F1 = a / b in lowest terms, so
// NC1_LS = a m and NC2_LS = b m for a whole m > 0, and VCO = F1 N1_HS a m.
// Each divider must be 1 or even: m > 1 makes both above 1, and as a and b
// are not both even, m must then be even; m = 1 works when a and b are each
// 1 or even. For each N1_HS the VCO
// window gives an interval of m, computed once with GMP.
//
// Input side. F1 / FIN = u / v in lowest terms, x = N1_HS NC1_LS, so
// VCO / FIN = u x / v = p / q in lowest terms with g = gcd(x, v), q = v / g,
// p = u x / g. N2_HS N2_LS / N31 = p / q gives N31 = k q, N2_HS N2_LS = k p for
// a whole k > 0. The f3 window and N31 <= 2^19 bound k by
// [ceil(NLo / q), floor(NHi / q)]. For N2_HS = h, N2_LS = k p / h is an even
// whole number exactly when d_h = 2h / gcd(2h, p) divides k (input_split.h;
// p mod 2h gives the same d_h, so a table by h and p mod 2h holds them):
// the input settings of one VCO are counted in a few multiplications per h. N2_LS never
// exceeds 2^20 there: N2_HS N2_LS = N31 VCO / FIN <= VCO / 2 kHz. Since
// x < 2^24, q <= 2^19 needs v <= 2^19 x 11 x 2^20 and p <= 11 x 2^20 needs
// u <= 11 x 2^20: both are checked once, after which every number in the
// loops fits 64 bits.
//
// Ranking (the order of plan_rank.h). Between two plans the keys are N31,
// then N1_HS, the distance of the VCO from the middle, N2_HS and the VCO.
// All but N31 and N2_HS belong to
// the output setting, so the output settings are put once in the order of
// (N1_HS descending, distance ascending); a "class" is a run of settings equal
// on both (at most two: one VCO below the middle, one above). A plan's rank is
// then the 64-bit key (N31, class, 15 - N2_HS, lower or upper VCO of the
// class), and a heap merges the settings' own plan sequences, each in the
// order k ascending, then N2_HS descending.

namespace search {
namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

constexpr u64 kN2Max = u64{kHsMax} * kLsMax;        // N2_HS x N2_LS at most
constexpr u64 kVMax = u64{kN31Max} * kN2Max;        // largest v that can leave q <= 2^19
constexpr u32 kHsCount = kHsMax - kHsMin + 1;
constexpr int kClassShift = 5;
static_assert(kVcoMaxHz / (kF3MinHz * kHsMin) < kLsMax, "N2_LS <= 2^20 follows from f3 >= 2 kHz");
constexpr int kN31Shift = 28;                       // class < 2^23: 8 x (2^19 + 1) settings at most

// floor and ceil of a rational >= 0, as an integer no larger than `limit`.
u64 FloorAtMost(const Rational& value, u64 limit) {
    const Integer f = FloorDiv(Num(value), Den(value));
    if (f < 0) return 0;
    if (f > limit) return limit;
    return ToU64(f);
}
u64 CeilAtMost(const Rational& value, u64 limit) {
    const Integer c = CeilDiv(Num(value), Den(value));
    if (c < 0) return 0;
    if (c > limit) return limit;
    return ToU64(c);
}

// n / d for n < 2^21 and 1 <= d <= 22 with one multiplication: with
// R = floor(2^40 / d) + 1, n R / 2^40 exceeds n / d by n (R d - 2^40) / (d 2^40)
// <= n / 2^40 < 1 / d, too little to reach the next whole number.
struct SmallTables {
    u64 reciprocal[2 * kHsMax + 1] = {};
    // d_h = 2h / gcd(2h, p) by h and p mod 2h.
    std::uint8_t d[kHsMax + 1][2 * kHsMax] = {};
};
constexpr SmallTables kSmall = [] {
    SmallTables t;
    for (u64 d = 1; d <= 2 * kHsMax; ++d) t.reciprocal[d] = (u64{1} << 40) / d + 1;
    for (u32 h = kHsMin; h <= kHsMax; ++h) {
        for (u32 r = 0; r < 2 * h; ++r) t.d[h][r] = static_cast<std::uint8_t>(InputStep(h, r));
    }
    return t;
}();
inline u32 DivSmall(u32 n, u32 d) { return static_cast<u32>((n * kSmall.reciprocal[d]) >> 40); }
inline bool IsMultiple(u32 n, u32 d) { return DivSmall(n, d) * d == n; }

u32 Gcd32(u32 a, u32 b) {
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

// One output setting that has at least one input setting, with what its
// plans need: N31 = k q, N2_HS N2_LS = k p.
struct Setting {
    u32 m = 0;      // NC1_LS = a m, NC2_LS = b m
    u32 cls = 0;    // rank of its (N1_HS, distance) class
    u32 p = 0;
    u32 q = 0;
    u32 kMax = 0;   // floor(NHi / q); every k starts at ceil(NLo / q)
    u32 plans = 0;  // at most 8 x 2^19
    u32 k0 = 0;     // its best plan: the smallest k, the highest N2_HS at it
    std::uint8_t h0 = 0;
    std::uint8_t n1 = 0;
    std::uint8_t upper = 0;             // the upper VCO of a two-setting class
    std::uint8_t d[kHsCount] = {};      // d_h for h = 4..11
};

// The k of one setting whose N2_LS = k p / h lies within lo..hi, by h: from
// max(kLo, ceil(lo h / p)) to min(kMax, floor(hi h / p)). Where kLo or kMax
// already meets a bound no quotient is needed; the others come from one
// reciprocal of p, put right by a multiplication.
struct LsWindow {
    u64 p = 1, kLo = 0, kMax = 0, kLoP = 0, kMaxP = 0, lo = 0, hi = 0;
    double inverse = 1;
    LsWindow() = default;
    LsWindow(u64 p_, u64 kLo_, u64 kMax_, u32 lo_, u32 hi_)
        : p(p_), kLo(kLo_), kMax(kMax_), kLoP(kLo_ * p_), kMaxP(kMax_ * p_), lo(lo_), hi(hi_), inverse(1.0 / p_) {}
    u64 FloorDiv(u64 x) const {
        u64 t = static_cast<u64>(static_cast<double>(x) * inverse);
        while (t > 0 && t * p > x) --t;
        return t + ((t + 1) * p <= x);  // the product is off by less than one
    }
    // None at any h.
    bool Empty() const { return kLoP > hi * kHsMax || kMaxP < lo * kHsMin; }
    // floor(hi h / p), at most kMax, falls with h: false when it is below
    // kLo, so that no lower h has any k either.
    bool Top(u32 h, u64& to) const {
        const u64 bound = hi * h;
        if (kLoP > bound) return false;
        to = kMaxP <= bound ? kMax : FloorDiv(bound);
        return true;
    }
    // ceil(lo h / p), at least kLo.
    u64 Bottom(u32 h) const {
        const u64 bound = lo * h;
        return kLoP >= bound ? kLo : std::max(kLo, FloorDiv(bound + p - 1));
    }
};

class ExactSearch {
public:
    ExactSearch(const Rational& F1, const Rational& F2, const Rational& FIN, const PlanLimits& limits);

    u64 exactPlans = 0;
    u64 inWindow = 0;
    std::vector<Setting> settings;  // those with plans, in class order

    bool Valid(const Setting& s, u32 k, u32 h) const {
        if (filtered_) return ValidFiltered(s, k, h);
        return k <= s.kMax && IsMultiple(k, s.d[h - kHsMin]);
    }
    // The plan after (k, h) of the same setting; false when there is none.
    bool Advance(const Setting& s, u32& k, u32& h) const;
    static u64 Key(const Setting& s, u32 k, u32 h) {
        return (u64{k} * s.q << kN31Shift) | (u64{s.cls} << kClassShift) |
               (u64{15 - h} << 1) | s.upper;
    }
    Plan PlanOf(const Setting& s, u32 k, u32 h) const {
        Plan plan;
        plan.N31 = k * s.q;
        plan.N2_HS = h;
        plan.N2_LS = static_cast<u32>(u64{k} * s.p / h);
        plan.N1_HS = s.n1;
        plan.NC1_LS = a_ * s.m;
        plan.NC2_LS = b_ * s.m;
        return plan;
    }
    RankedOutputSetting Ranked(const Setting& s) const;

private:
    // For a listed N31 and one q: the k = N31 / q of the listed N31 that are
    // multiples of q within nLo..nHi, ascending, and by d how many of them
    // are multiples of d and the least of those. It depends on q alone, so
    // it is made once for each q met.
    struct ListedK {
        u32 begin = 0, end = 0;  // listedKs_[begin..end)
        u32 count[2 * kHsMax + 1] = {};
        u32 first[2 * kHsMax + 1] = {};
    };
    const ListedK& ListedFor(u32 q);
    const ListedK& Listed(u32 q) const { return listed_[listedIndex_[q] - 1]; }
    [[gnu::noinline]] void CountListed(Setting& s, u32 kLo);  // kLo = ceil(NLo / q)

    void Count(Setting& s, u64 c1, u64 v1);
    // Where the limits list N31 or bound N2_LS, which the arithmetic above
    // cannot count: each k is checked against them.
    bool ValidFiltered(const Setting& s, u32 k, u32 h) const;
    u32 NextFiltered(const Setting& s, u32 h, u32 from) const;  // the least valid k >= from, 0 for none
    [[gnu::noinline]] void CountFiltered(Setting& s, u64 kLo) const;  // kLo = ceil(NLo / q)
    u32 KLo(const Setting& s) const { return (nLo_ + s.q - 1) / s.q; }

    PlanLimits limits_;
    bool filtered_ = false;
    u32 hsAllowed_ = 0;  // bit h: N2_HS = h allowed

    Rational F1_;
    u32 a_ = 0, b_ = 0;
    u64 u_ = 0, v_ = 0;
    u32 nLo_ = 0, nHi_ = 0;

    std::vector<u32> listedIndex_;  // by q: 1 + its place in listed_, 0 before it is made
    std::vector<ListedK> listed_;
    std::vector<u32> listedKs_;
};

ExactSearch::ExactSearch(const Rational& F1, const Rational& F2, const Rational& FIN, const PlanLimits& limits)
    : limits_(limits), filtered_(!limits.N2_LS.Free() || !limits.N31.only.empty()), F1_(F1) {
    for (u32 h = kHsMin; h <= kHsMax; ++h) hsAllowed_ |= limits.N2_HS.Allows(h) ? u32{1} << h : 0;
    if (Sign(F1) <= 0 || Sign(F2) <= 0 || Sign(FIN) <= 0) return;
    const Rational ratio = F2 / F1;
    if (Num(ratio) > kLsMax || Den(ratio) > kLsMax) return;
    a_ = static_cast<u32>(ToU64(Num(ratio)));
    b_ = static_cast<u32>(ToU64(Den(ratio)));
    const bool mOneWorks = IsOutputLs(a_) && IsOutputLs(b_);
    const u64 mCap = kLsMax / std::max(a_, b_);

    // The input side's limits, or none when no VCO can be reached.
    bool inputPossible = false;
    const Rational perFin = F1 / FIN;
    if (Num(perFin) <= kN2Max && Den(perFin) <= kVMax) {
        u_ = ToU64(Num(perFin));
        v_ = ToU64(Den(perFin));
        Rational f3Min{Integer(kF3MinHz)}, f3Max{Integer(kF3MaxHz)};
        if (limits.f3Min && *limits.f3Min > f3Min) f3Min = *limits.f3Min;
        if (limits.f3Max && *limits.f3Max < f3Max) f3Max = *limits.f3Max;
        const N31Range n31 = f3Min <= f3Max ? N31Within(FIN, f3Min, f3Max, kN31Max) : N31Range{1, 0};
        nLo_ = std::max(n31.lo, limits.N31.Least());
        nHi_ = std::min(n31.hi, limits.N31.Most());
        inputPossible = !n31.Empty() && nLo_ <= nHi_;
        if (inputPossible && !limits.N31.only.empty()) listedIndex_.assign(u64{nHi_} + 1, 0);
    }

    Rational vcoMin{Integer(kVcoMinHz)}, vcoMax{Integer(kVcoMaxHz)};
    if (limits.vcoMin && *limits.vcoMin > vcoMin) vcoMin = *limits.vcoMin;
    if (limits.vcoMax && *limits.vcoMax < vcoMax) vcoMax = *limits.vcoMax;
    // The bounds on NC1_LS = a m and NC2_LS = b m as bounds on m.
    const u64 mFloor =
        std::max<u64>({1, (u64{limits.NC1_LS.Least()} + a_ - 1) / a_, (u64{limits.NC2_LS.Least()} + b_ - 1) / b_});
    const u64 mCeil = std::min<u64>(limits.NC1_LS.Most() / a_, limits.NC2_LS.Most() / b_);
    const Rational twiceMid{Integer(2 * kVcoMidHz)};
    constexpr u64 kMLimit = u64{kLsMax} * 2;
    constexpr u64 kTLimit = u64{kLsMax} * 8;
    // For each N1_HS, VCO = c m with m from mLo to mHi.
    struct Range {
        Rational c;
        u64 mLo = 0, mHi = 0;
    };
    Range ranges[kHsMax + 1];
    u64 upTo = 0;  // at most this many settings
    for (u32 n1 = kHsMax; n1 >= kHsMin; --n1) {
        Range& r = ranges[n1];
        r.c = F1 * Integer(u64{n1} * a_);
        if (!limits.N1_HS.Allows(n1) || vcoMin > vcoMax) continue;  // mLo > mHi: none
        r.mLo = std::max(CeilAtMost(vcoMin / r.c, kMLimit), mFloor);
        r.mHi = std::min({FloorAtMost(vcoMax / r.c, kMLimit), mCap, mCeil});
        if (r.mLo <= r.mHi) upTo += (r.mHi - r.mLo) / 2 + 2;
    }
    if (inputPossible) settings.reserve(upTo);

    std::vector<u32> ms;
    u32 cls = 0;
    bool classOpen = false;
    for (u32 n1 = kHsMax; n1 >= kHsMin; --n1) {
        const Range& r = ranges[n1];
        const Rational& c = r.c;
        ms.clear();
        if (mOneWorks && r.mLo <= 1 && 1 <= r.mHi) ms.push_back(1);
        for (u64 m = std::max<u64>(2, r.mLo + (r.mLo & 1)); m <= r.mHi; m += 2) ms.push_back(static_cast<u32>(m));
        if (!limits.NC1_LS.only.empty() || !limits.NC2_LS.only.empty()) {
            std::erase_if(ms, [&](u32 m) { return !limits.NC1_LS.Allows(a_ * m) || !limits.NC2_LS.Allows(b_ * m); });
        }
        inWindow += ms.size();
        if (!inputPossible || ms.empty()) continue;

        // |c m1 - mid| < |c m2 - mid| exactly when (m1 - m2)(m1 + m2 - T) < 0
        // with T = 2 mid / c: only floor(T) and whether T is whole matter.
        const Rational T = twiceMid / c;
        const u64 floorT = FloorAtMost(T, kTLimit);
        const bool wholeT = Den(T) == 1 && floorT < kTLimit;
        // ms[0..split) lie at or below the middle, ms[split..) above it.
        const std::size_t split = static_cast<std::size_t>(
            std::partition_point(ms.begin(), ms.end(), [&](u32 m) { return 2 * u64{m} <= floorT; }) -
            ms.begin());
        std::size_t below = split, above = split;  // next: ms[below - 1], ms[above]
        // x = N1_HS NC1_LS = cx m, and gcd(x, v) = g1 gcd(m, v / g1) with g1 = gcd(cx, v).
        const u64 cx = u64{n1} * a_;
        const u64 g1 = std::gcd(cx, v_);
        auto emit = [&](u32 m, bool sameClass) {
            Setting s;
            s.m = m;
            s.n1 = static_cast<std::uint8_t>(n1);
            if (sameClass) {
                s.upper = 1;
            } else if (classOpen) {
                ++cls;
            }
            classOpen = true;
            s.cls = cls;
            Count(s, cx / g1, v_ / g1);
            if (s.plans > 0) {
                exactPlans += s.plans;
                settings.push_back(s);
            }
        };
        while (below > 0 || above < ms.size()) {
            if (below == 0) {
                emit(ms[above++], false);
            } else if (above == ms.size()) {
                emit(ms[--below], false);
            } else {
                const u64 sum = u64{ms[below - 1]} + ms[above];
                if (sum > floorT) {
                    emit(ms[--below], false);
                } else if (sum == floorT && wholeT) {
                    emit(ms[--below], false);
                    emit(ms[above++], true);
                } else {
                    emit(ms[above++], false);
                }
            }
        }
    }
}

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
            CountListed(s, kLo);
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
    [&]<u32... I>(std::integer_sequence<u32, I...>) {
        (one.template operator()<kHsMax - I>(), ...);
    }(std::make_integer_sequence<u32, kHsCount>{});
    s.plans = plans;
    s.k0 = k0;
    s.h0 = static_cast<std::uint8_t>(h0);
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

bool ExactSearch::ValidFiltered(const Setting& s, u32 k, u32 h) const {
    const u32 d = s.d[h - kHsMin];
    if (k > s.kMax || d == 0 || k % d != 0) return false;
    return limits_.N31.Allows(k * s.q) && limits_.N2_LS.Allows(static_cast<u32>(u64{k} * s.p / h));
}

u32 ExactSearch::NextFiltered(const Setting& s, u32 h, u32 from) const {
    const u64 d = s.d[h - kHsMin];
    if (d == 0) return 0;
    // N2_LS = k p / h within its bounds: k from ceil(lo h / p) to floor(hi h / p).
    u64 lo = std::max<u64>({from, KLo(s), (u64{limits_.N2_LS.lo} * h + s.p - 1) / s.p});
    const u64 hi = std::min<u64>(s.kMax, u64{limits_.N2_LS.hi} * h / s.p);
    if (lo > hi) return 0;
    if (!limits_.N31.only.empty()) {
        const ListedK& e = Listed(s.q);
        const u32* ks = listedKs_.data();
        for (const u32* k = std::lower_bound(ks + e.begin, ks + e.end, lo); k != ks + e.end && *k <= hi; ++k) {
            if (*k % d == 0 && limits_.N2_LS.Allows(static_cast<u32>(u64{*k} * s.p / h))) return *k;
        }
        return 0;
    }
    if (!limits_.N2_LS.only.empty()) {
        const auto& only = limits_.N2_LS.only;
        for (auto it = std::lower_bound(only.begin(), only.end(), (lo * s.p + h - 1) / h); it != only.end(); ++it) {
            if (u64{*it} * h % s.p != 0) continue;
            const u64 k = u64{*it} * h / s.p;
            if (k > hi) break;
            if (k % d == 0) return static_cast<u32>(k);
        }
        return 0;
    }
    const u64 k = (lo + d - 1) / d * d;
    return k <= hi ? static_cast<u32>(k) : 0;
}

void ExactSearch::CountFiltered(Setting& s, u64 kLo) const {
    u32 plans = 0, k0 = std::numeric_limits<u32>::max(), h0 = 0;
    const bool listed = !limits_.N2_LS.only.empty();  // N31 listed is CountListed's
    if (!listed) {
        // N2_LS bounded. h from 11 down, each a constant (as in Count); once
        // none is left at h, the lower h have none either and keep d = 0.
        const LsWindow w(s.p, kLo, s.kMax, limits_.N2_LS.lo, limits_.N2_LS.hi);
        if (w.Empty()) return;
        auto one = [&]<u32 h>() {
            u64 hi = 0;
            if (!w.Top(h, hi)) return false;
            const u32 d = (hsAllowed_ >> h) & 1 ? kSmall.d[h][s.p % (2 * h)] : 0;
            s.d[h - kHsMin] = static_cast<std::uint8_t>(d);
            if (d == 0) return true;
            const u64 lo = w.Bottom(h);
            if (lo > hi) return true;
            const u32 first = (DivSmall(static_cast<u32>(lo) - 1, d) + 1) * d;  // lo >= kLo >= 1
            if (first > hi) return true;
            plans += DivSmall(static_cast<u32>(hi), d) - DivSmall(first - 1, d);
            if (first < k0) {
                k0 = first;
                h0 = h;
            }
            return true;
        };
        [&]<u32... I>(std::integer_sequence<u32, I...>) {
            (one.template operator()<kHsMax - I>() && ...);
        }(std::make_integer_sequence<u32, kHsCount>{});
        s.plans = plans;
        s.k0 = k0;
        s.h0 = static_cast<std::uint8_t>(h0);
        return;
    }
    for (u32 h = kHsMax; h >= kHsMin; --h) {
        const u32 d = (hsAllowed_ >> h) & 1 ? kSmall.d[h][s.p % (2 * h)] : 0;
        s.d[h - kHsMin] = static_cast<std::uint8_t>(d);
        const u32 first = NextFiltered(s, h, 0);
        if (first == 0) continue;
        if (first < k0) {
            k0 = first;
            h0 = h;
        }
        if (listed) {
            for (u32 k = first; k != 0; k = NextFiltered(s, h, k + 1)) ++plans;
        } else {  // multiples of d from first to the last within the bounds
            const u32 last = static_cast<u32>(std::min<u64>(s.kMax, u64{limits_.N2_LS.hi} * h / s.p));
            plans += (last - first) / d + 1;
        }
    }
    s.plans = plans;
    s.k0 = k0;
    s.h0 = static_cast<std::uint8_t>(h0);
}

const ExactSearch::ListedK& ExactSearch::ListedFor(u32 q) {
    u32& slot = listedIndex_[q];
    if (slot != 0) return listed_[slot - 1];
    ListedK e;
    e.begin = static_cast<u32>(listedKs_.size());
    const auto& only = limits_.N31.only;
    const auto from = std::lower_bound(only.begin(), only.end(), nLo_);
    const auto to = std::upper_bound(from, only.end(), nHi_);
    const u32 kLo = (nLo_ + q - 1) / q, kMax = nHi_ / q;
    // The shorter way: through the list, or through the multiples of q.
    if (static_cast<u64>(to - from) <= u64{kMax} - kLo + 1) {
        for (auto it = from; it != to; ++it) {
            if (*it % q == 0) listedKs_.push_back(*it / q);
        }
    } else {
        for (u32 k = kLo; k <= kMax; ++k) {
            if (std::binary_search(from, to, k * q)) listedKs_.push_back(k);
        }
    }
    e.end = static_cast<u32>(listedKs_.size());
    for (u32 i = e.begin; i < e.end; ++i) {
        const u32 k = listedKs_[i];
        for (u32 d = 1; d <= 2 * kHsMax; ++d) {
            if (!IsMultiple(k, d)) continue;
            if (e.count[d]++ == 0) e.first[d] = k;
        }
    }
    listed_.push_back(e);
    slot = static_cast<u32>(listed_.size());
    return listed_.back();
}

// N31 listed: the setting's input settings from the k of its q alone.
void ExactSearch::CountListed(Setting& s, u32 kLo) {
    const ListedK& e = ListedFor(s.q);
    if (e.begin == e.end) return;
    u32 plans = 0, k0 = std::numeric_limits<u32>::max(), h0 = 0;
    const u32* ks = listedKs_.data();
    auto take = [&](u32 k, u32 h) {
        ++plans;
        if (k < k0) {
            k0 = k;
            h0 = h;
        }
    };
    // Every k of h by the table of its d.
    auto all = [&](u32 d, u32 h) {
        plans += e.count[d];
        if (e.count[d] != 0 && e.first[d] < k0) {
            k0 = e.first[d];
            h0 = h;
        }
    };
    const bool lsFree = limits_.N2_LS.Free(), lsListed = !limits_.N2_LS.only.empty();
    // h from 11 down, each a constant (as in Count); d = 0 counts nothing.
    if (lsFree) {
        auto free = [&]<u32 h>() {
            const u32 d = (hsAllowed_ >> h) & 1 ? kSmall.d[h][s.p % (2 * h)] : 0;
            s.d[h - kHsMin] = static_cast<std::uint8_t>(d);
            all(d, h);
        };
        [&]<u32... I>(std::integer_sequence<u32, I...>) {
            (free.template operator()<kHsMax - I>(), ...);
        }(std::make_integer_sequence<u32, kHsCount>{});
        s.plans = plans;
        s.k0 = k0;
        s.h0 = static_cast<std::uint8_t>(h0);
        return;
    }
    LsWindow w;
    if (!lsListed) {
        w = LsWindow(s.p, kLo, s.kMax, limits_.N2_LS.lo, limits_.N2_LS.hi);
        if (w.Empty()) return;
    }
    // Under an N2_LS bound, once none is left at h, the lower h have none
    // either and keep d = 0.
    auto one = [&]<u32 h>() {
        u64 to = s.kMax;
        if (!lsListed && !w.Top(h, to)) return false;
        const u32 d = (hsAllowed_ >> h) & 1 ? kSmall.d[h][s.p % (2 * h)] : 0;
        s.d[h - kHsMin] = static_cast<std::uint8_t>(d);
        if (d == 0) return true;
        if (lsListed) {
            for (u32 i = e.begin; i < e.end; ++i) {
                const u32 k = ks[i];
                if (IsMultiple(k, d) && limits_.N2_LS.Allows(static_cast<u32>(u64{k} * s.p / h))) take(k, h);
            }
            return true;
        }
        const u64 from = w.Bottom(h);
        if (from <= kLo && to >= s.kMax) {
            all(d, h);
            return true;
        }
        for (u32 i = e.begin; i < e.end && ks[i] <= to; ++i) {
            if (ks[i] >= from && IsMultiple(ks[i], d)) take(ks[i], h);
        }
        return true;
    };
    [&]<u32... I>(std::integer_sequence<u32, I...>) {
        (one.template operator()<kHsMax - I>() && ...);
    }(std::make_integer_sequence<u32, kHsCount>{});
    s.plans = plans;
    s.k0 = k0;
    s.h0 = static_cast<std::uint8_t>(h0);
}

RankedOutputSetting ExactSearch::Ranked(const Setting& s) const {
    RankedOutputSetting r;
    r.setting.N1_HS = s.n1;
    r.setting.NC1_LS = a_ * s.m;
    r.setting.NC2_LS = b_ * s.m;
    r.setting.VCO = F1_ * Integer(u64{s.n1} * a_ * s.m);
    r.plans = s.plans;
    const Plan best = PlanOf(s, s.k0, s.h0);
    r.best.N31 = best.N31;
    r.best.N2_HS = best.N2_HS;
    r.best.N2_LS = best.N2_LS;
    return r;
}

// The plans of some settings merged into rank order: a heap holding each
// setting's next plan, by its key, whose bits 1..4 hold 15 - N2_HS.
class PlanMerge {
public:
    PlanMerge(const ExactSearch& search, const std::vector<u32>& which) : search_(search) {
        heap_.reserve(which.size());
        for (u32 index : which) {
            const Setting& s = search.settings[index];
            heap_.push_back({ExactSearch::Key(s, s.k0, s.h0), index, s.k0});
        }
        for (std::size_t i = heap_.size() / 2; i-- > 0;) SiftDown(i);
    }

    bool Next(Plan& plan) {
        if (heap_.empty()) return false;
        Entry& top = heap_[0];
        const Setting& s = search_.settings[top.setting];
        u32 h = 15 - static_cast<u32>((top.key >> 1) & 15);
        plan = search_.PlanOf(s, top.k, h);
        if (search_.Advance(s, top.k, h)) {
            top.key = ExactSearch::Key(s, top.k, h);
        } else {
            heap_[0] = heap_.back();
            heap_.pop_back();
        }
        if (!heap_.empty()) SiftDown(0);
        return true;
    }

private:
    struct Entry {
        u64 key;
        u32 setting;
        u32 k;
    };
    void SiftDown(std::size_t i) {
        const Entry moving = heap_[i];
        const std::size_t n = heap_.size();
        for (;;) {
            std::size_t child = 2 * i + 1;
            if (child >= n) break;
            if (child + 1 < n && heap_[child + 1].key < heap_[child].key) ++child;
            if (heap_[child].key >= moving.key) break;
            heap_[i] = heap_[child];
            i = child;
        }
        heap_[i] = moving;
    }

    const ExactSearch& search_;
    std::vector<Entry> heap_;
};

}  // namespace

ExactSearchResult FindExactPlans(const Rational& F1, const Rational& F2, const Rational& FIN,
                                 std::size_t bestPlans, std::size_t bestOutputSettings) {
    return FindExactPlans(F1, F2, FIN, bestPlans, bestOutputSettings, PlanLimits{});
}

ExactSearchResult FindExactPlans(const Rational& F1, const Rational& F2, const Rational& FIN,
                                 std::size_t bestPlans, std::size_t bestOutputSettings, const PlanLimits& limits) {
    const ExactSearch search(F1, F2, FIN, limits);
    ExactSearchResult result;
    result.exactPlans = search.exactPlans;
    result.outputSettingsCount = search.settings.size();
    result.outputSettingsInWindow = search.inWindow;
    if (search.inWindow == 0) {
        result.reason = NoPlanReason::NoOutputSetting;
    } else if (search.exactPlans == 0) {
        result.reason = NoPlanReason::NoInputSetting;
    }

    // The settings ranked by their best plan, as far as either list needs.
    // The best N plans all come from the N best settings: any other setting's
    // best plan already has N better ones, one from each of those.
    const std::size_t total = search.settings.size();
    const std::size_t planSettings = std::min(bestPlans, total);
    const std::size_t listed = std::min(bestOutputSettings, total);
    const std::size_t ranked = std::max(planSettings, listed);
    std::vector<std::pair<u64, u32>> order(total);
    for (std::size_t i = 0; i < total; ++i) {
        const Setting& s = search.settings[i];
        order[i] = {ExactSearch::Key(s, s.k0, s.h0), static_cast<u32>(i)};
    }
    if (ranked < total / 8) {
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(ranked), order.end());
    } else {
        std::sort(order.begin(), order.end());
    }

    result.outputSettings.reserve(listed);
    for (std::size_t i = 0; i < listed; ++i) {
        result.outputSettings.push_back(search.Ranked(search.settings[order[i].second]));
    }

    std::vector<u32> which(planSettings);
    for (std::size_t i = 0; i < planSettings; ++i) which[i] = order[i].second;
    PlanMerge merge(search, which);
    const u64 wanted = std::min<u64>(bestPlans, search.exactPlans);
    result.best.reserve(static_cast<std::size_t>(wanted));
    Plan plan;
    while (result.best.size() < wanted && merge.Next(plan)) result.best.push_back(plan);
    return result;
}

void ForEachExactPlan(const Rational& F1, const Rational& F2, const Rational& FIN,
                      const std::function<bool(const Plan&)>& take) {
    ForEachExactPlan(F1, F2, FIN, PlanLimits{}, take);
}

void ForEachExactPlan(const Rational& F1, const Rational& F2, const Rational& FIN, const PlanLimits& limits,
                      const std::function<bool(const Plan&)>& take) {
    const ExactSearch search(F1, F2, FIN, limits);
    std::vector<u32> all(search.settings.size());
    std::iota(all.begin(), all.end(), u32{0});
    PlanMerge merge(search, all);
    Plan plan;
    while (merge.Next(plan)) {
        if (!take(plan)) return;
    }
}

}  // namespace search
