// The exact numbers on GMP's C++ classes. Included through rational.h only.
#pragma once

#include <gmpxx.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace search {

using Integer = mpz_class;
using Rational = mpq_class;

inline const Integer& Num(const Rational& q) { return q.get_num(); }
inline const Integer& Den(const Rational& q) { return q.get_den(); }
// Puts a rational built from two integers into reduced form.
inline void Canonicalize(Rational& q) { q.canonicalize(); }
// num / den, already in lowest terms with den > 0: taken as it is.
inline Rational ReducedRational(const Integer& num, const Integer& den) { return Rational(num, den); }

inline int Sign(const Integer& x) { return sgn(x); }
inline int Sign(const Rational& q) { return sgn(q); }
// -1, 0 or 1 as a is below, equal to or above b.
inline int Compare(const Rational& a, const Rational& b) {
    const int c = cmp(a, b);
    return (c > 0) - (c < 0);
}

inline Integer IntegerFromDecimal(const std::string& digits) { return Integer(digits, 10); }
// "n" or "n/d" in decimal digits, reduced.
inline Rational RationalFromText(const std::string& text) {
    Rational q(text, 10);
    q.canonicalize();
    return q;
}
inline std::string DecimalText(const Integer& x) { return x.get_str(); }
// "n/d", or "n" for a whole number.
inline std::string DecimalText(const Rational& q) { return q.get_str(); }

inline Integer TenToThe(unsigned long n) {
    Integer p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, n);
    return p;
}

// floor(n / d) and ceil(n / d) for d > 0.
inline Integer FloorDiv(const Integer& n, const Integer& d) {
    Integer q;
    mpz_fdiv_q(q.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
    return q;
}
inline Integer CeilDiv(const Integer& n, const Integer& d) {
    Integer q;
    mpz_cdiv_q(q.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
    return q;
}

inline bool DivisibleBy(const Integer& x, unsigned long d) { return mpz_divisible_ui_p(x.get_mpz_t(), d) != 0; }
// |x| mod d (d > 0).
inline std::uint64_t RemainderOf(const Integer& x, std::uint64_t d) {
    return mpz_tdiv_ui(x.get_mpz_t(), d);
}
// The count of zero bits below the lowest one bit of x (x != 0).
inline unsigned long LowZeroBits(const Integer& x) { return mpz_scan1(x.get_mpz_t(), 0); }
// The count of bits of |x|; 1 for 0.
inline long BitLength(const Integer& x) { return static_cast<long>(mpz_sizeinbase(x.get_mpz_t(), 2)); }

inline bool FitsU64(const Integer& x) { return sgn(x) >= 0 && BitLength(x) <= 64; }
// x as a 64-bit integer; x must fit.
inline std::uint64_t ToU64(const Integer& x) {
    static_assert(sizeof(unsigned long) == 8, "the GMP back end needs 64-bit longs");
    return x.get_ui();
}
inline std::int64_t ToI64(const Integer& x) { return x.get_si(); }

// q as a double, rounded towards zero.
inline double ToDouble(const Rational& q) { return q.get_d(); }
inline double ToDouble(const Integer& x) { return x.get_d(); }

}  // namespace search
