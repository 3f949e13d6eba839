// Every exact plan of the Si5328 for two output frequencies from one
// reference: complete, in exact arithmetic, counted without being listed.
//
// An exact plan is N31, N2_HS, N2_LS, N1_HS, NC1_LS, NC2_LS within the chip's
// ranges (chip.h) with f3 = FIN / N31 in 2 kHz..2 MHz, the VCO
// f3 x N2_HS x N2_LS in 4.85..5.67 GHz, and VCO / (N1_HS x NC1_LS) = F1,
// VCO / (N1_HS x NC2_LS) = F2 exactly.
//
// Ranking, best first, as every list of plans ranks (plan_rank.h): f3
// highest (N31 lowest), then N1_HS highest, then the VCO nearest 5.26 GHz,
// then N2_HS highest, then the lower VCO (two VCOs can lie equally far from
// the middle; this last key makes the order total).
#pragma once

#include "search/rational.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "search/chip.h"
#include "search/plan_limits.h"

namespace search {

struct RankedOutputSetting {
    OutputSetting setting;
    std::uint64_t plans = 0;  // how many input settings give its VCO
    InputSetting best;        // the best of them
};

enum class NoPlanReason {
    None,              // there are exact plans
    NoOutputSetting,   // no output setting puts the VCO in its window
    NoInputSetting,    // output settings exist, but no input setting reaches any of their VCOs
};

struct ExactSearchResult {
    std::uint64_t exactPlans = 0;           // the true count, however many are listed
    std::uint64_t outputSettingsCount = 0;  // output settings that have an input setting
    std::uint64_t outputSettingsInWindow = 0;  // output settings at all, with or without one
    NoPlanReason reason = NoPlanReason::None;
    std::vector<Plan> best;                          // the best plans, ranked
    std::vector<RankedOutputSetting> outputSettings;  // ranked by their best plan
};

// bestPlans and bestOutputSettings say how many to list; SIZE_MAX lists all.
ExactSearchResult FindExactPlans(const Rational& F1, const Rational& F2, const Rational& FIN,
                                 std::size_t bestPlans, std::size_t bestOutputSettings);

// The same among the plans that meet `limits` (plan_limits.h): the counts,
// the lists and the reason are those of the plans that do; an output
// setting counts when one of its input settings does, and `plans` is how
// many do.
ExactSearchResult FindExactPlans(const Rational& F1, const Rational& F2, const Rational& FIN,
                                 std::size_t bestPlans, std::size_t bestOutputSettings, const PlanLimits& limits);

// Every exact plan, best first, handed one at a time to `take`, which returns
// false to stop. Memory does not grow with the number of plans.
void ForEachExactPlan(const Rational& F1, const Rational& F2, const Rational& FIN,
                      const std::function<bool(const Plan&)>& take);
void ForEachExactPlan(const Rational& F1, const Rational& F2, const Rational& FIN, const PlanLimits& limits,
                      const std::function<bool(const Plan&)>& take);

}  // namespace search
