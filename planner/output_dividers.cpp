// Placeholder: the output divider search is being built.
#include "planner/output_dividers.h"

namespace planner {
OutputOutcome PlanOutputDividers(double, double) { return {}; }
}  // namespace planner
