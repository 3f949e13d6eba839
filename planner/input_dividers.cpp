#include "planner/input_dividers.h"

#include "console/number_output.h"
#include "console/screen.h"
#include "numbers/extended.h"
#include "numbers/number_format.h"
#include "numbers/power_of_ten.h"
#include "planner/main_loop.h"

namespace planner {

using numbers::Extended;
using console::NewLine;
using console::TabTo;
using console::WriteNumber;
using console::WriteText;

namespace {

void Colour(int foreground) { console::SetColor(foreground, -1); }

// The highest target tried and the highest comparison frequency the chip takes.
constexpr double kLadderCeiling = static_cast<double>(search::kF3MaxHz);
// The same ceiling in thousandths of a hertz, the resolution a row shows.
constexpr int64_t kCeilingInThousandths = search::kF3MaxHz * 1000;

// The comparison frequency as the row writes it: rounded to three decimals.
// No double near the ceiling lies close enough to a half-thousandth for the
// row's decimal rounding to decide differently.
bool FcompWithinCeiling(double Fcomp) {
    return numbers::RoundToNearestEven(Extended(Fcomp) * 1000) <= Extended(kCeilingInThousandths);
}

}  // namespace

double ComputeLadderTarget(int k) {
    // A whole power of ten is exact; the others go through the logarithm.
    if (k % 4 == 0) return numbers::ToDouble(Extended(2000) * numbers::PowerOfTen(k / 4));
    return numbers::ToDouble(Extended(2000) * numbers::ExpOfProductWithLog(10, Extended(k) / 4));
}

N2Split SplitN2(int32_t N2) {
    N2Split split;
    for (int32_t hs = kMinN2_HS; hs <= kMaxN2_HS; ++hs) {
        int32_t ls = numbers::ToInt32(Extended(N2) / hs);
        // The product in 64 bits: an out-of-range quotient must not wrap into a match.
        if (int64_t{hs} * ls == N2 && ls % 2 == 0) {
            split.N2_HS = hs;
            split.N2_LS = ls;
            split.splitFound = true;
            return split;
        }
    }
    return split;
}

InputPlanRow ComputeInputRow(double Fin, double VCO, int k) {
    InputPlanRow row;
    row.target = ComputeLadderTarget(k);
    row.N31 = numbers::FloorToInt32(Extended(Fin) / row.target);
    if (row.N31 < 1) return row;

    Extended comparison = Extended(Fin) / row.N31;
    row.Fcomp = numbers::ToDouble(comparison);
    row.N2 = numbers::ToInt32(Extended(VCO) / row.Fcomp);
    N2Split split = SplitN2(row.N2);
    row.N2_HS = split.N2_HS;
    row.N2_LS = split.N2_LS;
    row.splitFound = split.splitFound;
    // The VCO is checked against the unrounded quotient, not the stored Fcomp.
    row.vcoCheck = numbers::ToDouble(comparison * row.N2);
    row.vcoAgrees = numbers::RoundToNearestEven(numbers::AbsOf(Extended(row.vcoCheck) - VCO)) == 0;
    row.inChipRange = row.N31 <= kMaxN31 && row.N2_LS >= 2 && row.N2_LS <= kMaxN2_LS &&
                      FcompWithinCeiling(row.Fcomp);
    row.shown = row.splitFound && row.vcoAgrees && row.inChipRange;
    return row;
}

InputLadder ComputeInputLadder(double Fin, const OutputPlan& plan) {
    InputLadder ladder;
    for (int k = 0; k < kLadderSteps; ++k) {
        if (ComputeLadderTarget(k) > kLadderCeiling) break;
        InputPlanRow row = ComputeInputRow(Fin, plan.VCO, k);
        ladder.rows[ladder.count++] = row;
        // Every later target is larger still.
        if (row.N31 < 1) break;
    }
    return ladder;
}

bool IsWholeHertz(double Fin) {
    Extended fraction = numbers::AbsOf(Extended(Fin) - numbers::FloorOf(Fin));
    return !(fraction > Extended(0.000001f));
}

void ShowInputHeading() {
    WriteText("============ ALLOWABLE INPUT AND PLL DIVIDER SETTINGS ================");
    NewLine();
}

void ShowInputRow(const InputPlanRow& row) {
    Colour(3);
    WriteText(numbers::FormatMasked("  Fcomp = ########.###", row.Fcomp));
    Colour(15);
    TabTo(25);
    WriteText("N31 =");
    WriteNumber(row.N31);
    TabTo(40);
    WriteText("N2_HS =");
    WriteNumber(row.N2_HS);
    TabTo(55);
    WriteText("N2_LS =");
    WriteNumber(row.N2_LS);
    NewLine();
}

void ShowInputSummary(double Fin, double F1, double F2, const OutputPlan& plan) {
    if (!IsWholeHertz(Fin)) {
        Colour(12);
        WriteText("Non integer value");
        NewLine();
    } else {
        Colour(14);
    }
    WriteText("    Input Frequency from GPSDO ");
    WriteNumber(Fin);
    WriteText("Hz    ==  ");
    WriteNumber(Extended(Fin) / 1000000);
    WriteText("MHz");
    NewLine();

    Colour(6);
    WriteText("    VCO =");
    WriteNumber(Extended(plan.VCO) / 1000000000);
    WriteText("GHz");
    Colour(plan.exact ? 15 : 5);
    TabTo(25);
    WriteText("N1_HS  =");
    WriteNumber(plan.N1_HS);
    TabTo(40);
    WriteText("NC1_LS =");
    WriteNumber(Extended(int64_t{plan.M1} * plan.M3));
    TabTo(55);
    WriteText("NC2_LS =");
    WriteNumber(Extended(int64_t{plan.M2} * plan.M3));
    NewLine();

    Colour(14);
    WriteText("    F1");
    WriteNumber(F1);
    WriteText("Hz");
    NewLine();
    WriteText("    F2");
    WriteNumber(F2);
    WriteText("Hz");
    NewLine();

    Colour(7);
    WriteText("=====================================================================");
    NewLine();
    NewLine();
}

std::string_view PlanInputDividers(double Fin, double F1, double F2, const OutputPlan& plan) {
    ShowInputHeading();
    InputLadder ladder = ComputeInputLadder(Fin, plan);
    bool anyRowShown = false;
    for (int i = 0; i < ladder.count; ++i) {
        if (!ladder.rows[i].shown) continue;
        ShowInputRow(ladder.rows[i]);
        anyRowShown = true;
    }
    NewLine();
    if (!anyRowShown) return kNoInputSolution;
    ShowInputSummary(Fin, F1, F2, plan);
    return {};
}

}  // namespace planner
