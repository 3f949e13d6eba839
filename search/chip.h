// The Si5328's divider ranges, and the records every part of the search
// shares. Every value here is exact: frequencies are rationals in hertz,
// dividers are integers.
#pragma once

#include "search/rational.h"

#include <cstdint>

namespace search {

// ---- the chip's ranges -----------------------------------------------------
inline constexpr std::uint32_t kN31Max = 1u << 19;      // N31: 1 to 2^19
inline constexpr std::uint32_t kHsMin = 4;              // N1_HS, N2_HS: 4 to 11
inline constexpr std::uint32_t kHsMax = 11;
inline constexpr std::uint32_t kLsMax = 1u << 20;       // N2_LS even 2..2^20; NCn_LS 1 or even up to 2^20
inline constexpr std::uint64_t kF3MinHz = 2'000;        // f3 = FIN / N31
inline constexpr std::uint64_t kF3MaxHz = 2'000'000;
inline constexpr std::uint64_t kVcoMinHz = 4'850'000'000;
inline constexpr std::uint64_t kVcoMaxHz = 5'670'000'000;
inline constexpr std::uint64_t kVcoMidHz = 5'260'000'000;  // the middle of the VCO window

// ---- the chip's rules ---------------------------------------------------------
// Every part of the program (the exact search, the nearest-plan search and
// the check of a typed plan) asks these, so that none drifts from the others.

// NC1_LS and NC2_LS: 1 or even, up to `most`.
inline constexpr bool IsOutputLs(std::uint32_t value, std::uint32_t most = kLsMax) {
    return value == 1 || (value % 2 == 0 && value >= 2 && value <= most);
}
// The same values by index, in increasing order: 0 -> 1, i -> 2i.
inline constexpr std::uint32_t OutputLsAt(std::uint32_t index) { return index == 0 ? 1 : 2 * index; }
// The index of the largest output divider at or below x (x >= 1).
inline constexpr std::uint32_t OutputLsIndexAtOrBelow(std::uint64_t x) { return static_cast<std::uint32_t>(x / 2); }
// N2_LS: even, 2 to `most`.
inline constexpr bool IsFeedbackLs(std::uint32_t value, std::uint32_t most = kLsMax) {
    return value % 2 == 0 && value >= 2 && value <= most;
}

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
// The references some N31 can take at all: FIN from f3's least, 2 kHz, to
// the largest N31 times f3's largest, 2^19 x 2 MHz = 1,048,576 MHz.
inline constexpr std::uint64_t kFinMinHz = kF3MinHz;
inline constexpr std::uint64_t kFinMaxHz = std::uint64_t{kN31Max} * kF3MaxHz;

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

// What a plan's dividers give from the reference FIN, exactly.
inline Rational F3Of(const Plan& p, const Rational& FIN) { return FIN / p.N31; }
inline Rational VcoOf(const Plan& p, const Rational& FIN) {
    return FIN * Integer(std::uint64_t{p.N2_HS} * p.N2_LS) / p.N31;
}
inline Rational F1Of(const Plan& p, const Rational& FIN) {
    return VcoOf(p, FIN) / Integer(std::uint64_t{p.N1_HS} * p.NC1_LS);
}
inline Rational F2Of(const Plan& p, const Rational& FIN) {
    return VcoOf(p, FIN) / Integer(std::uint64_t{p.N1_HS} * p.NC2_LS);
}

}  // namespace search
