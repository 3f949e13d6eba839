// Checking dividers typed by hand: the frequencies they give, exactly, and
// every rule they break with its allowed range.
#include "search/plan_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace search {
namespace {

// Input frequency shared by most tests here. Rational keeps it exact, so the expectations below
// can use equality rather than a tolerance.
const Rational k10MHz(10'000'000);

// The best plan of 10 MHz and 125 MHz from 10 MHz.
Plan Good() {
    // Traced from 10 MHz: f3 = 10 MHz / 5 = 2 MHz, VCO = 2 MHz × 11 × 250 = 5.5 GHz, then 5.5 GHz
    // / 11 = 500 MHz, which 50 divides to 10 MHz and 4 divides to 125 MHz. Other tests change
    // single fields of this plan, so altering a number here shifts their expected results too.
    Plan p;
    p.N31 = 5;
    p.N2_HS = 11;
    p.N2_LS = 250;
    p.N1_HS = 11;
    p.NC1_LS = 50;
    p.NC2_LS = 4;
    return p;
}

TEST(PlanCheck, ValidPlanBreaksNoRule) {
    const PlanCheck c = CheckPlan(Good(), true, k10MHz);
    // The streamed front() is evaluated only when the expectation fails, that is when broken has
    // an element, so an empty list is not read.
    EXPECT_TRUE(c.broken.empty()) << c.broken.front();
    // ASSERT leaves the test here if a value is missing, because dereferencing an empty optional
    // below would be undefined behaviour.
    ASSERT_TRUE(c.f3 && c.VCO && c.F1_actual && c.F2_actual);
    EXPECT_EQ(*c.f3, 2'000'000);
    EXPECT_EQ(*c.VCO, 5'500'000'000);
    EXPECT_EQ(*c.F1_actual, 10'000'000);
    EXPECT_EQ(*c.F2_actual, 125'000'000);

    // With the flag false the second output is left out: F2_actual stays empty although NC2_LS
    // still holds a usable 4.
    const PlanCheck one = CheckPlan(Good(), false, k10MHz);
    EXPECT_TRUE(one.broken.empty());
    EXPECT_TRUE(one.F1_actual.has_value());
    EXPECT_FALSE(one.F2_actual.has_value());
}

// The edges of every range are allowed.
TEST(PlanCheck, EdgesOfTheRangesAreValid) {
    struct Case {
        const char* what;
        Rational FIN;
        Plan plan;
    };
    // All six arguments have the same type, so a swapped pair still compiles. The order follows
    // the signal: N31, N2_HS, N2_LS, N1_HS, NC1_LS, NC2_LS.
    auto plan = [](std::uint32_t n31, std::uint32_t n2hs, std::uint32_t n2ls, std::uint32_t n1hs,
                   std::uint32_t nc1, std::uint32_t nc2) {
        Plan p;
        p.N31 = n31; p.N2_HS = n2hs; p.N2_LS = n2ls; p.N1_HS = n1hs; p.NC1_LS = nc1; p.NC2_LS = nc2;
        return p;
    };
    // The other dividers are chosen to keep the rest in range: 1 MHz × 5 × 970 is exactly 4.85
    // GHz, and 2 kHz × 4 × 625,000 is 5 GHz. In the last row FIN grows with N31 to hold f3 at 1
    // MHz; that product exceeds 32 bits, so the multiplication is done in Rational.
    const Case cases[] = {
        {"VCO 4.85 GHz, f3 1 MHz", k10MHz, plan(10, 5, 970, 4, 1, 1u << 20)},
        {"VCO 5.67 GHz", k10MHz, plan(10, 5, 1134, 11, 2, 1)},
        {"f3 2 kHz, N2_HS 4", k10MHz, plan(5000, 4, 625000, 4, 1, 1)},
        {"N31 2^19", Rational(1u << 19) * 1'000'000, plan(1u << 19, 10, 500, 10, 50, 4)},
    };
    for (const Case& c : cases) {
        const PlanCheck check = CheckPlan(c.plan, true, c.FIN);
        EXPECT_TRUE(check.broken.empty()) << c.what << ": " << check.broken.front();
    }
}

// Each row breaks one rule of Good() (or of the FIN it gives) and no other.
TEST(PlanCheck, EachBrokenRuleIsNamedWithItsRange) {
    struct Case {
        Rational FIN;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*change)(Plan&);
        std::string broken;
    };
    // Where one change would also push f3 or VCO out of range, a second field compensates: N2_HS =
    // 12 with N2_LS = 220 gives 2 MHz × 2,640 = 5.28 GHz. The row with FIN = 10,000,000.5 Hz gives
    // 1,000,000.05 × 5,670 = 5,670,000,283.5 Hz, just 283.5 Hz too high, which shows that the
    // limit is compared without rounding.
    const Case cases[] = {
        {k10MHz, [](Plan& p) { p.N31 = 0; }, "N31 = 0: must be 1 to 524,288"},
        {Rational(524'289) * 1'000'000, [](Plan& p) { p.N31 = 524'289; p.N2_HS = 10; p.N2_LS = 500; },
         "N31 = 524,289: must be 1 to 524,288"},
        {k10MHz, [](Plan& p) { p.N2_HS = 12; p.N2_LS = 220; }, "N2_HS = 12: must be 4 to 11"},
        {k10MHz, [](Plan& p) { p.N2_HS = 3; p.N2_LS = 880; }, "N2_HS = 3: must be 4 to 11"},
        {k10MHz, [](Plan& p) { p.N2_LS = 251; }, "N2_LS = 251: must be even, 2 to 1,048,576"},
        {k10MHz, [](Plan& p) { p.N2_LS = 0; }, "N2_LS = 0: must be even, 2 to 1,048,576"},
        {k10MHz, [](Plan& p) { p.N1_HS = 12; }, "N1_HS = 12: must be 4 to 11"},
        {k10MHz, [](Plan& p) { p.N1_HS = 0; }, "N1_HS = 0: must be 4 to 11"},
        {k10MHz, [](Plan& p) { p.NC1_LS = 11; }, "NC1_LS = 11: must be 1 or even, up to 1,048,576"},
        {k10MHz, [](Plan& p) { p.NC1_LS = 0; }, "NC1_LS = 0: must be 1 or even, up to 1,048,576"},
        {k10MHz, [](Plan& p) { p.NC1_LS = 1'048'578; },
         "NC1_LS = 1,048,578: must be 1 or even, up to 1,048,576"},
        {k10MHz, [](Plan& p) { p.NC2_LS = 3; }, "NC2_LS = 3: must be 1 or even, up to 1,048,576"},
        {k10MHz, [](Plan& p) { p.N31 = 10'000; p.N2_LS = 480'000; },
         "f3 = 1,000 Hz: must be 2,000 to 2,000,000 Hz"},
        {Rational(30'000'000), [](Plan& p) { p.N31 = 10; p.N2_LS = 160; },
         "f3 = 3,000,000 Hz: must be 2,000 to 2,000,000 Hz"},
        {k10MHz, [](Plan& p) { p.N31 = 3; p.N2_LS = 144; },
         "f3 = 10,000,000/3 Hz (about 3,333,333.333 Hz): must be 2,000 to 2,000,000 Hz"},
        {k10MHz, [](Plan& p) { p.N2_LS = 220; },
         "VCO = 4,840,000,000 Hz: must be 4,850,000,000 to 5,670,000,000 Hz"},
        {k10MHz, [](Plan& p) { p.N2_LS = 258; },
         "VCO = 5,676,000,000 Hz: must be 4,850,000,000 to 5,670,000,000 Hz"},
        {Rational(20'000'001, 2), [](Plan& p) { p.N31 = 10; p.N2_HS = 5; p.N2_LS = 1134; },
         "VCO = 5,670,000,283.5 Hz: must be 4,850,000,000 to 5,670,000,000 Hz"},
        {Rational(0), [](Plan&) {}, "FIN = 0 Hz: must be greater than 0 Hz"},
    };
    for (const Case& c : cases) {
        // A fresh plan for each row keeps one row's change from leaking into the next.
        Plan p = Good();
        c.change(p);
        const PlanCheck check = CheckPlan(p, true, c.FIN);
        // Comparing the whole list also catches an extra message, such as a VCO complaint caused
        // by a bad divider.
        EXPECT_EQ(check.broken, std::vector<std::string>{c.broken});
    }
    // NC2_LS is not checked when the plan has one output only.
    Plan p = Good();
    p.NC2_LS = 3;
    EXPECT_TRUE(CheckPlan(p, false, k10MHz).broken.empty());
}

TEST(PlanCheck, EveryBrokenRuleIsListed) {
    Plan p;  // what registers of zeros decode to
    // f3 = 10 MHz / 1, VCO = 10 MHz × 4 × 1 = 40 MHz and F1 = 40 MHz / 4 / 1 = 10 MHz.
    p.N31 = 1; p.N2_HS = 4; p.N2_LS = 1; p.N1_HS = 4; p.NC1_LS = 1; p.NC2_LS = 1;
    const PlanCheck c = CheckPlan(p, true, k10MHz);
    // The order is part of the expectation: the divider first, then f3, then VCO.
    const std::vector<std::string> expected{
        "N2_LS = 1: must be even, 2 to 1,048,576",
        "f3 = 10,000,000 Hz: must be 2,000 to 2,000,000 Hz",
        "VCO = 40,000,000 Hz: must be 4,850,000,000 to 5,670,000,000 Hz",
    };
    EXPECT_EQ(c.broken, expected);
    // Breaking a range rule does not empty the frequencies; they are still computed as long as no
    // divider is 0.
    ASSERT_TRUE(c.F1_actual && c.F2_actual);
    EXPECT_EQ(*c.F1_actual, 10'000'000);
}

// A divider of 0 leaves what comes after it undefined, never a division by 0.
TEST(PlanCheck, ZeroDividerLeavesLaterFrequenciesEmpty) {
    struct Case {
        void (*change)(Plan&);
        bool f3, vco, f1, f2;
    };
    // The rows follow the chain: N31 feeds f3, both N2 dividers feed VCO, and N1_HS is shared by
    // the two outputs. NC1_LS and NC2_LS each feed one output, so a 0 in one leaves the other
    // defined.
    const Case cases[] = {
        {[](Plan& p) { p.N31 = 0; }, false, false, false, false},
        {[](Plan& p) { p.N2_HS = 0; }, true, false, false, false},
        {[](Plan& p) { p.N2_LS = 0; }, true, false, false, false},
        {[](Plan& p) { p.N1_HS = 0; }, true, true, false, false},
        {[](Plan& p) { p.NC1_LS = 0; }, true, true, false, true},
        {[](Plan& p) { p.NC2_LS = 0; }, true, true, true, false},
    };
    for (const Case& c : cases) {
        Plan p = Good();
        c.change(p);
        const PlanCheck check = CheckPlan(p, true, k10MHz);
        EXPECT_EQ(check.f3.has_value(), c.f3);
        EXPECT_EQ(check.VCO.has_value(), c.vco);
        EXPECT_EQ(check.F1_actual.has_value(), c.f1);
        EXPECT_EQ(check.F2_actual.has_value(), c.f2);
        // An empty f3 or VCO must not add a range message of its own, so the zero divider is the
        // single entry.
        EXPECT_EQ(check.broken.size(), 1u);
    }
    // An input of 0 Hz empties the whole chain as well, although 0 / 5 could be computed as 0.
    const PlanCheck noFin = CheckPlan(Good(), true, Rational(0));
    EXPECT_FALSE(noFin.f3 || noFin.VCO || noFin.F1_actual || noFin.F2_actual);
}

TEST(PlanCheck, ReadableExactValues) {
    // A fraction whose reduced denominator has no prime factors but 2 and 5 has a finite decimal
    // and is written in full, as 1/1024 is with ten places. Others keep the fraction and add a
    // reading rounded to three places, so 2/3 gives 0.667.
    const std::pair<Rational, std::string> cases[] = {
        {Rational(0), "0"},
        {Rational(999), "999"},
        {Rational(1000), "1,000"},
        {Rational(5'670'000'000), "5,670,000,000"},
        {Rational(5001, 2), "2,500.5"},
        {Rational(1, 1024), "0.0009765625"},
        {Rational(-123'456'789, 1000), "-123,456.789"},
        {Rational(1, 3), "1/3 (about 0.333)"},
        {Rational(2, 3), "2/3 (about 0.667)"},
        {Rational(200'000'000, 3), "200,000,000/3 (about 66,666,666.667)"},
        {Rational(-1, 7), "-1/7 (about 0.143)"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(ReadableExact(value), text);
    // The unit follows both the fraction and its approximation, so it cannot simply be appended to
    // the text of ReadableExact.
    EXPECT_EQ(ReadableHertz(Rational(2, 3)), "2/3 Hz (about 0.667 Hz)");
    EXPECT_EQ(ReadableHertz(Rational(2'000)), "2,000 Hz");
}

// The page shows the same decimal beside a value that does not terminate,
// ungrouped, and none beside one that does.
TEST(PlanCheck, DecimalReadings) {
    // What counts is whether the decimal ends, not whether it fits in three places: 1,000,000,001
    // / 1,000,000 is 1000.000001 and ends after six.
    const std::pair<Rational, std::string> cases[] = {
        {Rational(5'670'000'000), ""},
        {Rational(5001, 2), ""},
        {Rational(2, 3), "0.667"},
        {Rational(5'000'000, 3), "1666666.667"},
        {Rational(200'000'000, 3), "66666666.667"},
        {Rational(1'000'000'001, 1'000'000), ""},
        {Rational(-1, 7), "-0.143"},
    };
    // DecimalText is streamed to identify the failing row.
    for (const auto& [value, text] : cases) EXPECT_EQ(DecimalReading(value), text) << DecimalText(value);
}

}  // namespace
}  // namespace search
