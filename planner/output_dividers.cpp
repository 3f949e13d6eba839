// The output divider search and its report.
//
// Frequencies, the rounded product F1 x M1, the deviation, the LCM and the VCO
// are doubles; every other intermediate value is Extended and is rounded only
// where a line below says so.
#include "planner/output_dividers.h"

#include <algorithm>
#include <limits>

#include "console/number_output.h"
#include "console/screen.h"
#include "numbers/extended.h"
#include "numbers/number_format.h"
#include "planner/main_loop.h"

namespace planner {

using numbers::Extended;

namespace {

// Candidates 0 .. 2^19: M1 = 1, then 2 x index up to 1,048,576.
constexpr int32_t kLastCandidate = 524288;
// A match is a deviation below 0.0001 Hz as the single-precision value holds it.
constexpr double kMatchTolerance = 0.0001f;
// The largest common multiple worked with (exact in single precision).
constexpr double kLcmLimit = 6e9f;
constexpr int32_t kFirstN1HS = search::kHsMin;
constexpr int32_t kLastN1HS = search::kHsMax;

// M3 is 64 bits wide, so neither product can wrap before the limit check. With M1 = 1, an M3 of 3
// fails as an odd divider; with M1 = M2 = 2 it passes as 6.
bool IsUsableM3(int64_t M3, int32_t M1, int32_t M2) {
    return M3 >= 1 && IsUsableLowSpeedDivider(M1 * M3) && IsUsableLowSpeedDivider(M2 * M3);
}

void Colour(int foreground) { console::SetColor(foreground, -1); }

void Line(std::string_view text) {
    console::WriteText(text);
    console::NewLine();
}

}  // namespace

// ---- the arithmetic ---------------------------------------------------------

MultiplierCandidate TryCandidate(double F1, double F2, int32_t index) {
    MultiplierCandidate candidate;
    candidate.M1 = index == 0 ? 1 : 2 * index;
    const double P = F1 * candidate.M1;
    // M2 becomes 0 while F1 x M1 is under half of F2. For 10 MHz and 125 MHz, M1 = 1 gives 0.08
    // and so M2 = 0; that is not skipped, and its deviation is the whole 10 MHz.
    candidate.M2 = numbers::ToInt32Fast(Extended(P) / F2);
    candidate.skipped = candidate.M2 > 1 && candidate.M2 % 2 != 0;
    if (candidate.skipped) return candidate;
    // Both products afresh, not from P.
    const Extended difference = Extended(F2) * candidate.M2 - Extended(F1) * candidate.M1;
    candidate.deviation = numbers::ToDouble(numbers::AbsOf(difference));
    return candidate;
}

// Walks the candidates in rising M1, so the match with the smallest M1 wins. For 10 MHz and 125
// MHz it stops at M1 = 50, M2 = 4, where both products are 500 MHz; M1 = 25 with M2 = 2 would also
// fit, but odd values above 1 are not tried for M1.
MultiplierMatch FindMultipliers(double F1, double F2) {
    MultiplierMatch match;
    // Stays above the tolerance should no candidate ever be taken.
    match.deviation = std::numeric_limits<double>::infinity();
    for (int32_t i = 0; i <= kLastCandidate; ++i) {
        const MultiplierCandidate candidate = TryCandidate(F1, F2, i);
        // Stored before the skip test: without a match, M1 and M2 come from the final candidate
        // even if it was skipped, while the deviation stays that of the last one measured.
        match.M1 = candidate.M1;
        match.M2 = candidate.M2;
        if (candidate.skipped) continue;
        match.deviation = candidate.deviation;
        if (match.deviation < kMatchTolerance) break;
    }
    match.exact = match.deviation <= kMatchTolerance;
    return match;
}

// Averages the two products, which differ by less than the tolerance after a match; without one,
// the result lies midway between two different frequencies. It need not be the least common
// multiple: 10 MHz and 125 MHz give 500 MHz, not 250 MHz.
double CommonMultiple(double F1, int32_t M1, double F2, int32_t M2) {
    return numbers::ToDouble((Extended(F1) * M1 + Extended(F2) * M2) / 2);
}

bool CommonMultipleTooHigh(double LCM) { return LCM > kLcmLimit; }

bool IsUsableLowSpeedDivider(int64_t divider) {
    return divider == 1 || (divider >= 2 && divider <= kLowSpeedDividerLimit && divider % 2 == 0);
}

int32_t MidpointM3(int32_t M3low, int32_t M3high) {
    // Candidates 2 and 3 give 2.5 + 0.5 = 3; candidates 2 and 4 give 3.5, floored to 3.
    return numbers::FloorToInt32((Extended(M3low) + M3high) / 2 + Extended(0.5));
}

int32_t NearestUsableM3(int32_t target, int32_t M3low, int32_t M3high, int32_t M1, int32_t M2) {
    // M2 can be 0 or negative, and no M3 of 1 or more makes a usable divider from that. The test
    // also keeps the division below from a zero divisor.
    if (M1 < 1 || M2 < 1) return 0;
    // Above 2^20 / max(M1, M2) one of the products passes the limit; below it
    // every even M3 is usable, so the nearest usable value on either side of
    // the target is at most one step from where that side starts.
    const int64_t cap = kLowSpeedDividerLimit / std::max(M1, M2);
    const int64_t low = std::max<int64_t>(M3low, 1);
    const int64_t high = std::min<int64_t>(M3high, cap);
    if (low > high) return 0;

    // Looks upward first, then downward, two values at most on each side. With M1 = M2 = 1, target
    // 3 and candidates 2 to 4, 3 is odd, so the sides give 4 and 2; the distances tie and 4 is
    // returned.
    int64_t above = 0;
    const int64_t up = std::max<int64_t>(target, low);
    for (int64_t m = up; m <= high && m <= up + 1; ++m) {
        if (IsUsableM3(m, M1, M2)) {
            above = m;
            break;
        }
    }
    int64_t below = 0;
    const int64_t down = std::min<int64_t>(target, high);
    for (int64_t m = down; m >= low && m >= down - 1; --m) {
        if (IsUsableM3(m, M1, M2)) {
            below = m;
            break;
        }
    }
    if (above == 0) return static_cast<int32_t>(below);
    if (below == 0) return static_cast<int32_t>(above);
    return static_cast<int32_t>(above - target <= target - below ? above : below);
}

HighSpeedChoice ChooseN1HS(double LCM, int32_t M1, int32_t M2) {
    HighSpeedChoice choice;
    for (int32_t N1_HS = kFirstN1HS; N1_HS <= kLastN1HS; ++N1_HS) {
        // Rounding to nearest can move either candidate outside the window, so both are multiplied
        // back and tested below. If both pass, every M3 between them passes too. An M3low of 0
        // fails, as its product is 0.
        choice.M3high = numbers::ToInt32((Extended(kVcoUpperLimit) / LCM) / N1_HS);
        choice.M3low = numbers::ToInt32((Extended(kVcoLowerLimit) / LCM) / N1_HS);
        const Extended span = Extended(N1_HS) * LCM;
        if (span * choice.M3low > kVcoLowerLimit && span * choice.M3high < kVcoUpperLimit &&
            NearestUsableM3(MidpointM3(choice.M3low, choice.M3high), choice.M3low, choice.M3high, M1, M2) !=
                0) {
            choice.N1_HS = N1_HS;
            choice.hsFound = true;
            return choice;
        }
    }
    // One past the last real divider marks the failure; M3low and M3high still hold the values
    // from the last round.
    choice.N1_HS = kLastN1HS + 1;
    choice.hsFound = false;
    return choice;
}

int32_t ChooseM3(const HighSpeedChoice& choice, int32_t M1, int32_t M2) {
    const int32_t midpoint = MidpointM3(choice.M3low, choice.M3high);
    if (!choice.hsFound) return midpoint;
    // Cannot be 0 for an accepted N1_HS, because ChooseN1HS made this same call with the same
    // arguments before accepting it.
    return NearestUsableM3(midpoint, choice.M3low, choice.M3high, M1, M2);
}

double VcoFrequency(int32_t N1_HS, double LCM, int32_t M3) {
    return numbers::ToDouble((Extended(N1_HS) * LCM) * M3);
}

OutputOutcome SolveOutputDividers(double F1, double F2) {
    OutputOutcome outcome;
    OutputPlan& plan = outcome.plan;

    const MultiplierMatch match = FindMultipliers(F1, F2);
    plan.M1 = match.M1;
    plan.M2 = match.M2;
    plan.deviation = match.deviation;
    plan.exact = match.exact;
    plan.LCM = CommonMultiple(F1, plan.M1, F2, plan.M2);
    // Leaves before the divider search, so N1_HS stays at its default of 12 and the M3 and VCO
    // fields stay 0.
    if (CommonMultipleTooHigh(plan.LCM)) {
        outcome.failure = kLcmTooHigh;
        return outcome;
    }

    const HighSpeedChoice choice = ChooseN1HS(plan.LCM, plan.M1, plan.M2);
    plan.N1_HS = choice.N1_HS;
    plan.hsFound = choice.hsFound;
    plan.M3low = choice.M3low;
    plan.M3high = choice.M3high;
    plan.M3 = ChooseM3(choice, plan.M1, plan.M2);
    plan.VCO = VcoFrequency(plan.N1_HS, plan.LCM, plan.M3);
    // Widened before multiplying: M1 alone can reach 1,048,576, so an M3 of 2,048 would already
    // overflow 32 bits.
    plan.NC1_LS = int64_t{plan.M1} * plan.M3;
    plan.NC2_LS = int64_t{plan.M2} * plan.M3;
    // The flag is tested as well as the window, since the midpoint M3 used with the placeholder
    // N1_HS of 12 could still put the VCO inside it.
    if (!plan.hsFound || plan.VCO < kVcoLowerLimit || plan.VCO > kVcoUpperLimit) {
        outcome.failure = kOutputNotPossible;
    }
    return outcome;
}

// ---- the report -------------------------------------------------------------

void ShowInexactNote() { Line("    Exact LCM solution not possible"); }

void ShowMultiplierLine(const OutputPlan& plan) {
    Colour(6);
    console::WriteText("  M1 =");
    console::WriteNumber(plan.M1);
    console::WriteText("xF1    M2 =");
    console::WriteNumber(plan.M2);
    console::WriteText("x F2    LCM =");
    console::WriteNumber(plan.LCM);
    console::NewLine();
    Colour(7);
}

void ShowSolutionLine(const OutputPlan& plan) {
    Colour(6);
    console::WriteText("   Solution HS = ");
    console::WriteNumber(plan.N1_HS);
    console::WriteText("   M3low =");
    console::WriteNumber(plan.M3low);
    console::WriteText("   M3high =");
    console::WriteNumber(plan.M3high);
    console::NewLine();
}

void ShowOutputReport(const OutputPlan& plan) {
    // Dividing this by M3 gives back the LCM, so the last lines of the report show LCM / M1 and
    // LCM / M2. The divisors are nonzero because PlanOutputDividers calls this only for a plan
    // without a failure.
    const Extended perHighSpeed = Extended(plan.VCO) / plan.N1_HS;

    console::NewLine();
    Colour(7);
    Line("====================== OUTPUT DIVIDER SETTINGS =======================");
    Colour(6);
    console::WriteText("VCO       = ");
    console::WriteNumber(Extended(plan.VCO) / 1000000000);
    Line("GHz");
    Colour(plan.exact ? 11 : 5);
    console::WriteText("    N1_HS      = ");
    console::WriteNumber(plan.N1_HS);
    console::NewLine();
    console::WriteText("    NC1_LS     = ");
    console::WriteNumber(Extended(plan.M1) * plan.M3);
    console::NewLine();
    console::WriteText("    NC2_LS     = ");
    console::WriteNumber(Extended(plan.M2) * plan.M3);
    console::NewLine();
    Colour(6);
    console::WriteText("(Intermediate Fmid");
    console::WriteNumber(perHighSpeed / 1000000);
    Line("MHz)");
    Colour(7);
    Line("=======================================================================");
    console::NewLine();
    if (plan.exact) return;
    Line("    Non exact solution :");
    console::WriteText("    F1 = ");
    console::WriteNumber((perHighSpeed / plan.M3) / plan.M1);
    console::NewLine();
    console::WriteText("    F2 = ");
    console::WriteNumber((perHighSpeed / plan.M3) / plan.M2);
    console::NewLine();
}

OutputOutcome PlanOutputDividers(double F1, double F2) {
    const OutputOutcome outcome = SolveOutputDividers(F1, F2);
    const OutputPlan& plan = outcome.plan;
    if (!plan.exact) ShowInexactNote();
    ShowMultiplierLine(plan);
    // The solution line would show only default values here, as the search for N1_HS never ran.
    // After the other failure it is still printed, with HS = 12 when no divider was accepted.
    if (outcome.failure == kLcmTooHigh) return outcome;
    ShowSolutionLine(plan);
    if (!outcome.failure.empty()) return outcome;
    ShowOutputReport(plan);
    return outcome;
}

}  // namespace planner
