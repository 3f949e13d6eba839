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
