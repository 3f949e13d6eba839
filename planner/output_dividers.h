// The output side: multipliers M1 and M2, the common multiple, N1_HS and M3
// inside the VCO window, and the output divider settings.
#pragma once

#include <cstdint>
#include <string_view>

#include "search/chip_ranges.h"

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

// ---- the arithmetic (writes nothing) ---------------------------------------

// The VCO window, both ends inside it.
inline constexpr double kVcoLowerLimit = static_cast<double>(search::kVcoMinHz);
inline constexpr double kVcoUpperLimit = static_cast<double>(search::kVcoMaxHz);
// Largest setting the chip takes for NC1_LS and NC2_LS.
inline constexpr int64_t kLowSpeedDividerLimit = search::kLsMax;

// One candidate of the multiplier search: index 0 is M1 = 1, index i > 0 is
// M1 = 2 x i. M2 = F1 x M1 / F2 rounded (-2,147,483,648 when out of range).
// A candidate with an odd M2 above 1 is skipped and forms no deviation.
struct MultiplierCandidate {
    int32_t M1 = 0;
    int32_t M2 = 0;
    bool skipped = false;
    double deviation = 0;  // |F2 x M2 - F1 x M1|
};
MultiplierCandidate TryCandidate(double F1, double F2, int32_t index);

// The outcome of the multiplier search.
struct MultiplierMatch {
    int32_t M1 = 0;
    int32_t M2 = 0;
    double deviation = 0;  // of the last candidate not skipped
    bool exact = false;    // the search ended on a match
};

// M1 = 1, 2, 4, 6, ... 1,048,576 in turn, M2 = F1 x M1 / F2 rounded; candidates
// with an odd M2 above 1 are skipped. Stops at the first match within 0.0001 Hz;
// without one it ends on M1 = 1,048,576.
MultiplierMatch FindMultipliers(double F1, double F2);

// (F1 x M1 + F2 x M2) / 2, rounded once to a double.
double CommonMultiple(double F1, int32_t M1, double F2, int32_t M2);

// True when the common multiple is above 6,000,000,000 Hz.
bool CommonMultipleTooHigh(double LCM);

// NC1_LS and NC2_LS settings the chip takes: 1, or an even number up to
// 1,048,576.
bool IsUsableLowSpeedDivider(int64_t divider);

// M3 halfway between the two candidates, a half rounded upward.
int32_t MidpointM3(int32_t M3low, int32_t M3high);

// Of the M3 from M3low to M3high that make both M1 x M3 and M2 x M3 usable
// low-speed dividers, the one nearest to `target`, the upper one on a tie;
// 0 when there is none.
int32_t NearestUsableM3(int32_t target, int32_t M3low, int32_t M3high, int32_t M1, int32_t M2);

struct HighSpeedChoice {
    int32_t N1_HS = 12;
    int32_t M3low = 0;
    int32_t M3high = 0;
    bool hsFound = false;
};

// The first N1_HS from 4 to 11 whose rounded M3 candidates put the VCO
// strictly inside the window and leave room for an M3 that gives usable
// low-speed dividers. When none qualifies: N1_HS 12 with the candidates of 11.
HighSpeedChoice ChooseN1HS(double LCM, int32_t M1, int32_t M2);

// The M3 for a choice: the midpoint of the candidates when it gives usable
// dividers, otherwise the nearest one that does (upper on a tie). Without an
// accepted N1_HS it is the plain midpoint.
int32_t ChooseM3(const HighSpeedChoice& choice, int32_t M1, int32_t M2);

// (N1_HS x LCM) x M3, rounded once to a double.
double VcoFrequency(int32_t N1_HS, double LCM, int32_t M3);

// The whole computation: the plan, or the failure text with the plan as far
// as it got (M1, M2, deviation, exact and LCM always; the rest once the LCM
// passed its limit).
OutputOutcome SolveOutputDividers(double F1, double F2);

// ---- the report (writes, computes nothing of its own) ----------------------

// "Exact LCM solution not possible", in the current colour.
void ShowInexactNote();
// The M1 / M2 / LCM line.
void ShowMultiplierLine(const OutputPlan& plan);
// The N1_HS / M3low / M3high line.
void ShowSolutionLine(const OutputPlan& plan);
// The OUTPUT DIVIDER SETTINGS block, and for a plan that is not exact the
// frequencies it really gives.
void ShowOutputReport(const OutputPlan& plan);

}  // namespace planner
