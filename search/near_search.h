// The plans nearest two wanted output frequencies when none gives them
// exactly. Every range rule of an exact plan holds; only F1 and F2 may miss.
//
// The error of a plan is the larger of |F1' - F1| / F1 and |F2' - F2| / F2,
// where F1' and F2' are what its dividers really give from FIN.
// Ranking: the error first, then the exact-plan order (exact_search.h): N31
// lowest, N1_HS highest, the VCO nearest 5.26 GHz, N2_HS highest, the lower
// VCO; then NC1_LS lowest and NC2_LS lowest. Plans of equal error can differ
// in their output dividers alone, and these last two keys make the order
// total for them.
#pragma once

#include "search/rational.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "search/chip.h"
#include "search/exact_search.h"
#include "search/plan_limits.h"

namespace search {

struct NearPlan {
    Plan plan;
    Rational F1_actual;
    Rational F2_actual;
    Rational error;  // relative, as a fraction (multiply by 1e9 for ppb)
};

// The `count` plans with the smallest error, at most `maxError` when given,
// ranked as above: exactly the first `count` of all plans within the chip's
// ranges in that order (exact plans, of error 0, first). The first is the
// plan with the smallest error there is. With neither a small count nor a
// maxError the list is every plan the chip has: ask for what you will show.
std::vector<NearPlan> FindNearestPlans(const Rational& F1, const Rational& F2, const Rational& FIN,
                                       std::size_t count, const std::optional<Rational>& maxError);

// The same, given what FindExactPlans(F1, F2, FIN, n, ...) found with
// n >= count, so that the exact plans are not searched for again.
std::vector<NearPlan> FindNearestPlans(const Rational& F1, const Rational& F2, const Rational& FIN,
                                       std::size_t count, const std::optional<Rational>& maxError,
                                       const ExactSearchResult& exact);

// The ranges the search keeps to. The chip's by default; the tests shrink
// them so that a plain enumeration of every plan stays small.
struct SearchRanges {
    std::uint32_t N31Max = kN31Max;
    std::uint32_t HsMin = kHsMin;  // N1_HS and N2_HS
    std::uint32_t HsMax = kHsMax;
    std::uint32_t N2LsMax = kLsMax;  // N2_LS even, 2 to this
    std::uint32_t NcLsMax = kLsMax;  // NC1_LS, NC2_LS: 1 or even up to this
    Rational f3Min{Integer(kF3MinHz)};
    Rational f3Max{Integer(kF3MaxHz)};
    Rational vcoMin{Integer(kVcoMinHz)};
    Rational vcoMax{Integer(kVcoMaxHz)};
    Rational vcoMid{Integer(kVcoMidHz)};
    // Rank in exact rationals even where the inputs fit the search's
    // fixed-width integers, so that the tests cover both.
    bool rationalArithmetic = false;
    // Under limits, walk the VCOs of the (N31, N2_HS) pairs for every
    // triple wherever they are few, as the search otherwise does only where
    // that is cheaper than the Farey sequence, so that the tests cover it.
    bool spanWalk = false;
};

// FindNearestPlans within other ranges, by the nearest-plan search alone
// (FindNearestPlans hands the exact plans to the exact search, which lists
// them faster when there are many). Same ranking, same list.
std::vector<NearPlan> FindNearestPlansWithin(const Rational& F1, const Rational& F2,
                                             const Rational& FIN, std::size_t count,
                                             const std::optional<Rational>& maxError,
                                             const SearchRanges& ranges);

// The same, among the plans that meet every limit (plan_limits.h): the
// true nearest `count` of those, in the same ranking. Limits only narrow
// the search. Given an exact search's result, its plans are used when they
// are the first exact plans the limits allow; otherwise the exact plans are
// searched for again under the limits.
std::vector<NearPlan> FindNearestPlans(const Rational& F1, const Rational& F2, const Rational& FIN,
                                       std::size_t count, const std::optional<Rational>& maxError,
                                       const PlanLimits& limits);
std::vector<NearPlan> FindNearestPlans(const Rational& F1, const Rational& F2, const Rational& FIN,
                                       std::size_t count, const std::optional<Rational>& maxError,
                                       const ExactSearchResult& exact, const PlanLimits& limits);
std::vector<NearPlan> FindNearestPlansWithin(const Rational& F1, const Rational& F2,
                                             const Rational& FIN, std::size_t count,
                                             const std::optional<Rational>& maxError,
                                             const SearchRanges& ranges, const PlanLimits& limits);

}  // namespace search
