// The program's one extended-precision type and the few helpers that touch it.
//
// Every intermediate value of the divider arithmetic, the number texts and the
// number parser is a binary float with a 64-bit significand, the 15-bit
// exponent range and round-to-nearest, ties-to-even. On x86-64 Linux that is
// exactly `long double`. Where `long double` is something else (a 113-bit
// significand on 64-bit ARM, or just a double), the build uses Boost's
// cpp_bin_float_double_extended instead, which has the same significand,
// exponent range and rounding; the build can also be told to use it on x86
// (GPSDO_PORTABLE_EXTENDED) so that both are tested side by side.
//
// Where the two differ, nothing the program shows does. The portable type has
// no subnormals: below 2^-16382 it gives a zero of the same sign where long
// double keeps a few bits. Nothing the program computes comes that small,
// except a typed number below about 3.4e-4932 while the parser scales it, and
// that rounds to the same zero double either way. And its NaN keeps no sign
// or payload; every NaN reads and shows as zero.
//
// Code outside this header never names the underlying type: it uses
// `Extended` and the helpers below.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if GPSDO_PORTABLE_EXTENDED
#include <boost/multiprecision/cpp_bin_float.hpp>
#endif

namespace numbers {

#if GPSDO_PORTABLE_EXTENDED
using Extended = boost::multiprecision::cpp_bin_float_double_extended;
#else
static_assert(std::numeric_limits<long double>::radix == 2 &&
                  std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::numeric_limits<long double>::min_exponent == -16381,
              "long double is not the 80-bit extended format (64-bit significand, 15-bit "
              "exponent): configure with -DGPSDO_PORTABLE_EXTENDED=ON (needs libboost-dev)");
using Extended = long double;
#endif

static_assert(std::numeric_limits<Extended>::digits == 64 &&
                  std::numeric_limits<Extended>::max_exponent >= 16383 &&
                  std::numeric_limits<Extended>::max_exponent <= 16384,
              "the extended type must have a 64-bit significand and a 15-bit exponent");

// The fields of the 80-bit format: sign, 15-bit biased exponent and the
// 64-bit significand with its explicit leading bit.
struct ExtendedBits {
    bool negative = false;
    uint16_t exponent = 0;
    uint64_t significand = 0;
};

#if GPSDO_PORTABLE_EXTENDED

inline Extended FloorOf(Extended x) { return boost::multiprecision::floor(x); }
inline double ToDouble(Extended x) { return x.convert_to<double>(); }
inline Extended AbsOf(Extended x) { return boost::multiprecision::fabs(x); }
inline bool IsNaN(Extended x) { return boost::multiprecision::isnan(x); }
inline bool SignBitOf(Extended x) { return boost::multiprecision::signbit(x) != 0; }
inline Extended ExpOfProductWithLog(Extended x, Extended y) {
    return boost::multiprecision::exp(y * boost::multiprecision::log(x));
}
inline uint64_t ToUint64(Extended x) { return x.convert_to<uint64_t>(); }
inline Extended FromUint64(uint64_t v) { return Extended(v); }
inline Extended ScaleByPowerOfTwo(Extended x, int exponent) {
    return boost::multiprecision::ldexp(x, exponent);
}
inline int BinaryExponentOf(Extended x) {
    if (x == 0 || boost::multiprecision::isnan(x) || boost::multiprecision::isinf(x)) return 0;
    int e = 0;
    boost::multiprecision::frexp(x, &e);
    return e;
}

// Nearest integer, ties to even. x - floor(x) is exact for every finite x.
inline Extended RoundToNearestEven(Extended x) {
    if (boost::multiprecision::isnan(x) || boost::multiprecision::isinf(x)) return x;
    if (AbsOf(x) >= Extended(9223372036854775808.0)) return x;  // 2^63: already whole
    Extended f = FloorOf(x);
    Extended d = x - f;
    Extended r = f;
    if (d > Extended(0.5)) {
        r = f + 1;
    } else if (d == Extended(0.5)) {
        r = FloorOf(f / 2) * 2 == f ? f : f + 1;
    }
    // A zero result keeps the sign of x, as nearbyint does (floor(-0) is -0
    // already, so the sign is set rather than flipped).
    if (r == 0) r = SignBitOf(x) ? -Extended(0) : Extended(0);
    return r;
}

inline ExtendedBits BitsOf(Extended x) {
    ExtendedBits bits;
    bits.negative = SignBitOf(x);
    if (boost::multiprecision::isnan(x)) {
        bits.exponent = 0x7FFF;
        bits.significand = 0xC000000000000000ULL;
    } else if (boost::multiprecision::isinf(x)) {
        bits.exponent = 0x7FFF;
        bits.significand = 0x8000000000000000ULL;
    } else if (x != 0) {
        int e = 0;
        Extended f = boost::multiprecision::frexp(AbsOf(x), &e);  // 0.5 <= f < 1
        bits.significand = ToUint64(boost::multiprecision::ldexp(f, 64));
        bits.exponent = static_cast<uint16_t>(e - 1 + 16383);
    }
    return bits;
}

inline Extended FromBits(const ExtendedBits& bits) {
    Extended x;
    if (bits.exponent == 0x7FFF) {
        bool infinite = bits.significand == 0x8000000000000000ULL;
        x = infinite ? std::numeric_limits<Extended>::infinity()
                     : std::numeric_limits<Extended>::quiet_NaN();
    } else if ((bits.significand >> 63) == 0 && bits.exponent != 0) {
        x = std::numeric_limits<Extended>::quiet_NaN();  // unnormal: not a number
    } else {
        int exponent = (bits.exponent == 0 ? 1 : bits.exponent) - 16383 - 63;
        x = ScaleByPowerOfTwo(FromUint64(bits.significand), exponent);
    }
    return bits.negative ? -x : x;
}

#else  // native long double

inline Extended FloorOf(Extended x) { return std::floor(x); }
inline double ToDouble(Extended x) { return static_cast<double>(x); }
inline Extended AbsOf(Extended x) { return std::fabs(x); }
inline bool IsNaN(Extended x) { return std::isnan(x); }
inline bool SignBitOf(Extended x) { return std::signbit(x); }
inline Extended ExpOfProductWithLog(Extended x, Extended y) { return std::exp(y * std::log(x)); }
inline uint64_t ToUint64(Extended x) { return static_cast<uint64_t>(x); }
inline Extended FromUint64(uint64_t v) { return static_cast<Extended>(v); }
inline Extended ScaleByPowerOfTwo(Extended x, int exponent) { return std::ldexp(x, exponent); }
inline int BinaryExponentOf(Extended x) {
    int e = 0;
    std::frexp(x, &e);
    return e;
}

// Nearest integer, ties to even (the rounding mode is never changed).
inline Extended RoundToNearestEven(Extended x) { return std::nearbyint(x); }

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

#endif

// Nearest integer, ties to even, as a 32-bit signed integer; a result outside
// the 32-bit range (or a NaN) gives -2,147,483,648.
#if GPSDO_PORTABLE_EXTENDED
// The portable type rounds through the double nearest to x, which is many
// times cheaper than rounding the type itself. Rounding to that double never
// carries x across a half (every half below 2^52 is a double); it can only
// land exactly on one, and then one exact comparison with x tells which way
// x lies, or that x is the half itself.
inline int32_t ToInt32(Extended x) {
    const double d = ToDouble(x);
    double r = std::rint(d);  // ties to even in the one rounding mode the program runs in
    if (std::fabs(d - r) == 0.5) {
        if (x < d) {
            r = d - 0.5;
        } else if (x > d) {
            r = d + 0.5;
        }
    }
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;  // also NaN and infinity
    return static_cast<int32_t>(r);
}
#else
inline int32_t ToInt32(Extended x) {
    Extended r = RoundToNearestEven(x);
    if (!(r >= Extended(-2147483648.0) && r <= Extended(2147483647.0))) return INT32_MIN;
    return static_cast<int32_t>(ToDouble(r));
}
#endif

// ToInt32 for loops that round hundreds of thousands of times. In the one
// rounding mode the program runs in, rint gives exactly what nearbyint gives;
// it merely leaves the inexact flag raised, which nothing reads, and skips
// saving and restoring the floating-point environment (ten times faster).
inline int32_t ToInt32Fast(Extended x) {
#if GPSDO_PORTABLE_EXTENDED
    return ToInt32(x);
#else
    Extended r = std::rint(x);
    if (!(r >= Extended(-2147483648.0) && r <= Extended(2147483647.0))) return INT32_MIN;
    return static_cast<int32_t>(r);
#endif
}

// Largest integer not greater than x, as a 32-bit signed integer, with the same
// out-of-range rule as ToInt32.
inline int32_t FloorToInt32(Extended x) {
    Extended r = FloorOf(x);
    if (!(r >= Extended(-2147483648.0) && r <= Extended(2147483647.0))) return INT32_MIN;
    return static_cast<int32_t>(ToDouble(r));
}

}  // namespace numbers
