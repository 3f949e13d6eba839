// The input side: the ladder of comparison frequencies with N31, N2_HS and
// N2_LS, and the summary of a pass.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "planner/output_dividers.h"

namespace planner {

// Writes the heading, the rows that work and the summary; returns the empty
// view, or the failure text when no row could be shown.
std::string_view PlanInputDividers(double Fin, double F1, double F2, const OutputPlan& plan);

// ---- the computation (writes nothing) --------------------------------------

// Thirteen targets, four per decade, from 2 kHz to 2 MHz.
inline constexpr int kLadderSteps = 13;

// What the Si5328 accepts on its input side.
inline constexpr int32_t kMaxN31 = search::kN31Max;      // 2^19
inline constexpr int32_t kMaxN2_LS = search::kLsMax;     // 2^20, even values from 2
inline constexpr int32_t kMinN2_HS = search::kHsMin;
inline constexpr int32_t kMaxN2_HS = search::kHsMax;

struct N2Split {
    int32_t N2_HS = 0;
    int32_t N2_LS = 0;
    bool splitFound = false;
};

// One ladder step.
struct InputPlanRow {
    double target = 0;       // the ladder value of this step, hertz
    int32_t N31 = 0;         // largest integer not greater than Fin / target
    double Fcomp = 0;        // Fin / N31, the comparison frequency obtained
    int32_t N2 = 0;          // VCO / Fcomp, nearest, ties to even
    int32_t N2_HS = 0;
    int32_t N2_LS = 0;
    bool splitFound = false;
    double vcoCheck = 0;     // (Fin / N31) * N2, the VCO the row gives back
    bool vcoAgrees = false;  // |vcoCheck - VCO| rounds to 0
    bool inChipRange = false;  // N31, N2_LS and Fcomp as shown are accepted by the chip
    bool shown = false;
};

// The steps of one pass, in ladder order, up to the step that ended it.
struct InputLadder {
    std::array<InputPlanRow, kLadderSteps> rows{};
    int count = 0;
};

// 2000 * 10^(k/4) rounded to a double, k from 0 to 12; exact for k = 0, 4, 8, 12.
double ComputeLadderTarget(int k);

// The smallest N2_HS from 4 to 11 that divides N2 with an even quotient.
N2Split SplitN2(int32_t N2);

// Step k of the ladder for Fin against the VCO. N31 below 1 (also the value
// an out-of-range quotient gives) means the ladder ends here; the row is then
// not shown and its other fields are left at zero.
InputPlanRow ComputeInputRow(double Fin, double VCO, int k);

// Every step tried for Fin against the plan's VCO.
InputLadder ComputeInputLadder(double Fin, const OutputPlan& plan);

// False when Fin has a fraction above the integer part beyond 0.000001 Hz held
// in single precision.
bool IsWholeHertz(double Fin);

// ---- the report (writes, computes nothing of its own) ----------------------

void ShowInputHeading();
void ShowInputRow(const InputPlanRow& row);
void ShowInputSummary(double Fin, double F1, double F2, const OutputPlan& plan);

}  // namespace planner
