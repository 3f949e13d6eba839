/*
 * Turns the frequencies, window and error limit into the integer numerators and denominators that
 * the search compares, by dividing each frequency by FIN and splitting the quotient. The
 * fixed-width form is refused when a product could outgrow its type; the exact form takes the same
 * steps with no such test.
 */
#include "search/near/terms.h"

namespace search::near {

std::optional<Terms<FixedArithmetic>> FixedTermsOf(const Rational& F1, const Rational& F2, const Rational& FIN,
                                                   const SearchRanges& r, const std::optional<Rational>& maxError,
                                                   const Extents& x) {
    // FIN must not be zero. With F1 = 15 and FIN = 10 the quotient is 3/2, so u1 = 3 and v1 = 2.
    const Rational f1 = F1 / FIN, f2 = F2 / FIN;
    const Rational w0 = r.vcoMin / FIN, w1 = r.vcoMax / FIN, m = r.vcoMid / FIN;
    // Widened before multiplying, so that the test products below cannot wrap in 64 bits.
    const Integer P(x.pMax), Q(x.qMax), D(x.dMax), H(x.hMax);
    constexpr long kBits = 127;
    // Each term is tested only through its products, so the extents must be at least 1: a zero
    // extent would make a product 0 and let a term of any size through.
    const bool fits = Below2To(P * Den(f1), kBits) && Below2To(D * Num(f1) * Q, kBits) &&
                      Below2To(P * Den(f2), kBits) && Below2To(D * Num(f2) * Q, kBits) &&
                      Below2To(P * Den(w0), kBits) && Below2To(Q * Num(w0), kBits) &&
                      Below2To(H * Den(w0), kBits) && Below2To(P * Den(w1), kBits) &&
                      Below2To(Q * Num(w1), kBits) && Below2To(H * Den(w1), kBits) &&
                      Below2To(P * Den(m), kBits) && Below2To(Q * Num(m), kBits) &&
                      Below2To(Q * Den(m), kBits) && Below2To(P * Q, kBits) &&
                      (!maxError || (Below2To(Num(*maxError), kBits) && Below2To(Den(*maxError), kBits)));
    // Must come before the U128Of calls, which narrow.
    if (!fits) return std::nullopt;
    Terms<FixedArithmetic> t;
    t.u1 = U128Of(Num(f1));
    t.v1 = U128Of(Den(f1));
    t.u2 = U128Of(Num(f2));
    t.v2 = U128Of(Den(f2));
    t.wn0 = U128Of(Num(w0));
    t.wd0 = U128Of(Den(w0));
    t.wn1 = U128Of(Num(w1));
    t.wd1 = U128Of(Den(w1));
    t.mn = U128Of(Num(m));
    t.md = U128Of(Den(m));
    // Terms has no flag for a missing limit, so the caller must remember whether maxError was
    // given.
    if (maxError) t.maxError = Frac<u128>{U128Of(Num(*maxError)), U128Of(Den(*maxError))};
    return t;
}

Terms<ExactArithmetic> ExactTermsOf(const Rational& F1, const Rational& F2, const Rational& FIN,
                                    const SearchRanges& r, const std::optional<Rational>& maxError) {
    const Rational f1 = F1 / FIN, f2 = F2 / FIN;
    const Rational w0 = r.vcoMin / FIN, w1 = r.vcoMax / FIN, m = r.vcoMid / FIN;
    Terms<ExactArithmetic> t;
    t.u1 = Num(f1);
    t.v1 = Den(f1);
    t.u2 = Num(f2);
    t.v2 = Den(f2);
    t.wn0 = Num(w0);
    t.wd0 = Den(w0);
    t.wn1 = Num(w1);
    t.wd1 = Den(w1);
    t.mn = Num(m);
    t.md = Den(m);
    if (maxError) t.maxError = Frac<Integer>{Num(*maxError), Den(*maxError)};
    return t;
}

}  // namespace search::near
