// The inputs as integers for the search's arithmetic: F1 / FIN = u1/v1,
// F2 / FIN = u2/v2, VCOmin / FIN = wn0/wd0, VCOmax / FIN = wn1/wd1, the
// middle / FIN = mn/md, all in lowest terms, and maxError as a fraction.
#pragma once

#include "search/rational.h"

#include <optional>

#include "search/near/fractions.h"
#include "search/near_search.h"

namespace search::near {

template <class A>
struct Terms {
    using U = typename A::U;
    U u1 = 0, v1 = 0, u2 = 0, v2 = 0;
    U wn0 = 0, wd0 = 0, wn1 = 0, wd1 = 0, mn = 0, md = 0;
    Frac<U> maxError;
};

// The largest p, q, D = N1_HS x NC_LS and N2_HS the search can form.
struct Extents {
    u64 pMax = 0, qMax = 0, dMax = 0, hMax = 0;
};

// The terms in 128 bits, when every number the search forms from them
// fits: p up to pMax, q up to qMax and D up to dMax give p v and D u q,
// p wd and q wn, p md and q mn and q md, h wd, all below 2^127 (so that a
// difference of two fits a signed 128-bit integer and a product of two a
// 256-bit one), p q below 2^127, and maxError as a fraction of such terms.
std::optional<Terms<FixedArithmetic>> FixedTermsOf(const Rational& F1, const Rational& F2, const Rational& FIN,
                                                   const SearchRanges& r, const std::optional<Rational>& maxError,
                                                   const Extents& x);
// The same in exact integers: always.
Terms<ExactArithmetic> ExactTermsOf(const Rational& F1, const Rational& F2, const Rational& FIN,
                                    const SearchRanges& r, const std::optional<Rational>& maxError);

}  // namespace search::near
