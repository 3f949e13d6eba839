// The helpers of the extended type give the same results whichever type the
// build computes in: these tables run unchanged in both builds.
#include "numbers/extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace numbers {
namespace {

constexpr int32_t kOutOfRange = INT32_MIN;

// 2^e exactly.
Extended Two(int e) { return ScaleByPowerOfTwo(Extended(1), e); }

const Extended kInf = std::numeric_limits<Extended>::infinity();
const Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();

std::string Describe(Extended x) {
    const ExtendedBits bits = BitsOf(x);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%c%04x:%016llx", bits.negative ? '-' : '+',
                  static_cast<unsigned>(bits.exponent), static_cast<unsigned long long>(bits.significand));
    return buf;
}

std::string Hex(double d) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(std::bit_cast<uint64_t>(d)));
    return buf;
}

// ---- conversions to 32-bit integers ----------------------------------------

struct IntegerCase {
    Extended value;
    int32_t nearest;  // ToInt32 and ToInt32Fast
    int32_t floor;    // FloorToInt32
};

TEST(ExtendedIntegers, NearestTiesToEvenAndFloorWithTheOutOfRangeValue) {
    const IntegerCase cases[] = {
        {0, 0, 0},
        {-Extended(0), 0, 0},
        {0.25, 0, 0},
        {-0.25, 0, -1},
        {0.5, 0, 0},
        {-0.5, 0, -1},
        {1.5, 2, 1},
        {-1.5, -2, -2},
        {2.5, 2, 2},
        {-2.5, -2, -3},
        {3.5, 4, 3},
        {-3.5, -4, -4},
        // Just beside a half: the 64-bit significand keeps the difference.
        {Extended(0.5) + Two(-64), 1, 0},
        {Extended(0.5) - Two(-65), 0, 0},
        {Extended(2.5) + Two(-62), 3, 2},
        {Extended(-2.5) - Two(-62), -3, -3},
        {Extended(1048576) + Extended(0.5), 1048576, 1048576},
        {Extended(1048577) + Extended(0.5), 1048578, 1048577},
        // The ends of the 32-bit range.
        {2147483647.0, 2147483647, 2147483647},
        {Extended(2147483647) + Extended(0.49), 2147483647, 2147483647},
        {Extended(2147483647) + Extended(0.5), kOutOfRange, 2147483647},  // ties to 2^31
        {2147483648.0, kOutOfRange, kOutOfRange},
        {-2147483648.0, -2147483647 - 1, -2147483647 - 1},
        {Extended(-2147483648.0) - Extended(0.5), -2147483647 - 1, kOutOfRange},  // tie to the even end
        {Extended(-2147483648.0) - Extended(0.51), kOutOfRange, kOutOfRange},
        {Extended(-2147483647) - Extended(0.5), -2147483647 - 1, -2147483647 - 1},
        {1e30, kOutOfRange, kOutOfRange},
        {-1e30, kOutOfRange, kOutOfRange},
        {kInf, kOutOfRange, kOutOfRange},
        {-kInf, kOutOfRange, kOutOfRange},
        {kNaN, kOutOfRange, kOutOfRange},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(Describe(c.value));
        EXPECT_EQ(ToInt32(c.value), c.nearest);
        EXPECT_EQ(ToInt32Fast(c.value), c.nearest);
        EXPECT_EQ(FloorToInt32(c.value), c.floor);
    }
}

// ---- rounding to a whole extended value --------------------------------------

TEST(RoundToNearestEven, TiesToEvenKeepingTheSignOfZero) {
    struct Case {
        Extended value;
        Extended expected;
    };
    const Case cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-2.5, -2},
        {-3.5, -4},
        {2.4999999, 2},
        {-7.75, -8},
        // Between 2^62 and 2^63 a half is the finest step.
        {Two(62) + Extended(0.5), Two(62)},
        {Two(62) + Extended(1.5), Two(62) + 2},
        {Two(63) - Extended(0.5), Two(63)},
        // From 2^63 on every value is whole.
        {Two(63) + 2, Two(63) + 2},
        {-Two(100), -Two(100)},
        {kInf, kInf},
        {-kInf, -kInf},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Describe(RoundToNearestEven(c.value)), Describe(c.expected)) << Describe(c.value);
    }
    // A zero result has the sign of the value rounded.
    for (Extended value : {-Extended(0), Extended(-0.5), Extended(-0.25), -Two(-16000)}) {
        const Extended r = RoundToNearestEven(value);
        EXPECT_EQ(r, 0) << Describe(value);
        EXPECT_TRUE(SignBitOf(r)) << Describe(value);
    }
    for (Extended value : {Extended(0), Extended(0.5), Extended(0.25), Two(-16000)}) {
        const Extended r = RoundToNearestEven(value);
        EXPECT_EQ(r, 0) << Describe(value);
        EXPECT_FALSE(SignBitOf(r)) << Describe(value);
    }
    EXPECT_TRUE(IsNaN(RoundToNearestEven(kNaN)));
}

