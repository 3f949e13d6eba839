// Limits a user puts on the plans on top of the chip's own ranges: a divider
// fixed, bounded or picked from a list, and a band for f3 or the VCO. Every
// search takes them; a plan is listed, counted or offered as nearest only
// when it meets all of them, and the ranking among those that do is the
// usual one (plan_rank.h). No limit ever widens a chip's range.
#pragma once

#include "search/rational.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "search/chip.h"

namespace search {

// The values one divider may take: lo to hi, and when `only` is not empty,
// just the values listed there (sorted, no repeats). The chip's own rule on
// that divider (its range, 1 or even, ...) holds as well.
struct DividerLimit {
    std::uint32_t lo = 0;
    std::uint32_t hi = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> only;

    bool Allows(std::uint32_t value) const {
        if (value < lo || value > hi) return false;
        if (only.empty()) return true;
        auto it = std::lower_bound(only.begin(), only.end(), value);
        return it != only.end() && *it == value;
    }
    bool Free() const { return lo == 0 && hi == std::numeric_limits<std::uint32_t>::max() && only.empty(); }
    // The least and the largest value it allows, the list's ends included
    // (Least() > Most() when it allows none).
    std::uint32_t Least() const { return only.empty() ? lo : std::max(lo, only.front()); }
    std::uint32_t Most() const { return only.empty() ? hi : std::min(hi, only.back()); }
};

struct PlanLimits {
    DividerLimit N31, N2_HS, N2_LS, N1_HS, NC1_LS, NC2_LS;
    // Bands, in hertz, both ends included; nullopt leaves that end to the chip.
    std::optional<Rational> f3Min, f3Max, vcoMin, vcoMax;

    bool Free() const {
        return N31.Free() && N2_HS.Free() && N2_LS.Free() && N1_HS.Free() && NC1_LS.Free() && NC2_LS.Free() &&
               !f3Min && !f3Max && !vcoMin && !vcoMax;
    }
    bool AllowsInput(const InputSetting& s, const Rational& FIN) const {
        if (!N31.Allows(s.N31) || !N2_HS.Allows(s.N2_HS) || !N2_LS.Allows(s.N2_LS)) return false;
        if (f3Min || f3Max) {
            const Rational f3 = FIN / s.N31;
            if ((f3Min && f3 < *f3Min) || (f3Max && f3 > *f3Max)) return false;
        }
        return true;
    }
    // The output side and the VCO alone.
    bool AllowsOutput(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2, const Rational& vco) const {
        if (!N1_HS.Allows(n1) || !NC1_LS.Allows(nc1) || !NC2_LS.Allows(nc2)) return false;
        return !(vcoMin && vco < *vcoMin) && !(vcoMax && vco > *vcoMax);
    }
    bool Allows(const Plan& p, const Rational& FIN) const {
        return AllowsInput(InputSetting{p.N31, p.N2_HS, p.N2_LS}, FIN) &&
               AllowsOutput(p.N1_HS, p.NC1_LS, p.NC2_LS, VcoOf(p, FIN));
    }
};

}  // namespace search
