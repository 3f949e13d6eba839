// The program's one extended-precision type and the few helpers that touch it.
//
// Every intermediate value of the divider arithmetic, the number texts and the
// number parser is a binary float with a 64-bit significand, the 15-bit
// exponent range and round-to-nearest, ties-to-even. On x86-64 Linux that is
// exactly `long double`. Code outside this header never names the underlying
// type: it uses `Extended` and the helpers below.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace console {

static_assert(std::numeric_limits<long double>::radix == 2 &&
                  std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::numeric_limits<long double>::min_exponent == -16381,
              "long double is not the 80-bit extended format (64-bit significand, "
              "15-bit exponent); this build cannot give the right digits");
using Extended = long double;

// Nearest integer, ties to even (the rounding mode is never changed).
inline Extended RoundToNearestEven(Extended x) { return std::nearbyint(x); }

// Largest integer not greater than x.
inline Extended FloorOf(Extended x) { return std::floor(x); }

// One rounding to the double format, to nearest, ties to even.
inline double ToDouble(Extended x) { return static_cast<double>(x); }

// Nearest integer, ties to even, as a 32-bit signed integer; a result outside
// the 32-bit range (or a NaN) gives -2,147,483,648.
inline int32_t ToInt32(Extended x) {
    Extended r = RoundToNearestEven(x);
    if (!(r >= -2147483648.0L && r <= 2147483647.0L)) return INT32_MIN;
    return static_cast<int32_t>(r);
}

// Largest integer not greater than x, as a 32-bit signed integer, with the same
// out-of-range rule as ToInt32.
inline int32_t FloorToInt32(Extended x) {
    Extended r = FloorOf(x);
    if (!(r >= -2147483648.0L && r <= 2147483647.0L)) return INT32_MIN;
    return static_cast<int32_t>(r);
}

// x raised to y as e^(y ln x), in extended precision.
inline Extended ExpOfProductWithLog(Extended x, Extended y) { return std::exp(y * std::log(x)); }

// An integer below 2^64 held exactly (the caller makes sure it is one).
inline uint64_t ToUint64(Extended x) { return static_cast<uint64_t>(x); }
inline Extended FromUint64(uint64_t v) { return static_cast<Extended>(v); }

// significand * 2^exponent, exactly when it fits the format.
inline Extended ScaleByPowerOfTwo(Extended x, int exponent) { return std::ldexp(x, exponent); }

// The exponent e of x = f * 2^e with 0.5 <= |f| < 1 (0 for zero).
inline int BinaryExponentOf(Extended x) {
    int e = 0;
    std::frexp(x, &e);
    return e;
}

// The fields of the 80-bit format: sign, 15-bit biased exponent and the
// 64-bit significand with its explicit leading bit.
struct ExtendedBits {
    bool negative = false;
    uint16_t exponent = 0;
    uint64_t significand = 0;
};

inline ExtendedBits BitsOf(Extended x) {
    unsigned char bytes[sizeof(Extended)] = {};
    std::memcpy(bytes, &x, 10);
    ExtendedBits bits;
    std::memcpy(&bits.significand, bytes, 8);
    uint16_t top = static_cast<uint16_t>(bytes[8] | (bytes[9] << 8));
    bits.negative = (top & 0x8000u) != 0;
    bits.exponent = top & 0x7FFFu;
    return bits;
}

inline Extended FromBits(const ExtendedBits& bits) {
    unsigned char bytes[sizeof(Extended)] = {};
    std::memcpy(bytes, &bits.significand, 8);
    uint16_t top = static_cast<uint16_t>((bits.exponent & 0x7FFFu) | (bits.negative ? 0x8000u : 0u));
    bytes[8] = static_cast<unsigned char>(top & 0xFF);
    bytes[9] = static_cast<unsigned char>(top >> 8);
    Extended x;
    std::memcpy(&x, bytes, sizeof(Extended));
    return x;
}

}  // namespace console