// ---- rounding to a double ------------------------------------------------------

TEST(ToDouble, RoundsOnceTiesToEvenIntoSubnormalsAndInfinity) {
    struct Case {
        Extended value;
        double expected;
    };
    const double maxDouble = std::numeric_limits<double>::max();
    const double minSubnormal = std::numeric_limits<double>::denorm_min();
    const Case cases[] = {
        // Halfway between two doubles: to the even one.
        {Extended(1) + Two(-53), 1.0},
        {Extended(1) + 3 * Two(-53), 1.0 + 0x1p-51},
        {-(Extended(1) + 3 * Two(-53)), -(1.0 + 0x1p-51)},
        // One unit of the 64-bit significand beside the half decides.
        {Extended(1) + Two(-53) + Two(-63), 1.0 + 0x1p-52},
        {Extended(1) + Two(-53) - Two(-64), 1.0},
        // Results among the subnormal doubles round at their own last place.
        {Two(-1074), minSubnormal},
        {Two(-1075), 0.0},                           // tie with zero: zero is even
        {Two(-1075) + Two(-1130), minSubnormal},
        {3 * Two(-1075), 2 * minSubnormal},          // tie between 1 and 2 units
        {5 * Two(-1075), 2 * minSubnormal},          // tie between 2 and 3 units
        {7 * Two(-1075), 4 * minSubnormal},
        {-Two(-1076), -0.0},
        {Two(-1022) - Two(-1076), 0x1p-1022},        // rounds up to the smallest normal double
        {Two(-16000), 0.0},
        // The top end: the tie above the largest double goes to infinity.
        {Extended(maxDouble) + Two(970), std::numeric_limits<double>::infinity()},
        {Extended(maxDouble) + Two(970) - Two(960), maxDouble},
        {-Two(1024), -std::numeric_limits<double>::infinity()},
        {Two(16000), std::numeric_limits<double>::infinity()},
        {-Extended(0), -0.0},
        {kInf, std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(ToDouble(c.value)), Hex(c.expected)) << Describe(c.value);
    EXPECT_NE(ToDouble(kNaN), ToDouble(kNaN));

    // Any double, subnormals included, comes back unchanged.
    std::mt19937_64 random(5328);
    for (int i = 0; i < 20000; ++i) {
        const double d = std::bit_cast<double>(random());
        if (d != d) continue;
        ASSERT_EQ(Hex(ToDouble(Extended(d))), Hex(d));
    }
}

// ---- the bit fields ------------------------------------------------------------

TEST(ExtendedBits, FieldsOfKnownValues) {
    struct Case {
        Extended value;
        bool negative;
        uint16_t exponent;
        uint64_t significand;
    };
    const Case cases[] = {
        {1, false, 0x3FFF, 0x8000000000000000ULL},
        {-2.5, true, 0x4000, 0xA000000000000000ULL},
        {0.1, false, 0x3FFB, 0xCCCCCCCCCCCCD000ULL},  // the double 0.1, exactly
        {Extended(1) / 3, false, 0x3FFD, 0xAAAAAAAAAAAAAAABULL},
        {FromUint64(UINT64_MAX), false, 0x403E, UINT64_MAX},
        {std::numeric_limits<Extended>::min(), false, 0x0001, 0x8000000000000000ULL},
        {std::numeric_limits<Extended>::max(), false, 0x7FFE, UINT64_MAX},
        {0, false, 0, 0},
        {-Extended(0), true, 0, 0},
        {kInf, false, 0x7FFF, 0x8000000000000000ULL},
        {-kInf, true, 0x7FFF, 0x8000000000000000ULL},
    };
    for (const Case& c : cases) {
        const ExtendedBits bits = BitsOf(c.value);
        EXPECT_EQ(bits.negative, c.negative) << Describe(c.value);
        EXPECT_EQ(bits.exponent, c.exponent) << Describe(c.value);
        EXPECT_EQ(bits.significand, c.significand) << Describe(c.value);
        const Extended back = FromBits(bits);
        EXPECT_EQ(Describe(back), Describe(c.value));
    }
    const ExtendedBits nan = BitsOf(kNaN);
    EXPECT_EQ(nan.exponent, 0x7FFF);
    EXPECT_NE(nan.significand, 0x8000000000000000ULL);
    EXPECT_TRUE(IsNaN(FromBits(nan)));
    // A pattern without its leading significand bit is no number.
    EXPECT_TRUE(IsNaN(FromBits({false, 0x3FFF, 0x4000000000000000ULL})));
}

TEST(ExtendedBits, EveryNormalPatternComesBack) {
    std::mt19937_64 random(16383);
    for (int i = 0; i < 20000; ++i) {
        ExtendedBits bits;
        bits.negative = (random() & 1) != 0;
        bits.exponent = static_cast<uint16_t>(1 + random() % 0x7FFE);
        bits.significand = random() | 0x8000000000000000ULL;
        const ExtendedBits back = BitsOf(FromBits(bits));
        ASSERT_EQ(back.negative, bits.negative);
        ASSERT_EQ(back.exponent, bits.exponent);
        ASSERT_EQ(back.significand, bits.significand);
        ASSERT_EQ(BinaryExponentOf(FromBits(bits)), bits.exponent - 16383 + 1);
    }
}

// ---- the logarithm route of the ladder ----------------------------------------

// 10^(k/4) rounded once to the 64-bit significand, and the ladder target
// 2000 x 10^(k/4) rounded to a double.
struct LadderPower {
    uint16_t exponent;
    uint64_t significand;
    double target;
};
const LadderPower kLadderPowers[] = {
    {0x3FFF, 0x8000000000000000ULL, 0x1.f400000000000p+10},
    {0x3FFF, 0xE39EA8E2A2387188ULL, 0x1.bc91e1daa4d64p+11},
    {0x4000, 0xCA62C1D6D2DA9490ULL, 0x1.8b48e29793d2fp+12},
    {0x4001, 0xB3F300591A312CAFULL, 0x1.5f769cae07281p+13},
    {0x4002, 0xA000000000000000ULL, 0x1.3880000000000p+14},
    {0x4003, 0x8E43298DA56346F5ULL, 0x1.15db2d28a705ep+15},
    {0x4003, 0xFCFB724C879139B4ULL, 0x1.ee1b1b3d78c7ap+15},
    {0x4004, 0xE0EFC06F60BD77DAULL, 0x1.b75443d988f21p+16},
    {0x4005, 0xC800000000000000ULL, 0x1.86a0000000000p+17},
    {0x4006, 0xB1D3F3F10EBC18B2ULL, 0x1.5b51f872d0c76p+18},
    {0x4007, 0x9E1D276FD4BAC411ULL, 0x1.34d0f1066b7ccp+19},
    {0x4008, 0x8C95D8459C766AE8ULL, 0x1.1294aa67f5975p+20},
    {0x4008, 0xFA00000000000000ULL, 0x1.e848000000000p+20},
};

TEST(ExpOfProductWithLog, LadderPowersAreCloseEnoughToGiveTheSameTargets) {
    for (int k = 0; k <= 12; ++k) {
        SCOPED_TRACE(testing::Message() << "k = " << k);
        const Extended power = ExpOfProductWithLog(10, Extended(k) / 4);
        const ExtendedBits bits = BitsOf(power);
        const LadderPower& exact = kLadderPowers[k];
        // Both types stay within a few units of the last place; the targets
        // lie more than a hundred units from a double's rounding boundary.
        ASSERT_EQ(bits.exponent, exact.exponent);
        const uint64_t error = bits.significand > exact.significand ? bits.significand - exact.significand
                                                                    : exact.significand - bits.significand;
        EXPECT_LE(error, 32u) << Describe(power);
        EXPECT_EQ(Hex(ToDouble(Extended(2000) * power)), Hex(exact.target));
    }
}

}  // namespace
}  // namespace numbers
