// The plans nearest two wanted output frequencies when none gives them
// exactly. Every range rule of an exact plan holds; only F1 and F2 may miss.
//
// The error of a plan is the larger of |F1' - F1| / F1 and |F2' - F2| / F2,
// where F1' and F2' are what its dividers really give from FIN.
// Ranking: the error first, then the exact-plan order (exact_search.h).
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "search/chip.h"

namespace search {

struct NearPlan {
    Plan plan;
    mpq_class F1_actual;
    mpq_class F2_actual;
    mpq_class error;  // relative, as a fraction (multiply by 1e9 for ppb)
};

// The `count` plans with the smallest error, at most `maxError` when given.
// The first is the plan with the smallest error there is within the chip's
// ranges.
std::vector<NearPlan> FindNearestPlans(const mpq_class& F1, const mpq_class& F2, const mpq_class& FIN,
                                       std::size_t count, const std::optional<mpq_class>& maxError);

}  // namespace search
