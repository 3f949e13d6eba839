/*
 * Checks PowerOfTen against repeated multiplication where powers are exact, and against the C
 * library's decimal conversion elsewhere, up to the point where it turns infinite.
 */
#include "numbers/power_of_ten.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace numbers {
namespace {

Extended Nearest(int exponent) {
    char text[16];
    std::snprintf(text, sizeof text, "1e%d", exponent);
    return std::strtold(text, nullptr);  // correctly rounded
}

TEST(PowerOfTen, ExactUpToTenToThe27) {
    Extended exact = 1;
    for (int n = 0; n <= 27; ++n) {
        EXPECT_EQ(PowerOfTen(n), exact) << n;
        exact = exact * 10;  // exact: 5^27 < 2^64
    }
}

TEST(PowerOfTen, ConstantsAreTheNearestValues) {
    // The shift doubles the exponent at each index, from 10^8 at 0 to 10^4096 at 9.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(LargePowerOfTen(i), Nearest(8 << i)) << "10^" << (8 << i);
    }
}

// The products carry a few roundings each, never more than a few units of
// the last bit.
TEST(PowerOfTen, CloseToTheNearestValueOverTheWholeRange) {
    // One unit in the last of 64 bits is between 2^-64 and 2^-63 of the value, so 2^-60 allows 8
    // to 16 units.
    const Extended tolerance = ScaleByPowerOfTwo(Extended(1), -60);
    for (int n = 1; n <= 4932; ++n) {
        Extended nearest = Nearest(n);
        Extended power = PowerOfTen(n);
        Extended relative = (power - nearest) / nearest;
        ASSERT_LE(relative < 0 ? -relative : relative, tolerance) << n;
    }
}

TEST(PowerOfTen, BeyondTheRangeIsInfinite) {
    EXPECT_EQ(PowerOfTen(4933), std::numeric_limits<Extended>::infinity());
    EXPECT_EQ(PowerOfTen(9000), std::numeric_limits<Extended>::infinity());
}

}  // namespace
}  // namespace numbers
