// The output divider search (M1, M2, LCM, N1_HS, M3, VCO) and its report.
#include "planner/output_dividers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "numbers/extended.h"
#include "planner/main_loop.h"
#include "console/tests/memory_console.h"

namespace planner {
namespace {

// What a conversion to a 32-bit integer gives for a value that doesn't fit. It is even, so the
// rule that skips odd M2 above 1 lets it through, and it is the check on the low-speed dividers
// that has to refuse it.
constexpr int32_t kOutOfRange = INT32_MIN;

// ---- rounding inside the search ---------------------------------------------

TEST(ToInt32Fast, RoundsLikeToInt32) {
    const numbers::Extended two31 = numbers::ScaleByPowerOfTwo(1, 31);
    // Ties go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2.
    // 0.49999999999999994 is the double just below 0.5, where adding a half and truncating could
    // give 1. At the top, 2^31 - 0.5 ties up to 2^31 and doesn't fit, while 2^31 - 0.75 still
    // rounds to 2147483647; at the bottom, -2^31 - 0.5 ties to -2^31, which fits.
    const numbers::Extended values[] = {
        0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 0.49999999999999994, 3.4999999999,
        two31 - 1, two31 - numbers::Extended(0.5), two31 - numbers::Extended(0.75), two31,
        -two31, -two31 - numbers::Extended(0.5), -two31 - numbers::Extended(0.75), 1e30, -1e30,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    for (numbers::Extended value : values) {
        EXPECT_EQ(numbers::ToInt32Fast(value), numbers::ToInt32(value)) << numbers::ToDouble(value);
    }
}

// ---- single candidates -----------------------------------------------------

struct CandidateCase {
    double F1;
    double F2;
    int32_t index;
    int32_t M1;
    int32_t M2;
    bool skipped;
};

TEST(TryCandidate, RoundsM2TiesToEvenAndSkipsOddValuesAboveOne) {
    // Candidate 0 has M1 = 1 and a candidate n above it has M1 = 2n, so index 524288 reaches 2^20.
    // M2 is F1 x M1 / F2, rounded. In the last case 20480953.6743 x 1048576 / 10000 is just above
    // 2^31.
    const CandidateCase cases[] = {
        // 10 MHz / 125 MHz: M1 = 30 gives 2.4, M1 = 32 .. 42 all give 3, 44 gives 3.52.
        {10e6, 125e6, 15, 30, 2, false},
        {10e6, 125e6, 16, 32, 3, true},
        {10e6, 125e6, 18, 36, 3, true},
        {10e6, 125e6, 21, 42, 3, true},
        {10e6, 125e6, 22, 44, 4, false},
        // 30 MHz / 10 MHz: the first candidate has M2 = 3.
        {30e6, 10e6, 0, 1, 3, true},
        {30e6, 10e6, 1, 2, 6, false},
        // 10 MHz / 20 MHz: 0.5 rounds to 0, and M2 = 1 is taken although odd.
        {10e6, 20e6, 0, 1, 0, false},
        {10e6, 20e6, 1, 2, 1, false},
        // A quotient beyond the 32-bit range: the out-of-range value, which is even.
        {20480953.6743, 10000, 524288, 1048576, kOutOfRange, false},
    };
    for (const CandidateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.F1 << " / " << c.F2 << " candidate " << c.index);
        const MultiplierCandidate candidate = TryCandidate(c.F1, c.F2, c.index);
        EXPECT_EQ(candidate.M1, c.M1);
        EXPECT_EQ(candidate.M2, c.M2);
        EXPECT_EQ(candidate.skipped, c.skipped);
    }
}

TEST(TryCandidate, DeviationIsFormedFromBothProductsAfresh) {
    // 66.666666666666666 MHz x 6 against 100 MHz x 4: the products in extended
    // precision differ by 2^-25 Hz, while F1 x 6 as a double equals 4e8 exactly.
    const MultiplierCandidate candidate = TryCandidate(66666666.66666667, 100e6, 3);
    EXPECT_EQ(candidate.M1, 6);
    EXPECT_EQ(candidate.M2, 4);
    EXPECT_EQ(candidate.deviation, std::ldexp(1.0, -25));
}

// ---- the whole computation -------------------------------------------------

struct SolveCase {
    const char* name;
    double F1;
    double F2;
    int32_t M1;
    int32_t M2;
    // Belongs to the last candidate that wasn't skipped, while M1 and M2 are those of the last one
    // tried. For 1001 and 1048583 Hz the search ends at M1 = 1048576 with the odd M2 = 1001, and
    // the deviation of 523058 comes from M1 = 1048058 and M2 = 1000. Left empty where M2 is out of
    // range, and then not checked.
    std::optional<double> deviation;
    bool exact;
    // The mean of F1 x M1 and F2 x M2, which matters when they differ: for 1000 and 1048583 Hz
    // they are 1048576000 and 1048583000, giving 1048579500.
    double LCM;
    std::string_view failure;
    // Checked unless the LCM was too high.
    int32_t N1_HS = 0;
    int32_t M3low = 0;
    int32_t M3high = 0;
    // Checked for plans that succeed.
    int32_t M3 = 0;
    // Equals LCM x N1_HS x M3, as in 60 MHz x 9 x 10 = 5.4 GHz.
    double VCO = 0;
    int64_t NC1_LS = 0;
    int64_t NC2_LS = 0;
};

// An N1_HS of 12 is one past the largest divider and marks that none was accepted. With M1 = 2^20,
// M3 has to be 1, because 2 would make NC1_LS 2^21. The pair 500 and 524291 Hz gets there with
// N1_HS = 10, but for 300 and 524291 Hz even 314573700 x 11 = 3.46 GHz is too low for the VCO, so
// that plan fails.
const SolveCase kSolveCases[] = {
    {"start-up pair", 10e6, 125e6, 50, 4, 0.0, true, 500e6, {}, 5, 2, 2, 2, 5e9, 100, 8},
    {"first candidate skipped", 30e6, 10e6, 2, 6, 0.0, true, 60e6, {}, 9, 9, 10, 10, 5.4e9, 20, 60},
    {"M2 of one, upper quotient a tie", 10e6, 20e6, 2, 1, 0.0, true, 20e6, {}, 7, 35, 40, 38, 5.32e9, 76, 38},
    {"recurring decimal within the tolerance", 66666666.66666667, 100e6, 6, 4, std::ldexp(1.0, -25), true, 400e6,
     {}, 7, 2, 2, 2, 5.6e9, 12, 8},
    {"no match, settings still usable", 1000, 1048583, 1048576, 1000, 7000.0, false, 1048579500, {}, 5, 1, 1, 1,
     5242897500, 1048576, 1000},
    {"no match in the megahertz range", 10e6, 10000001, 1048576, 1048576, 1048576.0, false, 10485760524288.0,
     kLcmTooHigh},
    {"LCM exactly at its limit", 6e9, 6e9, 1, 1, 0.0, true, 6e9, kOutputNotPossible, 12, 0, 0},
    {"LCM just above its limit", 6000000001, 6000000001, 1, 1, 0.0, true, 6000000001, kLcmTooHigh},
    {"no N1_HS accepted", 35554993, 35554993, 1, 1, 0.0, true, 35554993, kOutputNotPossible, 12, 12, 14},
    {"M2 out of range, LCM too high", 3000953.6743, 1000, 1048576, kOutOfRange, std::nullopt, false,
     499622175991.39844, kLcmTooHigh},

    // Low-speed dividers the chip can take (1, or even up to 2^20) even when M1 or
    // M2 is 1 or the search found no match.
    {"equal outputs: odd midpoint 11 gives way to 10", 125e6, 125e6, 1, 1, 0.0, true, 125e6, {}, 4, 10, 11, 10,
     5e9, 10, 10},
    {"equal outputs: 15 between 14 and 16 takes the upper", 50e6, 50e6, 1, 1, 0.0, true, 50e6, {}, 7, 14, 16, 16,
     5.6e9, 16, 16},
    {"equal outputs: odd midpoint at the top", 156.25e6, 156.25e6, 1, 1, 0.0, true, 156.25e6, {}, 4, 8, 9, 8, 5e9,
     8, 8},
    {"M1 of one", 100e6, 50e6, 1, 2, 0.0, true, 100e6, {}, 5, 10, 11, 10, 5e9, 10, 20},
    {"NC2_LS would pass 2^20", 100e6, 1000, 1, 100000, 0.0, true, 100e6, {}, 5, 10, 11, 10, 5e9, 10, 1000000},
    {"no match: NC1_LS of 2^21 avoided with a larger N1_HS", 500, 524291, 1048576, 1000, 3000.0, false, 524289500,
     {}, 10, 1, 1, 1, 5242895000, 1048576, 1000},
    {"no match: only M3 above 1 fits the window", 300, 524291, 1048576, 600, 1800.0, false, 314573700,
     kOutputNotPossible, 12, 1, 2},
    {"no match ending on an odd M2", 1001, 1048583, 1048576, 1001, 523058.0, false, 1049628079.5, kOutputNotPossible,
     12, 0, 0},
    {"M2 out of range would give a negative NC2_LS", 20480953.6743, 10000, 1048576, kOutOfRange, std::nullopt, false,
     499999991.3984375, kOutputNotPossible, 12, 1, 1},
};

TEST(SolveOutputDividers, EdgeCases) {
    for (const SolveCase& c : kSolveCases) {
        SCOPED_TRACE(c.name);
        const OutputOutcome outcome = SolveOutputDividers(c.F1, c.F2);
        const OutputPlan& plan = outcome.plan;
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_EQ(plan.M1, c.M1);
        EXPECT_EQ(plan.M2, c.M2);
        if (c.deviation) {
            EXPECT_EQ(plan.deviation, *c.deviation);
        }
        EXPECT_EQ(plan.exact, c.exact);
        EXPECT_EQ(plan.LCM, c.LCM);
        // The checks go as far as the plan got: to the LCM here, to the M3 range for a plan
        // without a usable N1_HS, and to the end for one that succeeds.
        if (c.failure == kLcmTooHigh) continue;
        EXPECT_EQ(plan.N1_HS, c.N1_HS);
        EXPECT_EQ(plan.hsFound, c.failure.empty());
        EXPECT_EQ(plan.M3low, c.M3low);
        EXPECT_EQ(plan.M3high, c.M3high);
        if (!c.failure.empty()) continue;
        EXPECT_EQ(plan.M3, c.M3);
        EXPECT_EQ(plan.VCO, c.VCO);
        EXPECT_EQ(plan.NC1_LS, c.NC1_LS);
        EXPECT_EQ(plan.NC2_LS, c.NC2_LS);
    }
}

// ---- the choice of M3 --------------------------------------------------------

TEST(IsUsableLowSpeedDivider, OneOrEvenUpToTwoToTheTwenty) {
    // The dividers are 64 bits wide so that a product can be judged before it is narrowed. The
    // last case, -4294967296, is -2^31 x 2, the NC2_LS that an M2 out of range would give with M3
    // = 2.
    const struct {
        int64_t divider;
        bool usable;
    } cases[] = {
        {1, true},        {2, true},        {4, true},        {1048576, true}, {0, false},
        {-1, false},      {-2, false},      {3, false},       {11, false},     {1048575, false},
        {1048577, false}, {1048578, false}, {-4294967296, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsUsableLowSpeedDivider(c.divider), c.usable) << c.divider;
}

TEST(MidpointM3, HalfRoundsUpward) {
    // 10 and 11 meet at 10.5 and give 11, where rounding ties to even would give 10. The midpoint
    // needn't be usable itself: with M1 = M2 = 1 the odd 11 is refused, and the choice moves to
    // 10.
    const struct {
        int32_t low, high, midpoint;
    } cases[] = {{2, 2, 2}, {9, 10, 10}, {35, 40, 38}, {10, 11, 11}, {12, 14, 13}, {0, 0, 0}, {1, 2, 2}};
    for (const auto& c : cases) EXPECT_EQ(MidpointM3(c.low, c.high), c.midpoint) << c.low << ".." << c.high;
}

// The nearest usable M3 by looking at every value of the range.
int32_t NearestUsableByScan(int32_t target, int32_t low, int32_t high, int32_t M1, int32_t M2) {
    // 0 stands for no usable value found and is returned as such, so an m below 1 must not become
    // best.
    int64_t best = 0;
    for (int64_t m = low; m <= high; ++m) {
        if (m < 1 || !IsUsableLowSpeedDivider(M1 * m) || !IsUsableLowSpeedDivider(M2 * m)) continue;
        const int64_t distance = m > target ? m - target : target - m;
        const int64_t bestDistance = best > target ? best - target : target - best;
        // m runs upward, so <= lets the larger of two equally near values win: with the target 15
        // between 14 and 16 the result is 16. The test for best == 0 has to come first, since
        // until a value is found bestDistance is measured to 0 and could turn down a distant m.
        if (best == 0 || distance <= bestDistance) best = m;
    }
    return static_cast<int32_t>(best);
}

TEST(NearestUsableM3, AgreesWithAScanOfTheWholeRange) {
    const int32_t multipliers[] = {1, 2, 3, 4, 6, 1000, 1001, 104857, 209714, 524288, 1048576, 1048578, 0, kOutOfRange};
    for (int32_t M1 : multipliers) {
        for (int32_t M2 : multipliers) {
            // The largest M3 that keeps both products within 2^20, leaving evenness aside: 1048576
            // / 209714 gives 5. For 1048578 it is 0, so no M3 fits. A multiplier below 1 has no
            // usable M3, and 5 merely gives the loops a place to start.
            const int32_t cap = (M1 >= 1 && M2 >= 1) ? static_cast<int32_t>(1048576 / std::max(M1, M2)) : 5;
            // Ranges around the small values and around the largest usable M3.
            for (int32_t base : {-1, cap - 4}) {
                for (int32_t low = base; low <= base + 8; ++low) {
                    for (int32_t high = low; high <= base + 10; ++high) {
                        for (int32_t target = low; target <= high; ++target) {
                            ASSERT_EQ(NearestUsableM3(target, low, high, M1, M2),
                                      NearestUsableByScan(target, low, high, M1, M2))
                                << "M1 " << M1 << " M2 " << M2 << " range " << low << ".." << high << " target "
                                << target;
                        }
                    }
                }
            }
        }
    }
}

// These ranges are too wide to scan, so the answers are worked out by hand. With M1 = M2 = 3, M3
// has to be even and at most 349525.33, which leaves 349524 and products of 1048572. A range with
// nothing usable gives 0.
TEST(NearestUsableM3, TargetsAboveTheLargestUsableValue) {
    // M1 = M2 = 1: every even value up to 2^20 is usable, odd ones are not.
    EXPECT_EQ(NearestUsableM3(1300000000, 1200000000, 1400000000, 1, 1), 0);
    EXPECT_EQ(NearestUsableM3(1300000000, 1000000, 1400000000, 1, 1), 1048576);
    EXPECT_EQ(NearestUsableM3(1300000000, 1, 1400000000, 3, 3), 349524);
}

// ---- every plan that succeeds is one the chip can take -----------------------

TEST(SolveOutputDividers, CommonFrequencyPairsGiveSettingsTheChipTakes) {
    const double frequencies[] = {
        1000,       8000,        32768,        44100,      48000,   96000,   1e6,     1.544e6,
        2.048e6,    8.192e6,     10e6,         12.288e6,   13.5e6,  19.44e6, 24.576e6, 25e6,
        27e6,       74.25e6,     74.25e6 / 1.001, 77.76e6, 100e6,   122.88e6, 125e6,   148.5e6,
        148.5e6 / 1.001, 155.52e6, 156.25e6, 161.1328125e6, 200e6, 311.04e6, 622.08e6, 644.53125e6,
        800e6,      66666666.66666667,
    };
    int succeeded = 0;
    for (double F1 : frequencies) {
        for (double F2 : frequencies) {
            const OutputOutcome outcome = SolveOutputDividers(F1, F2);
            if (!outcome.failure.empty()) continue;
            ++succeeded;
            const OutputPlan& plan = outcome.plan;
            SCOPED_TRACE(testing::Message() << std::to_string(F1) << " / " << std::to_string(F2));
            EXPECT_TRUE(IsUsableLowSpeedDivider(plan.NC1_LS)) << plan.NC1_LS;
            EXPECT_TRUE(IsUsableLowSpeedDivider(plan.NC2_LS)) << plan.NC2_LS;
            EXPECT_EQ(plan.NC1_LS, int64_t{plan.M1} * plan.M3);
            EXPECT_EQ(plan.NC2_LS, int64_t{plan.M2} * plan.M3);
            EXPECT_GE(plan.N1_HS, 4);
            EXPECT_LE(plan.N1_HS, 11);
            EXPECT_GE(plan.VCO, kVcoLowerLimit);
            EXPECT_LE(plan.VCO, kVcoUpperLimit);
            // A plan without a match isn't held to F1 and F2, just to the divider and VCO checks
            // above. For an exact one the outputs follow from the VCO, as in 5 GHz / (5 x 100) =
            // 10 MHz and 5 GHz / (5 x 8) = 125 MHz, and the tolerance is relative to the
            // frequency.
            if (!plan.exact) continue;
            const double out1 = numbers::ToDouble(numbers::Extended(plan.VCO) / (int64_t{plan.N1_HS} * plan.NC1_LS));
            const double out2 = numbers::ToDouble(numbers::Extended(plan.VCO) / (int64_t{plan.N1_HS} * plan.NC2_LS));
            EXPECT_NEAR(out1 / F1, 1.0, 1e-12);
            EXPECT_NEAR(out2 / F2, 1.0, 1e-12);
        }
    }
    // The grid is meant to exercise successful plans, not only failures.
    EXPECT_GT(succeeded, 0);
}

// ---- the report on the screen ------------------------------------------------

struct ScreenLine {
    std::string text;
    int colour;  // of every cell the text covers
};

// Checks rows 1.. against the lines (each row blank beyond its text) and that
// nothing was written below them.
void ExpectScreen(const std::vector<ScreenLine>& lines) {
    const int columns = 80;
    for (size_t i = 0; i < lines.size() + 2; ++i) {
        const int row = static_cast<int>(i) + 1;
        const std::string expected = i < lines.size() ? lines[i].text : std::string();
        std::string shown;
        for (int column = 1; column <= columns; ++column) {
            shown += static_cast<char>(console::CellAt(column, row).character);
        }
        // A text must not be longer than 80 characters: the subtraction is unsigned and would wrap
        // to a huge length.
        EXPECT_EQ(shown, expected + std::string(columns - expected.size(), ' ')) << "row " << row;
        if (i >= lines.size()) continue;
        for (size_t column = 1; column <= expected.size(); ++column) {
            // The whole attribute is compared, so the background has to be 0 as well. Trailing
            // blanks in an expected text count as covered, while for an empty line no cell is
            // looked at and its colour has no effect.
            EXPECT_EQ(console::CellAt(static_cast<int>(column), row).attribute, lines[i].colour)
                << "row " << row << " column " << column;
        }
    }
    EXPECT_EQ(console::CursorPosition(), std::make_pair(1, static_cast<int>(lines.size()) + 1));
}

class OutputReportTest : public testing::Test {
protected:
    void SetUp() override {
        console::StartOnMemory(80, 60);
        console::SetColor(7, -1);  // as the entries leave it
    }
};

const std::string kHeading = "====================== OUTPUT DIVIDER SETTINGS =======================";
// Round brackets are needed: with braces the two values would become the characters G and =.
const std::string kRule(71, '=');

TEST_F(OutputReportTest, TypicalPlan) {
    const OutputOutcome outcome = PlanOutputDividers(10e6, 125e6);
    EXPECT_TRUE(outcome.failure.empty());
    // Fmid is the VCO over N1_HS: 5 GHz / 5 = 1000 MHz. The three dividers are in colour 11 for an
    // exact plan and in colour 5 for an inexact one.
    ExpectScreen({
        {"  M1 = 50 xF1    M2 = 4 x F2    LCM = 500000000 ", 6},
        {"   Solution HS =  5    M3low = 2    M3high = 2 ", 6},
        {"", 7},
        {kHeading, 7},
        {"VCO       =  5 GHz", 6},
        {"    N1_HS      =  5 ", 11},
        {"    NC1_LS     =  100 ", 11},
        {"    NC2_LS     =  8 ", 11},
        {"(Intermediate Fmid 1000 MHz)", 6},
        {kRule, 7},
        {"", 7},
    });
}

TEST_F(OutputReportTest, PlanWithoutExactMatch) {
    const OutputOutcome outcome = PlanOutputDividers(1000, 1048583);
    EXPECT_TRUE(outcome.failure.empty());
    // The last two lines give the outputs really reached, the LCM over the multipliers: 1048579500
    // / 1048576 = 1000.00333786011 and 1048579500 / 1000 = 1048579.5.
    ExpectScreen({
        {"    Exact LCM solution not possible", 7},
        {"  M1 = 1048576 xF1    M2 = 1000 x F2    LCM = 1048579500 ", 6},
        {"   Solution HS =  5    M3low = 1    M3high = 1 ", 6},
        {"", 7},
        {kHeading, 7},
        {"VCO       =  5.2428975 GHz", 6},
        {"    N1_HS      =  5 ", 5},
        {"    NC1_LS     =  1048576 ", 5},
        {"    NC2_LS     =  1000 ", 5},
        {"(Intermediate Fmid 1048.5795 MHz)", 6},
        {kRule, 7},
        {"", 7},
        {"    Non exact solution :", 7},
        {"    F1 =  1000.00333786011 ", 7},
        {"    F2 =  1048579.5 ", 7},
    });
}

TEST_F(OutputReportTest, LcmTooHighStopsAfterTheMultiplierLine) {
    const OutputOutcome outcome = PlanOutputDividers(10e6, 10000001);
    EXPECT_EQ(outcome.failure, kLcmTooHigh);
    ExpectScreen({
        {"    Exact LCM solution not possible", 7},
        {"  M1 = 1048576 xF1    M2 = 1048576 x F2    LCM = 10485760524288 ", 6},
    });
}

TEST_F(OutputReportTest, NoUsableN1HSStopsAfterTheSolutionLine) {
    const OutputOutcome outcome = PlanOutputDividers(35554993, 35554993);
    EXPECT_EQ(outcome.failure, kOutputNotPossible);
    // The value past the last divider, 12, is printed although no N1_HS was accepted.
    ExpectScreen({
        {"  M1 = 1 xF1    M2 = 1 x F2    LCM = 35554993 ", 6},
        {"   Solution HS =  12    M3low = 12    M3high = 14 ", 6},
    });
}

}  // namespace
}  // namespace planner
