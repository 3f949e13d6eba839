// The output side of the exact search: every output setting whose VCO lies
// in the window, NC1_LS = a m and NC2_LS = b m, put in class order (N1_HS
// descending, then the distance of the VCO from the middle ascending), each
// counted at once (count.cpp) and kept when it has a plan.
#include "search/exact/search.h"

#include <algorithm>
#include <numeric>

namespace search::exact {
namespace {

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

}  // namespace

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

}  // namespace search::exact
