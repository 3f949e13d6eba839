// The output side: multipliers M1 and M2, the common multiple, N1_HS and M3
// inside the VCO window, and the output divider settings.
#pragma once

#include <cstdint>
#include <string_view>

namespace planner {

struct OutputPlan {
    int32_t M1 = 0;
    int32_t M2 = 0;
    double deviation = 0;
    bool exact = false;
    double LCM = 0;
    int32_t N1_HS = 12;
    bool hsFound = false;
    int32_t M3low = 0;
    int32_t M3high = 0;
    int32_t M3 = 0;
    double VCO = 0;
    int64_t NC1_LS = 0;
    int64_t NC2_LS = 0;
};

struct OutputOutcome {
    std::string_view failure;  // empty when the plan is usable
    OutputPlan plan;
};

// Searches, writes the search lines and the settings block, and returns the
// plan or one of the failure texts.
OutputOutcome PlanOutputDividers(double F1, double F2);

}  // namespace planner
