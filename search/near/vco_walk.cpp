// Steps 4 and 5 of the argument (near_search.cpp): for one triple of
// output dividers, the walk over the VCOs FIN x p/q of the Farey sequence
// outward from V*, and the split of each VCO into input settings.
#include "search/near/search.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace search::near {


// Adjacent fractions a/b < c/d of the Farey sequence of order nHi,
// moved along it until a/b <= the start <= c/d. False when that takes
// too long (the approximation they came from was poor). lowKnown: a/b is
// known to lie at or below the start, highKnown: c/d at or above it; a
// step up makes the old c/d, known below, the new a/b, and a step down the
// other way round.
template <class A>
inline bool NearSearch<A>::SettleBracket(i64& a, i64& b, i64& c, i64& d, bool lowKnown, bool highKnown) const {
    for (int steps = 0; steps < 64; ++steps) {
        if (!lowKnown && !AtOrBelowStart(a, b)) {
            // The fraction before a/b, whose successor is c/d.
            const i64 k = (nHi_ + d) / b;
            const i64 pa = k * a - c, pb = k * b - d;
            c = a;
            d = b;
            a = pa;
            b = pb;
            highKnown = true;
        } else if (lowKnown = true; !highKnown && !AtOrAboveStart(c, d)) {
            const i64 k = (nHi_ + b) / d;
            const i64 nc = k * c - a, nd = k * d - b;
            a = c;
            b = d;
            c = nc;
            d = nd;
            highKnown = false;
        } else {
            return true;
        }
    }
    return false;
}

// The Farey neighbours of the start, from V* in exact rationals.
template <class A>
inline void NearSearch<A>::ExactBracket(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2, i64& a, i64& b, i64& c, i64& d) const {
    const Rational t1 = Rational(n1 * nc1) * F1_, t2 = Rational(n1 * nc2) * F2_;
    Rational vStar = 2 * t1 * t2 / (t1 + t2);
    if (vStar < r_.vcoMin) vStar = r_.vcoMin;
    if (vStar > r_.vcoMax) vStar = r_.vcoMax;
    const Rational r = vStar / FIN_;
    FareyBracket(Num(r), Den(r), nHi_, a, b, c, d);
}

// A test in long double that spares a triple the walk when even the
// best VCO of the window misses the bound. Safe: V* and the errors are
// computed within 1e-18 of the truth, and the margin is 1e-16 plus
// 1e-12 of the bound. `r` gets V* / FIN, clamped into the window.
template <class A>
inline bool NearSearch<A>::BeyondInLongDouble(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2, long double& r) {
    const long double t1 = static_cast<long double>(n1) * nc1 * F1l_;
    const long double t2 = static_cast<long double>(n1) * nc2 * F2l_;
    const long double tlo = t1 < t2 ? t1 : t2, thi = t1 < t2 ? t2 : t1;
    long double vStar = 2 * tlo * thi / (tlo + thi);
    if (vStar < vMinl_) vStar = vMinl_;
    if (vStar > vMaxl_) vStar = vMaxl_;
    r = vStar * invFinL_;
    loIsT1_ = t1 < t2;
    finOverTloL_ = FINl_ / tlo;
    finOverThiL_ = FINl_ / thi;
    haveLimit_ = BoundLong();
    if (!haveLimit_) return false;
    SetLimits();
    finOverTloD_ = static_cast<double>(finOverTloL_);
    finOverThiD_ = static_cast<double>(finOverThiL_);
    limitVersion_ = WorstKept() != nullptr ? kept_.Version() : ~std::uint64_t{0};
    return ErrorInLongDouble(r) > limitL_;
}

