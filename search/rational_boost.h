// The exact numbers on Boost.Multiprecision, header only. Included through
// rational.h only.
#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include <cmath>
#include <cstdint>
#include <string>

namespace search {

using Integer = boost::multiprecision::cpp_int;
using Rational = boost::multiprecision::cpp_rational;

inline Integer Num(const Rational& q) { return boost::multiprecision::numerator(q); }
inline Integer Den(const Rational& q) { return boost::multiprecision::denominator(q); }
// Boost keeps every rational reduced.
inline void Canonicalize(Rational&) {}
// num / den, already in lowest terms with den > 0 (Boost reduces it again:
// it has no way to take the two as they are).
inline Rational ReducedRational(const Integer& num, const Integer& den) { return Rational(num, den); }

inline int Sign(const Integer& x) { return x.sign(); }
inline int Sign(const Rational& q) { return q.sign(); }
// -1, 0 or 1 as a is below, equal to or above b.
inline int Compare(const Rational& a, const Rational& b) {
    const int c = a.compare(b);
    return (c > 0) - (c < 0);
}

// Decimal digits with an optional "-"; leading zeros are decimal too (Boost
// would read "010" as octal).
inline Integer IntegerFromDecimal(const std::string& text) {
    const bool negative = !text.empty() && text[0] == '-';
    std::size_t first = negative ? 1 : 0;
    while (first + 1 < text.size() && text[first] == '0') ++first;
    Integer x(text.substr(first));
    return negative ? Integer(-x) : x;
}
// "n" or "n/d" in decimal digits, reduced.
inline Rational RationalFromText(const std::string& text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return Rational(IntegerFromDecimal(text));
    return Rational(IntegerFromDecimal(text.substr(0, slash)), IntegerFromDecimal(text.substr(slash + 1)));
}
inline std::string DecimalText(const Integer& x) { return x.str(); }
// "n/d", or "n" for a whole number.
inline std::string DecimalText(const Rational& q) {
    const Integer den = Den(q);
    return den == 1 ? Num(q).str() : Num(q).str() + "/" + den.str();
}

inline Integer TenToThe(unsigned long n) { return boost::multiprecision::pow(Integer(10), static_cast<unsigned>(n)); }

// floor(n / d) and ceil(n / d) for d > 0 (Boost's division truncates).
inline Integer FloorDiv(const Integer& n, const Integer& d) {
    Integer q, r;
    boost::multiprecision::divide_qr(n, d, q, r);
    if (r.sign() < 0) --q;
    return q;
}
inline Integer CeilDiv(const Integer& n, const Integer& d) {
    Integer q, r;
    boost::multiprecision::divide_qr(n, d, q, r);
    if (r.sign() > 0) ++q;
    return q;
}

inline bool DivisibleBy(const Integer& x, unsigned long d) { return x % d == 0; }
// |x| mod d (d > 0).
inline std::uint64_t RemainderOf(const Integer& x, std::uint64_t d) { return boost::multiprecision::integer_modulus(x, d); }
// The count of zero bits below the lowest one bit of x (x != 0).
inline unsigned long LowZeroBits(const Integer& x) { return boost::multiprecision::lsb(abs(x)); }
// The count of bits of |x|; 1 for 0.
inline long BitLength(const Integer& x) {
    if (x.sign() == 0) return 1;
    return static_cast<long>(boost::multiprecision::msb(abs(x))) + 1;
}

inline bool FitsU64(const Integer& x) { return x.sign() >= 0 && BitLength(x) <= 64; }
// x as a 64-bit integer; x must fit.
inline std::uint64_t ToU64(const Integer& x) { return x.convert_to<std::uint64_t>(); }
inline std::int64_t ToI64(const Integer& x) { return x.convert_to<std::int64_t>(); }

// q as a double, rounded towards zero as GMP rounds it, so that both back
// ends take the same quick decisions.
inline double ToDouble(const Rational& q) {
    const int sign = q.sign();
    if (sign == 0) return 0.0;
    const Integer num = abs(Num(q));
    const Integer den = Den(q);
    // A quotient of 54 or 55 bits, truncated; its top 53 bits, truncated
    // again, are the double's significand.
    const long shift = 54 - (BitLength(num) - BitLength(den));
    Integer quotient = shift >= 0 ? Integer((num << shift) / den) : Integer(num / (den << -shift));
    const long drop = BitLength(quotient) > 53 ? BitLength(quotient) - 53 : 0;
    quotient >>= drop;
    const double magnitude = std::ldexp(static_cast<double>(ToU64(quotient)), static_cast<int>(drop - shift));
    return sign < 0 ? -magnitude : magnitude;
}
inline double ToDouble(const Integer& x) { return ToDouble(Rational(x)); }

}  // namespace search
