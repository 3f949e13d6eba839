// How the search derives every plan instead of trying dividers.
//
// Output side. NC1_LS / NC2_LS = F2 / F1 = a / b in lowest terms, so
// NC1_LS = a m and NC2_LS = b m for a whole m > 0, and VCO = F1 N1_HS a m.
// Each divider must be 1 or even: m > 1 makes both above 1, and as a and b
// are not both even, m must then be even; m = 1 works when a and b are each
// 1 or even. For each N1_HS the VCO
// window gives an interval of m, computed once with GMP.
//
// Input side. F1 / FIN = u / v in lowest terms, x = N1_HS NC1_LS, so
// VCO / FIN = u x / v = p / q in lowest terms with g = gcd(x, v), q = v / g,
// p = u x / g. N2_HS N2_LS / N31 = p / q gives N31 = k q, N2_HS N2_LS = k p for
// a whole k > 0. The f3 window and N31 <= 2^19 bound k by
// [ceil(NLo / q), floor(NHi / q)]. For N2_HS = h, N2_LS = k p / h is an even
// whole number exactly when d_h = 2h / gcd(2h, p) divides k (input_split.h;
// p mod 2h gives the same d_h, so a table by h and p mod 2h holds them):
// the input settings of one VCO are counted in a few multiplications per h. N2_LS never
// exceeds 2^20 there: N2_HS N2_LS = N31 VCO / FIN <= VCO / 2 kHz. Since
// x < 2^24, q <= 2^19 needs v <= 2^19 x 11 x 2^20 and p <= 11 x 2^20 needs
// u <= 11 x 2^20: both are checked once, after which every number in the
// loops fits 64 bits.
//
// Ranking (the order of plan_rank.h). Between two plans the keys are N31,
// then N1_HS, the distance of the VCO from the middle, N2_HS and the VCO.
// All but N31 and N2_HS belong to
// the output setting, so the output settings are put once in the order of
// (N1_HS descending, distance ascending); a "class" is a run of settings equal
// on both (at most two: one VCO below the middle, one above). A plan's rank is
// then the 64-bit key (N31, class, 15 - N2_HS, lower or upper VCO of the
// class), and a heap merges the settings' own plan sequences, each in the
// order k ascending, then N2_HS descending.
//
// Where each part lives: the output side in output_settings.cpp (the
// constructor of ExactSearch), the count of one setting's input settings and
// the walk over them in count.cpp (Count, Advance), the same under an N2_LS
// bound or list in filtered.cpp (CountFiltered, NextFiltered) and under a
// list of N31 in listed.cpp (ListedFor, CountListed), the quotients by small
// divisors, the d_h table and the gcd in small_numbers.h, and the ranked
// setting and the heap in rank.h (Ranked, PlanMerge). The state they share
// is in search.h.
#include "search/exact_search.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "search/exact/rank.h"
#include "search/exact/search.h"

namespace search {

using exact::ExactSearch;
using exact::PlanMerge;
using exact::Setting;
using exact::u32;
using exact::u64;

ExactSearchResult FindExactPlans(const Rational& F1, const Rational& F2, const Rational& FIN,
                                 std::size_t bestPlans, std::size_t bestOutputSettings) {
    return FindExactPlans(F1, F2, FIN, bestPlans, bestOutputSettings, PlanLimits{});
}

ExactSearchResult FindExactPlans(const Rational& F1, const Rational& F2, const Rational& FIN,
                                 std::size_t bestPlans, std::size_t bestOutputSettings, const PlanLimits& limits) {
    const ExactSearch search(F1, F2, FIN, limits);
    ExactSearchResult result;
    result.exactPlans = search.exactPlans;
    result.outputSettingsCount = search.settings.size();
    result.outputSettingsInWindow = search.inWindow;
    if (search.inWindow == 0) {
        result.reason = NoPlanReason::NoOutputSetting;
    } else if (search.exactPlans == 0) {
        result.reason = NoPlanReason::NoInputSetting;
    }

    // The settings ranked by their best plan, as far as either list needs.
    // The best N plans all come from the N best settings: any other setting's
    // best plan already has N better ones, one from each of those.
    const std::size_t total = search.settings.size();
    const std::size_t planSettings = std::min(bestPlans, total);
    const std::size_t listed = std::min(bestOutputSettings, total);
    const std::size_t ranked = std::max(planSettings, listed);
    std::vector<std::pair<u64, u32>> order(total);
    for (std::size_t i = 0; i < total; ++i) {
        const Setting& s = search.settings[i];
        order[i] = {ExactSearch::Key(s, s.k0, s.h0), static_cast<u32>(i)};
    }
    if (ranked < total / 8) {
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(ranked), order.end());
    } else {
        std::sort(order.begin(), order.end());
    }

    result.outputSettings.reserve(listed);
    for (std::size_t i = 0; i < listed; ++i) {
        result.outputSettings.push_back(search.Ranked(search.settings[order[i].second]));
    }

    std::vector<u32> which(planSettings);
    for (std::size_t i = 0; i < planSettings; ++i) which[i] = order[i].second;
    PlanMerge merge(search, which);
    const u64 wanted = std::min<u64>(bestPlans, search.exactPlans);
    result.best.reserve(static_cast<std::size_t>(wanted));
    Plan plan;
    while (result.best.size() < wanted && merge.Next(plan)) result.best.push_back(plan);
    return result;
}

void ForEachExactPlan(const Rational& F1, const Rational& F2, const Rational& FIN,
                      const std::function<bool(const Plan&)>& take) {
    ForEachExactPlan(F1, F2, FIN, PlanLimits{}, take);
}

void ForEachExactPlan(const Rational& F1, const Rational& F2, const Rational& FIN, const PlanLimits& limits,
                      const std::function<bool(const Plan&)>& take) {
    const ExactSearch search(F1, F2, FIN, limits);
    std::vector<u32> all(search.settings.size());
    std::iota(all.begin(), all.end(), u32{0});
    PlanMerge merge(search, all);
    Plan plan;
    while (merge.Next(plan)) {
        if (!take(plan)) return;
    }
}

}  // namespace search
