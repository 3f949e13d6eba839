// The input side: the ladder of comparison frequencies with N31, N2_HS and
// N2_LS, and the summary of a pass.
#pragma once

#include <string_view>

#include "planner/output_dividers.h"

namespace planner {

// Writes the heading, the rows that work and the summary; returns the empty
// view, or the failure text when no row could be shown.
std::string_view PlanInputDividers(double Fin, double F1, double F2, const OutputPlan& plan);

}  // namespace planner
