// The numbers the nearest-plan search ranks with: fractions of integers,
// not reduced, compared by cross products. Two arithmetics give them:
// fixed-width integers (128 bits, products in 256) when the inputs are
// short enough (terms.h checks that once), and the exact Integer otherwise.
// The search is written once over either (search.h).
#pragma once

#include "search/rational.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace search::near {

using i64 = std::int64_t;
using u64 = std::uint64_t;
using i128 = __int128;
using u128 = unsigned __int128;

// ---- 128-bit integers, products in 256 bits ---------------------------------
struct U256 {
    u128 hi, lo;
};
inline U256 Multiply(u128 a, u128 b) {
    const u64 a0 = static_cast<u64>(a), a1 = static_cast<u64>(a >> 64);
    const u64 b0 = static_cast<u64>(b), b1 = static_cast<u64>(b >> 64);
    const u128 p00 = u128(a0) * b0, p01 = u128(a0) * b1, p10 = u128(a1) * b0, p11 = u128(a1) * b1;
    const u128 middle = (p00 >> 64) + static_cast<u64>(p01) + static_cast<u64>(p10);  // < 3 x 2^64
    return U256{p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64), (middle << 64) | static_cast<u64>(p00)};
}
// -1, 0 or 1 as a x b is below, equal to or above c x d.
inline int CompareProducts(u128 a, u128 b, u128 c, u128 d) {
    if (((a | b | c | d) >> 64) == 0) {  // the usual case: two products of 64 bits
        const u128 x = u128(static_cast<u64>(a)) * static_cast<u64>(b);
        const u128 y = u128(static_cast<u64>(c)) * static_cast<u64>(d);
        return (x > y) - (x < y);
    }
    if (a == 0 || b == 0 || c == 0 || d == 0) {
        const bool x = a != 0 && b != 0, y = c != 0 && d != 0;
        return int(x) - int(y);
    }
    const U256 x = Multiply(a, b), y = Multiply(c, d);
    if (x.hi != y.hi) return x.hi < y.hi ? -1 : 1;
    if (x.lo != y.lo) return x.lo < y.lo ? -1 : 1;
    return 0;
}
// The same for a, b, c, d >= 0 of any length: products far apart are told
// apart by their lengths in bits, 2^(la + lb - 2) <= a b < 2^(la + lb).
inline int CompareProducts(const Integer& a, const Integer& b, const Integer& c, const Integer& d) {
    if (Sign(a) != 0 && Sign(b) != 0 && Sign(c) != 0 && Sign(d) != 0) {
        const long left = BitLength(a) + BitLength(b), right = BitLength(c) + BitLength(d);
        if (left >= right + 2) return 1;
        if (right >= left + 2) return -1;
    }
    const Integer x = a * b, y = c * d;
    return (x > y) - (x < y);
}

// x times k, without an Integer made of k where k fits an unsigned long.
inline Integer Times(const Integer& x, u64 k) {
    if (sizeof(unsigned long) >= sizeof(u64) || k <= 0xFFFFFFFFu) return x * static_cast<unsigned long>(k);
    return x * Integer(k);
}

// ---- the two arithmetics ---------------------------------------------------------
// U holds the magnitudes, S signed values; Wide makes one from a small
// integer.
struct FixedArithmetic {
    using U = u128;
    using S = i128;
    static constexpr bool kFixed = true;
};
struct ExactArithmetic {
    using U = Integer;
    using S = Integer;
    static constexpr bool kFixed = false;
};

inline u128 WideU(u128, u64 x) { return x; }
inline Integer WideU(const Integer&, u64 x) { return Integer(x); }
inline bool IsZero(u128 x) { return x == 0; }
inline bool IsZero(const Integer& x) { return Sign(x) == 0; }
inline int SignOf(i128 x) { return (x > 0) - (x < 0); }
inline int SignOf(const Integer& x) { return Sign(x); }
inline u128 Magnitude(i128 x) { return x < 0 ? u128(-x) : u128(x); }
inline Integer Magnitude(const Integer& x) { return Sign(x) < 0 ? Integer(-x) : x; }

// A fraction n / d >= 0 (d > 0), not necessarily reduced.
template <class U>
struct Frac {
    U n = 0, d = 1;
};
inline int Compare(const Frac<u128>& x, const Frac<u128>& y) { return CompareProducts(x.n, y.d, y.n, x.d); }
inline int Compare(const Frac<Integer>& x, const Frac<Integer>& y) {
    if (x.n == y.n && x.d == y.d) return 0;  // often so in long inputs: the same terms
    return CompareProducts(x.n, y.d, y.n, x.d);
}

