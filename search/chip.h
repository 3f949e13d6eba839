// The Si5328's rules in exact arithmetic, and the records every part of the
// search shares; the ranges themselves are in chip_ranges.h. Every value
// here is exact: frequencies are rationals in hertz, dividers are integers.
#pragma once

#include "search/rational.h"

#include <cstdint>
#include <numeric>

#include "search/chip_ranges.h"

namespace search {

// ---- the chip's rules ---------------------------------------------------------
// Every part of the program (the exact search, the nearest-plan search and
// the check of a typed plan) asks these and those of chip_ranges.h, so that
// none drifts from the others.

// f3 = FIN / N31 within its window.
inline bool F3InWindow(const Rational& f3, const Rational& lo, const Rational& hi) { return f3 >= lo && f3 <= hi; }
inline bool F3InWindow(const Rational& f3) {
    return F3InWindow(f3, Rational(Integer(kF3MinHz)), Rational(Integer(kF3MaxHz)));
}

// The N31 whose f3 = FIN / N31 lies in [f3Min, f3Max], with 1 <= N31 <=
// n31Max: lo to hi, none when lo > hi. FIN > 0, 0 < f3Min <= f3Max.
struct N31Range {
    std::uint32_t lo = 1, hi = 0;
    bool Empty() const { return lo > hi; }
};
inline N31Range N31Within(const Rational& FIN, const Rational& f3Min, const Rational& f3Max, std::uint32_t n31Max) {
    N31Range r;
    const Rational lo = FIN / f3Max, hi = FIN / f3Min;
    const Integer loInt = CeilDiv(Num(lo), Den(lo)), hiInt = FloorDiv(Num(hi), Den(hi));
    if (loInt > n31Max || hiInt < 1 || loInt > hiInt) return N31Range{1, 0};
    r.lo = loInt < 1 ? 1 : static_cast<std::uint32_t>(ToU64(loInt));
    r.hi = hiInt > n31Max ? n31Max : static_cast<std::uint32_t>(ToU64(hiInt));
    return r;
}
inline N31Range N31Within(const Rational& FIN) {
    return N31Within(FIN, Rational(Integer(kF3MinHz)), Rational(Integer(kF3MaxHz)), kN31Max);
}

// ---- records -----------------------------------------------------------------
// The dividers on the input side: f3 = FIN / N31, VCO = f3 x N2_HS x N2_LS.
struct InputSetting {
    std::uint32_t N31 = 0;
    std::uint32_t N2_HS = 0;
    std::uint32_t N2_LS = 0;
};

// The dividers on the output side and the VCO they need:
// F1 = VCO / (N1_HS x NC1_LS), F2 = VCO / (N1_HS x NC2_LS).
struct OutputSetting {
    std::uint32_t N1_HS = 0;
    std::uint32_t NC1_LS = 0;
    std::uint32_t NC2_LS = 0;
    Rational VCO;
};

// One whole setting of the six dividers.
struct Plan {
    std::uint32_t N31 = 0;
    std::uint32_t N2_HS = 0;
    std::uint32_t N2_LS = 0;
    std::uint32_t N1_HS = 0;
    std::uint32_t NC1_LS = 0;
    std::uint32_t NC2_LS = 0;
};

// x m / d (d > 0), reduced once from its terms: the common factors are
// found among the small ones, so that the exact numbers are only
// multiplied and divided. With x = a / b and m / d in lowest terms,
// gcd(a m, b d) = gcd(a, d) x gcd(m, b).
inline Rational TimesFraction(const Rational& x, std::uint64_t m, std::uint64_t d) {
    const std::uint64_t common = std::gcd(m, d);
    m /= common;
    d /= common;
    if (m == 0) return Rational(0);
    const Integer& a = Num(x);
    const Integer& b = Den(x);
    const std::uint64_t ga = std::gcd(RemainderOf(a, d), d), gb = std::gcd(RemainderOf(b, m), m);
    const Integer num = (ga == 1 ? a : Integer(a / ga)) * (m / gb);
    const Integer den = (gb == 1 ? b : Integer(b / gb)) * (d / ga);
    return ReducedRational(num, den);
}

// What a plan's dividers give from the reference FIN, exactly.
inline Rational F3Of(const Plan& p, const Rational& FIN) { return TimesFraction(FIN, 1, p.N31); }
inline Rational VcoOf(const Plan& p, const Rational& FIN) {
    return TimesFraction(FIN, std::uint64_t{p.N2_HS} * p.N2_LS, p.N31);
}
// FIN x N2 / (N31 x N1 x NC), in one step when N31 x N1 x NC fits in 64 bits.
inline Rational OutputOf(const Plan& p, std::uint32_t NC, const Rational& FIN) {
    const std::uint64_t n2 = std::uint64_t{p.N2_HS} * p.N2_LS, n1nc = std::uint64_t{p.N1_HS} * NC;
    if (n1nc <= UINT64_MAX / (p.N31 == 0 ? 1 : p.N31)) return TimesFraction(FIN, n2, n1nc * p.N31);
    return TimesFraction(VcoOf(p, FIN), 1, n1nc);
}
inline Rational F1Of(const Plan& p, const Rational& FIN) { return OutputOf(p, p.NC1_LS, FIN); }
inline Rational F2Of(const Plan& p, const Rational& FIN) { return OutputOf(p, p.NC2_LS, FIN); }

}  // namespace search
