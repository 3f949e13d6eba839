/*
 * Checks the input side of the divider planner, from single numbers up to the printed page. The
 * computation tests start with the ladder of comparison targets and the split of N2, then run
 * whole ladders, where a step k goes from its target to N31, Fcomp, N2 and the split, and ends in
 * flags that decide whether the row is shown. The report tests run PlanInputDividers and read the
 * result back from a console held in memory. That console is shared state, so a report test has to
 * call StartOnMemory before it writes or reads a cell.
 */
#include "planner/input_dividers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"
#include "numbers/extended.h"
#include "planner/main_loop.h"
#include "console/tests/memory_console.h"

namespace planner {
namespace {

using numbers::Extended;

// F1 = 10 MHz, F2 = 125 MHz: VCO 5 GHz.
OutputPlan TypicalPlan() {
    // The fields depend on each other: 10 MHz x 50 and 125 MHz x 4 both give the LCM of 500 MHz,
    // 500 MHz x N1_HS 5 x M3 2 gives the VCO, and the low-speed dividers are M1 x M3 = 100 and M2
    // x M3 = 8. The expected screen text below repeats some of these numbers.
    OutputPlan plan;
    plan.M1 = 50;
    plan.M2 = 4;
    plan.exact = true;
    plan.LCM = 500000000.0;
    plan.N1_HS = 5;
    plan.hsFound = true;
    plan.M3low = 2;
    plan.M3high = 2;
    plan.M3 = 2;
    plan.VCO = 5000000000.0;
    plan.NC1_LS = 100;
    plan.NC2_LS = 8;
    return plan;
}

// Replaces the VCO alone; the LCM, the multipliers and M3 still describe 5 GHz.
OutputPlan PlanWithVco(double vco) {
    OutputPlan plan = TypicalPlan();
    plan.VCO = vco;
    return plan;
}

std::vector<int> ShownSteps(const InputLadder& ladder) {
    std::vector<int> steps;
    for (int i = 0; i < ladder.count; ++i)
        if (ladder.rows[i].shown) steps.push_back(i);
    return steps;
}

// ---- screen helpers ---------------------------------------------------------

std::string TextAt(int column, int row, int length) {
    std::string text;
    for (int c = column; c < column + length; ++c)
        text.push_back(static_cast<char>(console::CellAt(c, row).character));
    return text;
}

std::string LineAt(int row) {
    std::string line = TextAt(1, row, 80);
    // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so erase(0) empties
    // the string. That is why a blank row compares equal to "".
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// The low four bits are the foreground; the mask drops the background, which these tests leave
// unchecked.
int ColourAt(int column, int row) { return console::CellAt(column, row).attribute & 0x0F; }

// Every cell from column `from` to `to` of the row has the foreground.
void ExpectColour(int row, int from, int to, int colour) {
    for (int c = from; c <= to; ++c) EXPECT_EQ(ColourAt(c, row), colour) << "row " << row << " column " << c;
}

// ---- the computation --------------------------------------------------------

TEST(LadderTarget, ThirteenStepsWithWholePowersExact) {
    // The exact 2000 * 10^(k/4), each rounded once to a double.
    const double expected[kLadderSteps] = {
        2000.0,          3556.5588200778457, 6324.555320336759,  11246.826503806982, 20000.0,
        35565.58820077845, 63245.553203367585, 112468.26503806982, 200000.0,
        355655.88200778456, 632455.5320336758, 1124682.6503806983, 2000000.0,
    };
    // EXPECT_EQ asks for exactly equal doubles, so a ladder built by multiplying step after step
    // by 10^(1/4) could fail through accumulated rounding.
    for (int k = 0; k < kLadderSteps; ++k) EXPECT_EQ(ComputeLadderTarget(k), expected[k]) << "k " << k;
}

TEST(SplitN2, SmallestHighSpeedDividerWithEvenQuotient) {
    struct Case {
        int32_t N2;
        bool found;
        int32_t N2_HS;
        int32_t N2_LS;
    };
    // A divider from 4 to 11 qualifies when the rounded quotient is even and the product gives N2
    // back. For 7812, 4 leaves 1953, which is odd, 5 gives 1562.4, rounded to 1562 with a product
    // of 7810, and 6 gives 1302 with nothing left over.
    const Case cases[] = {
        {2500000, true, 4, 625000},
        {1405500, true, 5, 281100},  // 4 leaves an odd quotient
        {2500, true, 5, 500},        // 4 x 625 is odd
        {12, true, 6, 2},            // 4 x 3 is odd
        {7812, true, 6, 1302},
        {88, true, 4, 22},           // 8 and 11 would do too: the smallest wins
        {22, true, 11, 2},
        {1405625, false, 0, 0},      // odd
        {4375, false, 0, 0},         // odd
        {338, false, 0, 0},          // 2 x 13 x 13: no divisor from 4 to 11
        {10, true, 5, 2},            // 10 / 4 = 2.5 rounds to the even 2, which misses
        {14, true, 7, 2},            // 14 / 4 = 3.5 rounds to 4, which misses
    };
    for (const Case& c : cases) {
        N2Split split = SplitN2(c.N2);
        EXPECT_EQ(split.splitFound, c.found) << c.N2;
        if (!c.found) continue;
        EXPECT_EQ(split.N2_HS, c.N2_HS) << c.N2;
        EXPECT_EQ(split.N2_LS, c.N2_LS) << c.N2;
        EXPECT_EQ(int64_t{split.N2_HS} * split.N2_LS, c.N2);
    }
}

TEST(InputLadder, TenMegahertzShowsEveryStep) {
    struct Step {
        int32_t N31;
        double Fcomp;
        int32_t N2;
        int32_t N2_HS;
        int32_t N2_LS;
    };
    // N2 is N31 x 500 here, since VCO / Fin = 500. At step 7 the target is 112468.265, 10 MHz over
    // it is 88.91, cut to N31 = 88, so Fcomp is 113636.36 and N2 is 44000, split 4 x 11000.
    // Cutting instead of rounding keeps Fcomp from falling below the target. At step 10, 7500 / 4
    // = 1875 is odd, so 5 is taken.
    const Step steps[kLadderSteps] = {
        {5000, 2000.0, 2500000, 4, 625000},
        {2811, 3557.4528637495555, 1405500, 5, 281100},
        {1581, 6325.110689437065, 790500, 5, 158100},
        {889, 11248.59392575928, 444500, 5, 88900},
        {500, 20000.0, 250000, 4, 62500},
        {281, 35587.18861209964, 140500, 5, 28100},
        {158, 63291.13924050633, 79000, 4, 19750},
        {88, 113636.36363636363, 44000, 4, 11000},
        {50, 200000.0, 25000, 4, 6250},
        {28, 357142.85714285716, 14000, 4, 3500},
        {15, 666666.6666666666, 7500, 5, 1500},
        {8, 1250000.0, 4000, 4, 1000},
        {5, 2000000.0, 2500, 5, 500},
    };
    InputLadder ladder = ComputeInputLadder(10000000.0, TypicalPlan());
    ASSERT_EQ(ladder.count, kLadderSteps);
    for (int k = 0; k < kLadderSteps; ++k) {
        const InputPlanRow& row = ladder.rows[k];
        SCOPED_TRACE("k " + std::to_string(k));
        EXPECT_EQ(row.target, ComputeLadderTarget(k));
        EXPECT_EQ(row.N31, steps[k].N31);
        EXPECT_EQ(row.Fcomp, steps[k].Fcomp);
        EXPECT_EQ(row.N2, steps[k].N2);
        EXPECT_EQ(row.N2_HS, steps[k].N2_HS);
        EXPECT_EQ(row.N2_LS, steps[k].N2_LS);
        EXPECT_TRUE(row.shown);
    }
}

TEST(InputLadder, SixteenMegahertzShowsSixStepsForTheirReasons) {
    InputLadder ladder = ComputeInputLadder(16000000.0, TypicalPlan());
    ASSERT_EQ(ladder.count, kLadderSteps);
    // N2 is N31 x 312.5 here, so N31 has to be a multiple of 4 before N2 comes out whole and even.
    // That holds for 8000, 800, 252, 80, 44 and 8; 4498, 1422, 142 and 14 give an odd N2, and
    // 2529, 449 and 25 leave a half.
    EXPECT_EQ(ShownSteps(ladder), (std::vector<int>{0, 4, 6, 8, 9, 12}));

    struct Shown {
        int k;
        int32_t N31, N2_HS, N2_LS;
    };
    for (const Shown& s : {Shown{0, 8000, 4, 625000}, Shown{4, 800, 4, 62500}, Shown{6, 252, 5, 15750},
                           Shown{8, 80, 4, 6250}, Shown{9, 44, 5, 2750}, Shown{12, 8, 5, 500}}) {
        const InputPlanRow& row = ladder.rows[s.k];
        EXPECT_EQ(row.N31, s.N31) << "k " << s.k;
        EXPECT_EQ(row.N2_HS, s.N2_HS) << "k " << s.k;
        EXPECT_EQ(row.N2_LS, s.N2_LS) << "k " << s.k;
    }
    // Odd N2 never splits.
    struct Odd {
        int k;
        int32_t N2;
    };
    for (const Odd& o : {Odd{1, 1405625}, Odd{3, 444375}, Odd{7, 44375}, Odd{11, 4375}}) {
        EXPECT_EQ(ladder.rows[o.k].N2, o.N2) << "k " << o.k;
        EXPECT_FALSE(ladder.rows[o.k].splitFound) << "k " << o.k;
    }
    // These miss the VCO (the rounding of Fcomp makes 2 and 5 odd as well).
    for (int k : {2, 5, 10}) EXPECT_FALSE(ladder.rows[k].vcoAgrees) << "k " << k;
    // 5e9 / Fcomp is exactly 7812.5 here and rounds to the even 7812.
    const InputPlanRow& tie = ladder.rows[10];
    // N2 = 7812 is even and splits, so the split alone would let this row through. The check value
    // 7812 x 640000 Hz falls 320 kHz short of 5 GHz, and that is what keeps the row hidden.
    EXPECT_EQ(tie.N2, 7812);
    EXPECT_EQ(tie.N2_HS, 6);
    EXPECT_EQ(tie.N2_LS, 1302);
    EXPECT_EQ(tie.vcoCheck, 4999680000.0);
}

TEST(InputLadder, FractionalInputStillGivesBackTheVco) {
    InputLadder ladder = ComputeInputLadder(10000000.0005, TypicalPlan());
    ASSERT_EQ(ladder.count, kLadderSteps);
    for (int k = 0; k < kLadderSteps; ++k) {
        EXPECT_TRUE(ladder.rows[k].shown) << "k " << k;
        // The extra 0.0005 Hz moves the VCO by a quarter of a hertz: 500 x 10000000.0005 =
        // 5000000000.25. The difference is taken in extended precision so that the subtraction
        // adds no rounding of its own.
        EXPECT_LE(numbers::ToDouble(numbers::AbsOf(Extended(ladder.rows[k].vcoCheck) - 5000000000.0)), 0.25)
            << "k " << k;
    }
}

TEST(InputLadder, TwoMegahertzGivesTheLastRowTwice) {
    InputLadder ladder = ComputeInputLadder(2000000.0, TypicalPlan());
    ASSERT_EQ(ladder.count, kLadderSteps);
    // 2 MHz over the targets 1124682.65 and 2000000 gives 1.78 and 1, both cut to N31 = 1. Equal
    // rows are kept, not merged.
    for (int k : {11, 12}) {
        EXPECT_TRUE(ladder.rows[k].shown) << "k " << k;
        EXPECT_EQ(ladder.rows[k].N31, 1);
        EXPECT_EQ(ladder.rows[k].Fcomp, 2000000.0);
    }
}

TEST(InputLadder, EndsWhenN31LeavesItsRange) {
    struct Case {
        double Fin;
        int count;       // steps tried, the ending one included
        int32_t lastN31;
    };
    const Case cases[] = {
        {1500.0, 1, 0},                   // below the lowest target
        {0.0, 1, 0},
        {5000.0, 3, 0},                   // the third target is above 5 kHz
        {5e12, 1, INT32_MIN},             // the quotient does not fit 32 bits
    };
    for (const Case& c : cases) {
        InputLadder ladder = ComputeInputLadder(c.Fin, TypicalPlan());
        // The ending row is stored and counted, so count - 1 is its index; ASSERT stops the test
        // before a wrong count is used for that. For 5000 Hz the quotients over 2000, 3556.56 and
        // 6324.56 are 2.5, 1.41 and 0.79, cut to 2, 1 and 0, and the third step ends the ladder.
        ASSERT_EQ(ladder.count, c.count) << c.Fin;
        EXPECT_EQ(ladder.rows[c.count - 1].N31, c.lastN31) << c.Fin;
        EXPECT_FALSE(ladder.rows[c.count - 1].shown) << c.Fin;
    }
}

TEST(InputLadder, InexactPlanMissesTheVcoEverywhere) {
    // F1 = 1000 Hz, F2 = 1.048583 MHz.
    InputLadder ladder = ComputeInputLadder(10000000.0, PlanWithVco(5242897500.0));
    // A missed VCO hides a row but doesn't end the ladder. At step 0, N2 = 5242897500 / 2000 =
    // 2621448.75 rounds to 2621449, which gives back a VCO 500 Hz too high.
    EXPECT_EQ(ladder.count, kLadderSteps);
    EXPECT_TRUE(ShownSteps(ladder).empty());
}

// Rows whose settings the Si5328 would refuse are not shown, even when they
// split and give back the VCO.
TEST(InputRow, SettingsOutsideTheChipsRangesAreNotShown) {
    struct Case {
        const char* what;
        double Fin;
        double VCO;
        int k;
        bool shown;
    };
    // The Fcomp limit of 2 MHz is judged at three decimals, so 2000000.0004 passes and
    // 2000000.0006 fails. The VCO moves along in those two rows, since 2500 x 2000000.0004 =
    // 5000000001. In the N2_LS case, 10 GHz / 2000 Hz = 5000000 splits into 4 x 1250000, and
    // 1250000 exceeds 1048576.
    const Case cases[] = {
        {"25 MHz / 12 compares at 2083333.333 Hz", 25000000.0, 5000000000.0, 12, false},
        {"Fcomp shown as 2000000.000", 2000000.0004, 5000000001.0, 12, true},
        {"Fcomp shown as 2000000.001", 2000000.0006, 5000000001.5, 12, false},
        {"N31 at 2^19", 1048576000.0, 5000000000.0, 0, true},
        {"N31 above 2^19", 1048578000.0, 5000000000.0, 0, false},
        {"N2_LS above 2^20", 10000000.0, 10000000000.0, 0, false},
        {"N2 of 0 splits into N2_LS 0", 10000000.0, 0.0, 0, false},
    };
    for (const Case& c : cases) {
        InputPlanRow row = ComputeInputRow(c.Fin, c.VCO, c.k);
        SCOPED_TRACE(c.what);
        // Both flags have to be true in all the cases, so that the chip's range is the one reason
        // left for hiding a row.
        EXPECT_TRUE(row.splitFound);
        EXPECT_TRUE(row.vcoAgrees);
        EXPECT_EQ(row.inChipRange, c.shown);
        EXPECT_EQ(row.shown, c.shown);
    }
}

TEST(InputLadder, EveryShownRowIsASettingTheChipTakes) {
    std::vector<double> inputs = {
        1e6,    2.048e6, 5e6,  10e6,   10.23e6, 12.8e6, 13e6,    16e6,    16.384e6, 19.2e6,   20e6,
        24e6,   25e6,    26e6, 27e6,   30.72e6, 38.4e6, 40e6,    50e6,    100e6,
        10000000.0005, 12345678.9, 14285714.285714285, 66666666.66666667, 99999999.5, 1234567.25,
    };
    for (int mhz = 1; mhz <= 100; ++mhz) inputs.push_back(mhz * 1e6);
    const double vcos[] = {5000000000.0, 4850000000.0, 5670000000.0, 5040000000.0, 4915200000.0, 5546578908.0};

    for (double vco : vcos) {
        for (double Fin : inputs) {
            InputLadder ladder = ComputeInputLadder(Fin, PlanWithVco(vco));
            for (int k = 0; k < ladder.count; ++k) {
                const InputPlanRow& row = ladder.rows[k];
                if (!row.shown) continue;
                SCOPED_TRACE("Fin " + std::to_string(Fin) + " VCO " + std::to_string(vco) + " k " + std::to_string(k));
                EXPECT_GE(row.N31, 1);
                EXPECT_LE(row.N31, 524288);
                EXPECT_GE(row.N2_HS, 4);
                EXPECT_LE(row.N2_HS, 11);
                EXPECT_GE(row.N2_LS, 2);
                EXPECT_LE(row.N2_LS, 1048576);
                EXPECT_EQ(row.N2_LS % 2, 0);
                EXPECT_GE(row.Fcomp, 2000.0);
                EXPECT_LE(row.Fcomp, 2000000.0005);
                // The VCO is worked out again from Fin and the dividers instead of being read from
                // vcoCheck, so the row isn't judged by its own figure. Dividing in extended
                // precision keeps the rounding of Fcomp to a double out of the result.
                Extended vcoBack = Extended(Fin) / row.N31 * (int64_t{row.N2_HS} * row.N2_LS);
                // Half a hertz, plus the rounding of the row's VCO to a double.
                EXPECT_LE(numbers::ToDouble(numbers::AbsOf(vcoBack - vco)), 0.5 + 1e-6);
            }
        }
    }
}

TEST(WholeHertz, OnlyTheFractionAboveTheIntegerPartCounts) {
    struct Case {
        double Fin;
        bool whole;
    };
    // The fraction is measured upward from the integer part, not to the nearest integer, so
    // 9999999.9999999 has the fraction 0.9999999 and isn't whole. The last two cases lie on either
    // side of 1e-6 as a float, about 9.9999999748e-7: their fractions are 9.999999985e-7 and
    // 9.99999996e-7.
    const Case cases[] = {
        {10000000.0, true},         {10000000.0000005, true}, {10000000.0005, false},
        {9999999.9999999, false},   {0.0, true},              {2.5, false},
        // Between the single-precision tolerance and one millionth.
        {1.0000009999999985, false}, {1.000000999999996, true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsWholeHertz(c.Fin), c.whole) << c.Fin;
}

// ---- the report -------------------------------------------------------------

TEST(InputReport, TypicalRunLayout) {
    console::StartOnMemory(80, 60);
    EXPECT_EQ(PlanInputDividers(10000000.0, 10000000.0, 125000000.0, TypicalPlan()), std::string_view());

    EXPECT_EQ(LineAt(1), "============ ALLOWABLE INPUT AND PLL DIVIDER SETTINGS ================");
    ExpectColour(1, 1, 69, 7);

    EXPECT_EQ(LineAt(2), "  Fcomp =     2000.000  N31 = 5000     N2_HS = 4      N2_LS = 625000");
    EXPECT_EQ(LineAt(3), "  Fcomp =     3557.453  N31 = 2811     N2_HS = 5      N2_LS = 281100");
    EXPECT_EQ(LineAt(12), "  Fcomp =   666666.667  N31 = 15       N2_HS = 5      N2_LS = 1500");
    EXPECT_EQ(LineAt(14), "  Fcomp =  2000000.000  N31 = 5        N2_HS = 5      N2_LS = 500");
    // Step k is on row k + 2. Columns 1 to 22 hold Fcomp, and column 62 is the last one before the
    // digits of N2_LS, whose number varies, so one range fits all the rows.
    for (int row = 2; row <= 14; ++row) {
        ExpectColour(row, 1, 22, 3);
        ExpectColour(row, 23, 62, 15);
    }
    EXPECT_EQ(LineAt(15), "");

    EXPECT_EQ(LineAt(16), "    Input Frequency from GPSDO  10000000 Hz    ==   10 MHz");
    ExpectColour(16, 1, 58, 14);
    EXPECT_EQ(LineAt(17), "    VCO = 5 GHz         N1_HS  = 5     NC1_LS = 100   NC2_LS = 8");
    ExpectColour(17, 1, 15, 6);
    ExpectColour(17, 16, 64, 15);
    EXPECT_EQ(LineAt(18), "    F1 10000000 Hz");
    EXPECT_EQ(LineAt(19), "    F2 125000000 Hz");
    ExpectColour(18, 1, 18, 14);
    ExpectColour(19, 1, 19, 14);
    EXPECT_EQ(LineAt(20), std::string(69, '='));
    ExpectColour(20, 1, 69, 7);
    EXPECT_EQ(LineAt(21), "");
    EXPECT_EQ(console::CursorPosition(), std::make_pair(1, 22));
}

TEST(InputReport, FractionalInputWarnsAndInexactPlanIsMagenta) {
    console::StartOnMemory(80, 60);
    OutputPlan plan = TypicalPlan();
    // Turns the dividers in the summary from colour 15 to 5. The VCO is untouched, so the thirteen
    // rows still appear.
    plan.exact = false;
    EXPECT_EQ(PlanInputDividers(10000000.0005, 10000000.0, 125000000.0, plan), std::string_view());

    // Heading, thirteen rows, the empty line, then the summary.
    EXPECT_EQ(LineAt(16), "Non integer value");
    ExpectColour(16, 1, 17, 12);
    EXPECT_EQ(TextAt(1, 17, 31), "    Input Frequency from GPSDO ");
    ExpectColour(17, 1, 31, 12);
    ExpectColour(18, 1, 15, 6);
    EXPECT_EQ(TextAt(25, 18, 8), "N1_HS  =");
    ExpectColour(18, 16, 64, 5);
}

TEST(InputReport, NoRowEndsThePassAfterTheHeading) {
    console::StartOnMemory(80, 60);
    // 1500 Hz is below the lowest target of 2000 Hz, so N31 is 0 at step 0 and no row is written.
    // The pass returns before the summary, leaving row 2 empty and the cursor on row 3.
    EXPECT_EQ(PlanInputDividers(1500.0, 10000000.0, 125000000.0, TypicalPlan()), kNoInputSolution);
    EXPECT_EQ(LineAt(1), "============ ALLOWABLE INPUT AND PLL DIVIDER SETTINGS ================");
    EXPECT_EQ(LineAt(2), "");
    EXPECT_EQ(console::CursorPosition(), std::make_pair(1, 3));
}

TEST(InputReport, TwoMegahertzWritesTheSameRowTwice) {
    console::StartOnMemory(80, 60);
    EXPECT_EQ(PlanInputDividers(2000000.0, 10000000.0, 125000000.0, TypicalPlan()), std::string_view());
    // Steps 0 to 10 give N31 1000 down to 3, then steps 11 and 12 both give 1.
    EXPECT_EQ(LineAt(13), "  Fcomp =  2000000.000  N31 = 1        N2_HS = 5      N2_LS = 500");
    EXPECT_EQ(LineAt(14), LineAt(13));
}

}  // namespace
}  // namespace planner