// A signed fraction n / d (d > 0).
template <class U, class S>
struct SignedFrac {
    S n = 0;
    U d = 1;
};
template <class U, class S>
inline Frac<U> Abs(const SignedFrac<U, S>& x) {
    return Frac<U>{Magnitude(x.n), x.d};
}
// The sign of x + y.
template <class U, class S>
inline int SignOfSum(const SignedFrac<U, S>& x, const SignedFrac<U, S>& y) {
    const int sx = SignOf(x.n), sy = SignOf(y.n);
    if (sx == 0 || sx == sy) return sy == 0 ? sx : sy;
    if (sy == 0) return sx;
    const int c = Compare(Abs(x), Abs(y));  // opposite signs: the larger magnitude wins
    return c == 0 ? 0 : (c > 0 ? sx : sy);
}

// The same in exact integers, without copies of the four: x + y has the
// sign of x.n y.d + y.n x.d, and products far apart in length decide
// by it.
inline int SignOfSum(const SignedFrac<Integer, Integer>& x, const SignedFrac<Integer, Integer>& y) {
    const int sx = Sign(x.n), sy = Sign(y.n);
    if (sx == 0 || sx == sy) return sy == 0 ? sx : sy;
    if (sy == 0) return sx;
    const long left = BitLength(x.n) + BitLength(y.d), right = BitLength(y.n) + BitLength(x.d);
    if (left >= right + 2) return sx;
    if (right >= left + 2) return sy;
    const Integer sum = x.n * y.d + y.n * x.d;
    return Sign(sum);
}
// |x| of a value no longer needed, without copies.
inline Frac<u128> Abs(SignedFrac<u128, i128>&& x) { return Frac<u128>{Magnitude(x.n), x.d}; }
inline Frac<Integer> Abs(SignedFrac<Integer, Integer>&& x) {
    if (Sign(x.n) < 0) x.n = -x.n;
    return Frac<Integer>{std::move(x.n), std::move(x.d)};
}

// ---- conversions ------------------------------------------------------------------
inline Integer IntegerOf(u128 x) {
    Integer n(static_cast<u64>(x >> 64));
    n <<= 64;
    n += static_cast<u64>(x);
    return n;
}
inline const Integer& IntegerOf(const Integer& x) { return x; }
// x < 2^bits, for x >= 0.
inline bool Below2To(const Integer& x, long bits) { return Sign(x) >= 0 && (Sign(x) == 0 || BitLength(x) <= bits); }
inline u128 U128Of(const Integer& x) {  // x < 2^127
    const Integer high = FloorDiv(x, Integer(u64{1} << 32) * Integer(u64{1} << 32));
    const Integer low = x - high * Integer(u64{1} << 32) * Integer(u64{1} << 32);
    return (u128(ToU64(high)) << 64) | ToU64(low);
}
template <class U>
inline Rational RationalOf(const Frac<U>& f) {
    Rational q(IntegerOf(f.n), IntegerOf(f.d));
    Canonicalize(q);
    return q;
}

// n / d as a long double, truncated: within 2^-63 of it, relatively
// (n >= 0, d > 0).
inline long double LongOf(const Integer& n, const Integer& d) {
    if (Sign(n) <= 0) return 0;
    const long nb = BitLength(n);
    const long db = BitLength(d);
    const long shift = 66 - (nb - db);
    Integer quotient;
    if (shift >= 0) {
        quotient = Integer(n << shift) / d;
    } else {
        quotient = n / Integer(d << -shift);
    }
    const long qb = BitLength(quotient);
    const long drop = qb > 64 ? qb - 64 : 0;
    const std::uint64_t bits = ToU64(Integer(quotient >> drop));
    return std::ldexp(static_cast<long double>(bits), static_cast<int>(drop - shift));
}
inline long double LongOf(const Rational& q) { return Sign(q) <= 0 ? 0 : LongOf(Num(q), Den(q)); }
inline long double LongOf(const Frac<u128>& f) {
    return static_cast<long double>(f.n) / static_cast<long double>(f.d);
}
inline long double LongOf(const Frac<Integer>& f) { return LongOf(f.n, f.d); }
// u / v as a long double (v > 0).
inline long double LongOf(u128 u, u128 v) { return static_cast<long double>(u) / static_cast<long double>(v); }

}  // namespace search::near