// The tie cut. With the list full, let W be its worst plan, E its error,
// and x0 the VCO (over FIN) at which this triple meets W's pair of
// fractions V/(N1 x NC1 x FIN), V/(N1 x NC2 x FIN) (MemoAt): the error of
// every plan at x0 is E exactly, as the error depends on that pair alone.
// When the bound is so small that the VCOs within it of this triple,
// I = [Thi (1 - E), Tlo (1 + E)] / FIN, span less than 1 / nHi^2, the
// least gap between two fractions of denominator at most nHi (every VCO
// a plan can have is one), x0 is the only VCO in I: I holds x0 and is
// at most 2 E x0 / (1 - E) long, below 1 / nHi^2 when x0 < 2 VCOmax / FIN,
// E < 1/4 and 8 E (VCOmax / FIN) nHi^2 < 1. No plan of the triple is
// then better than E, and those of error E, all at x0, rank after W
// when even the best of them does by the keys after the error: the least
// N31 at x0, then N1_HS, then the distance of x0 from the middle. The
// triple is then passed without its walk. This is what outputs a
// rounding apart cost: hundreds of thousands of triples that tie at E,
// each of which would otherwise be walked to see its plans rank below.
template <class A>
bool NearSearch<A>::TiesRankBelow(std::uint32_t n1) {
    if (tieGivenUp_) return false;
    const Candidate<A>* worst = WorstKept();
    if (worst == nullptr || !quickUsable_ || !BoundLong()) return false;
    if (tieVersion_ != kept_.Version()) {
        tieVersion_ = kept_.Version();
        const long double n = static_cast<long double>(nHi_);
        tieSmall_ = boundL_ < 0.25L && boundL_ * 8 * wMaxL_ * n * n < 0.5L;  // a factor 2 for the roundings
        if (tieSmall_) {
            const u64 n1W = worst->plan.N1_HS;
            tiePair_ = PairOf(static_cast<u64>(worst->p), static_cast<u64>(worst->q), n1W * worst->plan.NC1_LS,
                              n1W * worst->plan.NC2_LS);
        }
    }
    if (!tieSmall_) return false;
    // For speed only: where the cut keeps failing (the pair is met at no
    // VCO a plan can have), it is not tried any more.
    if (tieTries_ >= 4096 && 8 * tieCuts_ < tieTries_) {
        tieGivenUp_ = true;
        return false;
    }
    // x0 = a1 D1 / b1 = a2 D2 / b2, when the triple meets the pair at all.
    if (u128(tiePair_.a1) * d1_ * tiePair_.b2 != u128(tiePair_.a2) * d2_ * tiePair_.b1) return false;
    ++tieTries_;
    // x0 = p0 / q0 in lowest terms: a1 and b1 have no common factor, so
    // the one to take out is gcd(D1, b1), at least b1 / nHi when q0 <= nHi.
    if (tiePair_.b1 > static_cast<u64>(nHi_) * d1_) return false;
    const u64 g = std::gcd(d1_, tiePair_.b1 % d1_);
    const u64 p0 = tiePair_.a1 * (d1_ / g), q0 = tiePair_.b1 / g;  // p0 below 2^48
    if (q0 > static_cast<u64>(nHi_)) return false;
    if (static_cast<long double>(p0) >= 1.5L * wMaxL_ * static_cast<long double>(q0)) return false;
    const u64 n31 = (static_cast<u64>(nLo_) + q0 - 1) / q0 * q0;  // the least N31 at x0
    const bool below = n31 > static_cast<u64>(nHi_)                 // none: no plan at x0
                       || (n31 != worst->plan.N31 ? n31 > worst->plan.N31
                           : n1 != worst->plan.N1_HS
                               ? n1 < worst->plan.N1_HS
                               : Compare(DistAt(static_cast<i64>(p0), static_cast<i64>(q0)), worst->dist) > 0);
    if (below) ++tieCuts_;
    return below;
}

template <class A>
bool NearSearch<A>::SearchVco(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2) {
    if (!Nc1Allowed(nc1) || !Nc2Allowed(nc2)) return true;  // no plan, but the walks go on
    d1_ = u64{n1} * nc1;
    d2_ = u64{n1} * nc2;
    // Before the test in long double: a triple the tie cut takes is within
    // the bound (at x0), so that test would not have ended the walk there.
    if (TiesRankBelow(n1)) return true;  // no plan can enter, but the walks go on
    long double r = 0;
    haveLimit_ = false;
    if (quickUsable_ && BeyondInLongDouble(n1, nc1, nc2, r)) return false;
    if (spanWalk_ && !forceSpans_ && SpansCheaper()) {
        WalkSpans(n1, nc1, nc2, r);
        return true;
    }
    if (scanN31_) {
        WalkVcoList(n1, nc1, nc2, r);
        return true;
    }
    i64 a = 0, b = 1, c = 1, d = 1;
    bool settled = false;
    if (quickUsable_) {
        if (shift64_ > 0) {
            // P / 2^shift64_ within 2^-shift64_ of r, a few of the least
            // gaps between two fractions of the sequence (1 / nHi^2):
            // a/b, c/d are r's neighbours or a few fractions away, which
            // SettleBracket puts right in exact tests.
            const i64 P = static_cast<i64>(r * shiftScale64_);  // exact: a power of two
            FareyBracket(P, i64{1} << shift64_, nHi_, a, b, c, d);
            const long double low = static_cast<long double>(a) / b, high = static_cast<long double>(c) / d;
            if (NeighboursBeyond(low, high)) return true;
            settled = ClearlyAround(r, low, high) ||
                      SettleBracket(a, b, c, d, low < r * (1 - 1e-15L), high > r * (1 + 1e-15L));
        } else if (int x = 0; std::frexp(r, &x), x <= 60 && x >= -60) {  // r = f 2^x, 1/2 <= f < 1
            const long double f = std::frexp(r, &x);
            const i128 P = static_cast<i128>(static_cast<u64>(std::ldexp(f, 64)));
            const i128 Q = i128(1) << (64 - x);
            FareyBracket(P, Q, nHi_, a, b, c, d);
            const long double low = static_cast<long double>(a) / b, high = static_cast<long double>(c) / d;
            if (NeighboursBeyond(low, high)) return true;
            settled = ClearlyAround(r, low, high) ||
                      SettleBracket(a, b, c, d, low < r * (1 - 1e-15L), high > r * (1 + 1e-15L));
        }
    }
    if (!settled) ExactBracket(n1, nc1, nc2, a, b, c, d);

    Cursor lower{FareyStep{a, b, c, d}, false, {}};
    Cursor upper{FareyStep{c, d, a, b}, false, {}};
    fareySteps_ = 0;
    if (spanWalk_) {
        // A few fractions with a setting for each pair (the walk counts
        // those it offers; without a bound, where it goes on until `count`
        // plans are kept, every one), fewer without a bound: past that,
        // the merge costs less. (A wide bound goes to it at once.)
        const u64 pairs = static_cast<u64>(spanCount_);
        fareyBudget_ = forceSpans_ ? 0 : haveLimit_ ? 4 * pairs + 64 : 2 * pairs + 64;
    }
    Load(lower);
    Load(upper);
    while (lower.alive || upper.alive) {
        if (fareySteps_ > fareyBudget_) {
            // Step 6' instead, for the whole triple: it offers every plan
            // this walk would, and those offered already are kept once.
            WalkSpans(n1, nc1, nc2, r);
            return true;
        }
        Cursor& s = !upper.alive || (lower.alive && Compare(lower.g, upper.g) <= 0) ? lower : upper;
        if (const Err* E = Bound(); E && Compare(s.g, *E) > 0) {
            s.alive = false;
            continue;
        }
        if (includeExact_ || !IsZero(s.g.n)) Emit(s.s.p, s.s.q, s.g, n1, nc1, nc2);
        ++fareySteps_;
        Advance(s.s, run_);  // the next fraction of the sequence, away from V*
        Load(s);
    }
    return true;
}

