// Plain enumerations of plans, for the search's tests to check the searches
// against: every divider tried one by one, the chip's rules and the ranking
// written out from their definitions. Nothing here calls the search's own
// walks or its ranking (plan_rank.h); the limits are asked only whether they
// allow a divider, an f3 or a VCO.
#pragma once

#include "search/rational.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "search/chip.h"
#include "search/near_search.h"
#include "search/plan_limits.h"

namespace search::brute {

// ---- inputs ---------------------------------------------------------------------
// Frequencies read as the program reads them: "10", "200000000/3", ...
Rational Hz(const char* text);
Rational MHz(const char* text);
// As many plans or output settings as there are.
inline constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

// ---- plans ----------------------------------------------------------------------
std::string Show(const Plan& p);  // the six dividers, for failure messages
bool Same(const Plan& a, const Plan& b);

// An output divider NC_LS: 1 or even, up to 2^20.
bool LsValid(const Rational& value);

// ---- the exact plans on the chip's ranges -----------------------------------------
// An output setting that puts the VCO in its window with both outputs exact.
struct BruteOutput {
    std::uint32_t n1, nc1, nc2;
    Rational vco;
    Rational distance;  // from the middle of the window
    std::uint64_t plans = 0;
    std::optional<Plan> best;
};
struct Found {
    Plan plan;
    std::size_t output;  // its output setting
};
// Every exact plan without limits, unranked: worked out once for all the
// limit sets a test tries.
struct Unlimited {
    std::vector<BruteOutput> outputs;  // every one in the window
    std::vector<Found> found;
};
// The exact plans that meet the limits, ranked.
struct BruteExact {
    std::vector<BruteOutput> outputs;  // those in the window that meet the limits
    std::vector<Plan> plans;           // ranked
    std::vector<std::size_t> ranked;   // those with plans, by their best plan
};

Unlimited BruteUnlimited(const Rational& F1, const Rational& F2, const Rational& FIN);
BruteExact BruteExactPlans(Unlimited all, const Rational& FIN, const PlanLimits& limits);
// Without limits.
BruteExact BruteExactPlans(const Rational& F1, const Rational& F2, const Rational& FIN);

// ---- the nearest plans within other ranges ----------------------------------------
struct Ranked {
    Rational error, V, dist;
    Plan plan;
};

// The ranking: error, then N31 up, N1_HS down, |VCO - middle| up, N2_HS
// down, VCO up, NC1_LS up, NC2_LS up.
bool RanksBefore(const Ranked& a, const Ranked& b);

// Every plan within the ranges, the best `count` kept. With limits, one
// list for each set of limits (a null set allows every plan), from one
// enumeration.
std::vector<std::vector<Ranked>> BruteForceEach(const Rational& F1, const Rational& F2, const Rational& FIN,
                                                std::size_t count, const std::optional<Rational>& maxError,
                                                const SearchRanges& r, const std::vector<const PlanLimits*>& limits);
std::vector<Ranked> BruteForce(const Rational& F1, const Rational& F2, const Rational& FIN, std::size_t count,
                               const std::optional<Rational>& maxError, const SearchRanges& r,
                               const PlanLimits* limits = nullptr);

// Small enough to enumerate every plan: N31 up to 40, f3 20..250 Hz, N2_LS
// up to 64, NC_LS up to 16, the VCO 4,850..5,670 Hz. Every range still binds
// somewhere: N31 both by f3 and by its limit.
SearchRanges Small();

// Limits on one divider, as the tests write them: lo..hi, lo.., ..hi, or a list.
DividerLimit Between(std::uint32_t lo, std::uint32_t hi);
DividerLimit AtLeast(std::uint32_t lo);
DividerLimit AtMost(std::uint32_t hi);
DividerLimit Only(std::vector<std::uint32_t> values);

}  // namespace search::brute
