// The helpers of the exact numbers give the same answers on either back end
// (this file runs in the GMP build and in the portable one).
#include "search/rational.h"

#include "search/chip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace search {
namespace {

TEST(RationalTest, ReadsAndWritesDecimalText) {
    struct Case {
        const char* text;
        const char* written;
    };
    // Leading zeros must not switch the reading to octal: "010" is 10, not 8. Fractions come out
    // in lowest terms, and the long one checks that digits beyond 64 bits survive.
    const Case cases[] = {
        {"0", "0"}, {"010", "10"}, {"-007", "-7"}, {"6/4", "3/2"}, {"-10/0004", "-5/2"},
        {"123456789012345678901234567890/10", "12345678901234567890123456789"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecimalText(RationalFromText(c.text)), c.written) << c.text;
    EXPECT_EQ(DecimalText(IntegerFromDecimal("0009")), "9");
}

TEST(RationalTest, FloorAndCeilOfQuotients) {
    struct Case {
        int n, d, floor, ceil;
    };
    // The negative quotients matter most: C++ integer division cuts -7/2 to -3, which is the
    // ceiling but not the floor of -4. Exact quotients must give the same value both ways.
    const Case cases[] = {{7, 2, 3, 4}, {-7, 2, -4, -3}, {6, 3, 2, 2}, {-6, 3, -2, -2}, {0, 5, 0, 0}, {1, 5, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(FloorDiv(Integer(c.n), Integer(c.d)), c.floor) << c.n << "/" << c.d;
        EXPECT_EQ(CeilDiv(Integer(c.n), Integer(c.d)), c.ceil) << c.n << "/" << c.d;
    }
}

TEST(RationalTest, BitsAndDivisors) {
    // Zero counts as one bit long, and the sign is ignored: -255 has the 8 bits of 255.
    EXPECT_EQ(BitLength(Integer(0)), 1);
    EXPECT_EQ(BitLength(Integer(1)), 1);
    EXPECT_EQ(BitLength(Integer(-255)), 8);
    EXPECT_EQ(BitLength(Integer(1) << 100), 101);
    EXPECT_EQ(LowZeroBits(Integer(40)), 3u);
    EXPECT_TRUE(DivisibleBy(Integer(625), 5));
    EXPECT_FALSE(DivisibleBy(Integer(626), 5));
    EXPECT_TRUE(FitsU64(Integer(UINT64_MAX)));
    // One past the largest value and one below zero are the nearest integers that do not fit.
    EXPECT_FALSE(FitsU64(Integer(UINT64_MAX) + 1));
    EXPECT_FALSE(FitsU64(Integer(-1)));
    EXPECT_EQ(ToU64(Integer(UINT64_MAX)), UINT64_MAX);
    EXPECT_EQ(ToI64(Integer(INT64_MIN)), INT64_MIN);
    EXPECT_EQ(TenToThe(20), IntegerFromDecimal("100000000000000000000"));
}

// A rational becomes the double next to it towards zero, never the nearer
// one above.
TEST(RationalTest, DoublesAreTruncated) {
    const Rational third(1, 3);
    const double d = ToDouble(third);
    EXPECT_LE(Rational(d), third);
    // Together with the check before it, this pins d down: it is not above 1/3, and the very next
    // double is. For the negative value the same pair of checks is mirrored, as towards zero then
    // means upwards.
    EXPECT_GT(Rational(std::nextafter(d, 1.0)), third);
    const Rational twoThirdsNegative(-2, 3);
    const double e = ToDouble(twoThirdsNegative);
    EXPECT_GE(Rational(e), twoThirdsNegative);
    EXPECT_LT(Rational(std::nextafter(e, -1.0)), twoThirdsNegative);
    EXPECT_EQ(ToDouble(Rational(5'670'000'000)), 5.67e9);
    // 2^54 / 3 is 6004799503160661.33, whose whole part fills the 53 bits of a double; scaled by
    // 2^26 it is 2^80 / 3 with the rest cut off.
    EXPECT_EQ(ToDouble(Rational(Integer(1) << 80, 3)), std::ldexp(6004799503160661.0, 26));
    EXPECT_EQ(ToDouble(Rational(0)), 0.0);
}

TEST(RationalTest, SignsAndComparison) {
    EXPECT_EQ(Sign(Rational(-1, 7)), -1);
    EXPECT_EQ(Sign(Rational(0)), 0);
    EXPECT_EQ(Sign(Integer(12)), 1);
    EXPECT_EQ(Compare(Rational(1, 3), Rational(2, 6)), 0);
    EXPECT_EQ(Compare(Rational(1, 3), Rational(1, 2)), -1);
    EXPECT_EQ(Compare(Rational(1, 2), Rational(1, 3)), 1);
    Rational built(Integer(10), Integer(4));
    // Brings 10/4 to lowest terms, so that the numerator and denominator read below are 5 and 2.
    Canonicalize(built);
    EXPECT_EQ(Num(built), 5);
    EXPECT_EQ(Den(built), 2);
}

// x m / d reduced from its small factors is x m / d, in lowest terms,
// whichever of the four share factors.
TEST(RationalTest, TimesFraction) {
    const struct {
        const char* x;
        std::uint64_t m, d;
    } cases[] = {
        {"10000000", 2004156, 2209},   // a VCO: FIN N2 / N31
        {"10000000", 2004156, 517050},  // an output: / (N31 N1 NC1)
        {"200/3", 9, 10},               // both ways: d with a, m with b
        {"-7/12", 18, 35},
        {"0", 5, 7},
        {"5/2", 0, 3},
        {"1000000000000000000000000003/177600000000000000000000", 143314 * 7, 1776 * 230},
        {"123456789012345678901234567890/7", 49, 1'000'000'000'000},
        {"1", UINT64_MAX, UINT64_MAX - 1},
    };
    for (const auto& c : cases) {
        const Rational x = RationalFromText(c.x);
        const Rational expected = x * Rational(Integer(c.m)) / Rational(Integer(c.d));
        const Rational got = TimesFraction(x, c.m, c.d);
        EXPECT_EQ(got, expected) << c.x << " " << c.m << " " << c.d;
        // In lowest terms as it is: GMP takes the two integers unreduced.
        EXPECT_EQ(Num(got), Num(expected)) << c.x;
        EXPECT_EQ(Den(got), Den(expected)) << c.x;
    }
}

}  // namespace
}  // namespace search
