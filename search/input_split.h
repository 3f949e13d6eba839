// How one VCO splits into input settings, the rule the exact search and the
// nearest-plan search share.
//
// With VCO / FIN = p / q in lowest terms, the input settings of that VCO are
// N31 = j q and N2_HS x N2_LS = j p for a whole j > 0, the f3 window and
// N31 <= 2^19 bounding j. For N2_HS = h, N2_LS = j p / h is a whole even
// number exactly when j is a multiple of InputStep(h, p) = 2h / gcd(2h, p),
// and the least such j gives the least N2_LS.
#pragma once

#include <cstdint>
#include <numeric>

namespace search {

inline constexpr std::uint64_t InputStep(std::uint64_t h, std::uint64_t p) { return 2 * h / std::gcd(2 * h, p); }

}  // namespace search
