#include "numbers/power_of_ten.h"

namespace numbers {

namespace {

// 10^(8 * 2^i) rounded to nearest (ties to even) to a 64-bit significand,
// held as significand * 2^exponent so that the value is the same whatever
// the compiler makes of a decimal literal.
struct RoundedPower {
    uint64_t significand;
    int exponent;
};

constexpr RoundedPower kLargePowers[10] = {
    {0xBEBC200000000000ULL, -37},    // 1e8 (exact)
    {0x8E1BC9BF04000000ULL, -10},    // 1e16 (exact)
    {0x9DC5ADA82B70B59EULL, 43},     // 1e32
    {0xC2781F49FFCFA6D5ULL, 149},    // 1e64
    {0x93BA47C980E98CE0ULL, 362},    // 1e128
    {0xAA7EEBFB9DF9DE8EULL, 787},    // 1e256
    {0xE319A0AEA60E91C7ULL, 1637},   // 1e512
    {0xC976758681750C17ULL, 3338},   // 1e1024
    {0x9E8B3B5DC53D5DE5ULL, 6740},   // 1e2048
    {0xC46052028A20979BULL, 13543},  // 1e4096
};

constexpr uint32_t kSmallPowers[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

}  // namespace

Extended LargePowerOfTen(int i) {
    const RoundedPower& p = kLargePowers[i];
    return ScaleByPowerOfTwo(FromUint64(p.significand), p.exponent);
}

Extended PowerOfTen(int n) {
    static const Extended large[10] = {
        LargePowerOfTen(0), LargePowerOfTen(1), LargePowerOfTen(2), LargePowerOfTen(3),
        LargePowerOfTen(4), LargePowerOfTen(5), LargePowerOfTen(6), LargePowerOfTen(7),
        LargePowerOfTen(8), LargePowerOfTen(9)};
    if (n <= 0) return Extended(1);
    Extended f = 1;
    bool scaled = false;
    while (n > 4096) {
        f = scaled ? f * large[9] : large[9];
        scaled = true;
        n -= 4096;
    }
    Extended q = Extended(kSmallPowers[n % 8]);
    int blocks = n / 8;
    for (int i = 0; i < 10 && blocks != 0; ++i, blocks >>= 1) {
        if (blocks & 1) q = q * large[i];
    }
    return scaled ? f * q : q;
}

}  // namespace numbers
