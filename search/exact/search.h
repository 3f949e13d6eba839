// The exact search's state: the output settings that have plans, each with
// what its plans need, and the steps that count, walk and rank them. The
// steps are each in a file of their own, as the argument at the entry point
// (exact_search.cpp) lists them:
//   output_settings.cpp  the output side: every setting in class order
//   count.cpp            the input settings of one output setting, counted
//                        and walked in rank order (Count, Advance)
//   filtered.cpp         the same under a bound or a list on N2_LS
//   listed.cpp           the same under a list of N31
//   rank.h               a setting as the caller sees it, and the merge of
//                        the settings' plans into rank order
//   small_numbers.h      the quotients, steps and gcd of the loops
#pragma once

#include "search/rational.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "search/chip.h"
#include "search/exact/small_numbers.h"
#include "search/exact_search.h"
#include "search/plan_limits.h"

namespace search::exact {

inline constexpr u64 kN2Max = u64{kHsMax} * kLsMax;   // N2_HS x N2_LS at most
inline constexpr u64 kVMax = u64{kN31Max} * kN2Max;   // largest v that can leave q <= 2^19
inline constexpr u32 kHsCount = kHsMax - kHsMin + 1;
inline constexpr int kClassShift = 5;
static_assert(kVcoMaxHz / (kF3MinHz * kHsMin) < kLsMax, "N2_LS <= 2^20 follows from f3 >= 2 kHz");
inline constexpr int kN31Shift = 28;                  // class < 2^23: 8 x (2^19 + 1) settings at most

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

    // What a count found: the plans, and the best of them (k0, h0).
    void Counted(u32 count, u32 k, u32 h) {
        plans = count;
        k0 = k;
        h0 = static_cast<std::uint8_t>(h);
    }
};

// f.template operator()<h>() for every N2_HS from the highest down,
// unrolled, so that each h is a constant where f divides by it.
template <class F>
inline void ForEachHsDown(F&& f) {
    [&]<u32... I>(std::integer_sequence<u32, I...>) {
        (f.template operator()<kHsMax - I>(), ...);
    }(std::make_integer_sequence<u32, kHsCount>{});
}
// The same while f returns true.
template <class F>
inline void ForEachHsDownWhile(F&& f) {
    [&]<u32... I>(std::integer_sequence<u32, I...>) {
        (f.template operator()<kHsMax - I>() && ...);
    }(std::make_integer_sequence<u32, kHsCount>{});
}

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
    [[gnu::noinline]] void CountListed(Setting& s);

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
    std::vector<u32> listedDivisors_;  // by listedKs_: bit d set where d divides that k
};

}  // namespace search::exact