// A point past the bound ends its side of the walk: in long double
// when it is so by the margin of NeighboursBeyond, else exactly. The
// limit is that of the bound of the moment once the list is full (it
// only falls). A point without an input setting is passed without its
// exact error when the long double test can end the side: it offers
// nothing, and going on past it is safe whatever its error, since g only
// grows outward and every later point meets the same tests.
template <class A>
inline void NearSearch<A>::Load(Cursor& c) {
    for (;;) {
        if (!haveLimit_) {
            c.alive = InWindow(c.s.p, c.s.q);
            if (c.alive) c.g = ErrorAt(c.s.p, c.s.q);
            return;
        }
        // In double: p/q within 2^-53 of it, the error within 1e-15 of
        // the truth for errors up to 1, so the margins of the double
        // limit and window hold.
        const double x = static_cast<double>(c.s.p) / static_cast<double>(c.s.q);
        c.alive = c.s.p > 0 && ((x > wMinD_ * (1 + 1e-12) && x < wMaxD_ * (1 - 1e-12)) || InWindow(c.s.p, c.s.q));
        if (!c.alive) return;
        if (PastLimitInDouble(x)) {
            c.alive = false;
            return;
        }
        if (!HasSetting(c.s.p, c.s.q)) {
            Advance(c.s, run_);
            continue;
        }
        c.g = ErrorAt(c.s.p, c.s.q);
        return;
    }
}

// Every input setting of the VCO FIN x p/q, in ranking order, into the
// kept list until one ranks below its worst.
// False when none of its input settings entered the list (nor could: a
// plan that ranks after each of them cannot either).
template <class A>
bool NearSearch<A>::Emit(i64 p, i64 q, const Err& g, std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2) {
    Candidate<A> c;
    c.p = p;
    c.q = q;
    c.plan.N1_HS = n1;
    c.plan.NC1_LS = nc1;
    c.plan.NC2_LS = nc2;
    const i64 j0 = (nLo_ + q - 1) / q;
    if (const Candidate<A>* worst = WorstKept()) {
        // No split ranks above the least N31 with the highest N2_HS:
        // when even that does not enter the list, none does. (The keys
        // before the distance from the middle first, which often decide.)
        c.plan.N31 = static_cast<std::uint32_t>(std::min(j0 * q, nHi_));
        c.plan.N2_HS = r_.HsMax;
        const int e = Compare(g, worst->error);
        if (e > 0) return false;
        if (e == 0 && (c.plan.N31 > worst->plan.N31 || (c.plan.N31 == worst->plan.N31 && n1 < worst->plan.N1_HS))) {
            return false;
        }
        c.error = g;
        c.dist = DistAt(p, q);
        if (!Before(c, *worst)) return false;
    } else {
        c.error = g;
        c.dist = DistAt(p, q);
    }
    bool entered = false;
    ForEachInputSetting(p, q, split_, [&](std::uint32_t n31, std::uint32_t h, std::uint32_t l) {
        if (!InputAllowed(n31, h, l)) return true;
        c.plan.N31 = n31;
        c.plan.N2_HS = h;
        c.plan.N2_LS = l;
        if (!Keep(c)) return false;
        entered = true;
        return true;
    });
    return entered;
}
#define GPSDO_NEAR_VCO_WALK(A)                                                                               \
    template bool NearSearch<A>::SearchVco(std::uint32_t, std::uint32_t, std::uint32_t);                        \
    template bool NearSearch<A>::Emit(i64, i64, const Err&, std::uint32_t, std::uint32_t, std::uint32_t);
GPSDO_NEAR_VCO_WALK(FixedArithmetic)
GPSDO_NEAR_VCO_WALK(ExactArithmetic)
#undef GPSDO_NEAR_VCO_WALK

}  // namespace search::near
