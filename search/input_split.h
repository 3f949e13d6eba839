// How one VCO splits into input settings, the rule the exact search and the
// nearest-plan search share.
//
// With VCO / FIN = p / q in lowest terms, the input settings of that VCO are
// N31 = j q and N2_HS x N2_LS = j p for a whole j > 0, the f3 window and
// N31 <= 2^19 bounding j. For N2_HS = h, N2_LS = j p / h is a whole even
// number exactly when j is a multiple of InputStep(h, p) = 2h / gcd(2h, p),
// and the least such j gives the least N2_LS.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <type_traits>

#include "search/chip_ranges.h"

namespace search {

inline constexpr std::uint64_t InputStep(std::uint64_t h, std::uint64_t p) { return 2 * h / std::gcd(2 * h, p); }

// The ranges one split keeps to: N31 from nLo to nHi, N2_HS from hsMin to
// hsMax, N2_LS even from n2LsMin (at least 2) to n2LsMax.
struct SplitRanges {
    std::int64_t nLo = 1, nHi = 1;
    std::uint32_t hsMin = 4, hsMax = 11;
    std::uint32_t n2LsMax = 2;
    std::uint32_t n2LsMin = 2;
};

// True when the VCO FIN x p/q (p, q > 0, in lowest terms) has an input
// setting within r.
inline bool HasInputSetting(std::int64_t p, std::int64_t q, const SplitRanges& r) {
    const std::int64_t j0 = (r.nLo + q - 1) / q;
    if (const std::int64_t j1 = r.nHi / q; j1 - j0 <= 1) {
        // One or two multiples of q in the N31 range (a reference of
        // hundreds of GHz): N2_LS = j p / h is whole and even exactly when
        // j p / 2 is a multiple of h, cheaper to test than the steps.
        bool wide = false;
        for (std::int64_t j = j0; j <= j1; ++j) {
            const std::int64_t m = j * p;
            if ((m & 1) != 0) continue;
            if (m >= (std::int64_t{1} << 32)) {
                wide = true;
                break;
            }
            const auto half = static_cast<std::uint32_t>(m / 2);
            if (r.hsMin >= 4 && r.hsMax <= 11) {
                // The chip's N2_HS values as constants, each remainder a
                // multiplication.
                auto fits = [&](auto hc) {
                    constexpr std::uint32_t h = decltype(hc)::value;
                    return h >= r.hsMin && h <= r.hsMax && half % h == 0 && 2 * (half / h) <= r.n2LsMax &&
                           2 * (half / h) >= r.n2LsMin;
                };
                if (fits(std::integral_constant<std::uint32_t, 4>{}) || fits(std::integral_constant<std::uint32_t, 5>{}) ||
                    fits(std::integral_constant<std::uint32_t, 6>{}) || fits(std::integral_constant<std::uint32_t, 7>{}) ||
                    fits(std::integral_constant<std::uint32_t, 8>{}) || fits(std::integral_constant<std::uint32_t, 9>{}) ||
                    fits(std::integral_constant<std::uint32_t, 10>{}) || fits(std::integral_constant<std::uint32_t, 11>{})) {
                    return true;
                }
                continue;
            }
            for (std::uint32_t h = r.hsMax; h >= r.hsMin && h > 0; --h) {
                if (half % h != 0) continue;
                const std::int64_t l = m / h;
                if (l >= r.n2LsMin && l <= r.n2LsMax) return true;
            }
        }
        if (!wide) return false;
    }
    for (std::uint32_t h = r.hsMin; h <= r.hsMax; ++h) {
        // The least j that gives N2_LS = j p / h of n2LsMin at least, and
        // from there the least multiple of the step: the least N2_LS of
        // this N2_HS at or above n2LsMin.
        const auto step = static_cast<std::int64_t>(InputStep(h, static_cast<std::uint64_t>(p)));
        const std::int64_t jl = r.n2LsMin > 2 ? (std::int64_t{r.n2LsMin} * h + p - 1) / p : j0;
        const std::int64_t j = (std::max(j0, jl) + step - 1) / step * step;
        if (j * q > r.nHi) continue;
        const std::int64_t l = j * p / h;
        if (l >= r.n2LsMin && l <= r.n2LsMax) return true;
    }
    return false;
}

// Every input setting of the VCO FIN x p/q within r, in ranking order
// (N31 up, then N2_HS down), handed to take(N31, N2_HS, N2_LS) until it
// returns false. False when it did.
template <class Take>
inline bool ForEachInputSetting(std::int64_t p, std::int64_t q, const SplitRanges& r, Take&& take) {
    // N2_LS = j p / N2_HS from n2LsMin needs j >= n2LsMin hsMin / p: the
    // j below give every N2_HS a smaller one.
    const std::int64_t jl = r.n2LsMin > 2 ? (std::int64_t{r.n2LsMin} * r.hsMin + p - 1) / p : 1;
    for (std::int64_t j = std::max((r.nLo + q - 1) / q, jl); j * q <= r.nHi; ++j) {
        const std::int64_t m = j * p;  // N2_HS x N2_LS
        for (std::uint32_t h = r.hsMax; h >= r.hsMin; --h) {
            if (m % h != 0) continue;
            const std::int64_t l = m / h;
            if (l > r.n2LsMax || l < r.n2LsMin || !IsFeedbackLs(static_cast<std::uint32_t>(l), r.n2LsMax)) continue;
            if (!take(static_cast<std::uint32_t>(j * q), h, static_cast<std::uint32_t>(l))) return false;
        }
    }
    return true;
}

}  // namespace search
