// Placeholder: the input divider search is being built.
#include "planner/input_dividers.h"

namespace planner {
std::string_view PlanInputDividers(double, double, double, const OutputPlan&) { return {}; }
}  // namespace planner
