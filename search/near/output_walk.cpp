// Steps 1 to 3 of the argument (near_search.cpp): the walks over the
// output dividers N1_HS, NC1_LS and NC2_LS, the seeds that bring the bound
// down early, and the plateau cuts for plans that tie at the bound.
#include "search/near/search.h"

#include <algorithm>
#include <cmath>

namespace search::near {

template <class A>
i64 NearSearch<A>::NcIndexAtOrBelow(const Rational& x, std::uint32_t top) {
    if (x < 1) return -1;
    const Integer whole = FloorDiv(Num(x), Den(x));
    if (whole > 2 * Integer(top)) return top;
    return OutputLsIndexAtOrBelow(ToU64(whole));
}

// How far a VCO of T misses the window, relative to T: 0 inside.
template <class A>
Rational NearSearch<A>::WindowMiss(const Rational& T) const {
    if (T < r_.vcoMin) return r_.vcoMin / T - 1;
    if (T > r_.vcoMax) return 1 - r_.vcoMax / T;
    return 0;
}

// The smallest miss of any T in [lo, hi].
template <class A>
Rational NearSearch<A>::RangeMiss(const Rational& lo, const Rational& hi) const {
    if (hi < r_.vcoMin) return WindowMiss(hi);
    if (lo > r_.vcoMax) return WindowMiss(lo);
    return 0;
}

// The least miss of any T = unit x NC_LS over the divider indices lo to
// hi (those the limits leave; every one without): 0 when one lies in
// the window, else that of the nearest below it or above it. Every
// divider the limits allow lies in that range, so no plan they allow
// has a smaller error for that output.
template <class A>
Rational NearSearch<A>::LeastMiss(const Rational& unit, i64 lo, i64 hi) const {
    const i64 last = NcIndexAtOrBelow(r_.vcoMax / unit, ncTop_);  // the last T <= VCOmax
    const i64 below = std::min(last, hi);
    std::optional<Rational> least;
    if (below >= lo) {
        const Rational tBelow = unit * Integer(NcValue(static_cast<std::uint32_t>(below)));
        if (tBelow >= r_.vcoMin) return 0;
        least = WindowMiss(tBelow);
    }
    if (const i64 above = std::max(last + 1, lo); above <= hi) {
        const Rational m = WindowMiss(unit * Integer(NcValue(static_cast<std::uint32_t>(above))));
        if (!least || m < *least) least = m;
    }
    return *least;
}

// The first divider index whose T = unit x value reaches lo, or past the
// top when none does.
template <class A>
i64 NearSearch<A>::FirstIndexReaching(const Rational& lo, const Rational& unit) const {
    const Rational x = lo / unit;
    if (x <= 1) return 0;
    const Integer up = (Num(x) + Den(x) - 1) / Den(x);  // ceil(x) >= 2
    const Integer index = (up + 1) / 2;                                // ceil(up / 2)
    if (index > ncTop_) return i64{ncTop_} + 1;
    return static_cast<i64>(ToU64(index));
}

// For speed only: when few NC2_LS put T2 in the window, the plans
// nearest to both outputs are likely among the NC1_LS that bring T1
// nearest each of those T2, however far from the middle of the window
// the walk of step 2 would meet them. Taken first, they bring the bound
// down early.
template <class A>
void NearSearch<A>::Seed(std::uint32_t n1) {
    const Rational unit2 = n1 * F2_;
    const i64 lo = FirstIndexReaching(r_.vcoMin, unit2);
    const i64 hi = NcIndexAtOrBelow(r_.vcoMax / unit2, ncTop_);
    std::vector<i64> nc2s;
    if (lo <= hi && hi - lo < 32) {
        for (i64 i = lo; i <= hi; ++i) nc2s.push_back(i);
    } else if (lo <= hi) {
        // Many: those at the window's two ends and the two nearest its
        // middle. The walk of step 2 starts from the middle for T1,
        // which may be far from every T2 when these crowd at one end.
        const i64 mid = std::clamp<i64>(NcIndexAtOrBelow(r_.vcoMid / unit2, ncTop_), lo, hi);
        nc2s = {lo, hi, mid, std::min(mid + 1, hi)};
    } else {
        // None: the nearest below the window and the nearest above it,
        // whose plans at the window's edge have the least F2 error.
        nc2s = {hi, lo};
    }
    std::vector<i64> seeded;
    for (i64 i : nc2s) {
        if (i < 0 || i > i64{ncTop_}) continue;
        const i64 nearest = NcIndexAtOrBelow(Integer(NcValue(static_cast<std::uint32_t>(i))) * F2_ / F1_, ncTop_);
        for (i64 index : {nearest, nearest + 1}) {
            if (index < 0 || index > i64{ncTop_}) continue;
            if (std::find(seeded.begin(), seeded.end(), index) != seeded.end()) continue;
            seeded.push_back(index);
            const std::uint32_t nc1 = NcValue(static_cast<std::uint32_t>(index));
            if (Nc1WithinBound(n1, nc1)) SearchNc2(n1, nc1, Pass::NearestNc2);
        }
    }
}

template <class A>
void NearSearch<A>::SearchN1(std::uint32_t n1, Pass pass) {
    // Step 1: some output divider of this N1_HS must come within E.
    // The least miss of T2 over the NC2_LS the limits leave (all of them
    // without limits): when it is not 0, output 2 is out of reach.
    const Rational miss2 = RangeMiss(n1 * Integer(NcValue(static_cast<std::uint32_t>(nc2Lo_))) * F2_,
                                     n1 * Integer(NcValue(static_cast<std::uint32_t>(nc2Hi_))) * F2_);
    const bool t2Below = n1 * Integer(NcValue(static_cast<std::uint32_t>(nc2Lo_))) * F2_ < r_.vcoMin;
    if (const Rational* E = BoundQ()) {
        if (leastMiss_[2 * n1] > *E || leastMiss_[2 * n1 + 1] > *E) return;
    }
    // An output out of reach of the window for this N1_HS (EdgeSearch),
    // once there is a bound: at once, or as soon as the walk below finds
    // one; a first pass that covered it leaves nothing to the second.
    // Either output may be the outer one; the one with fewer VCOs near
    // the edges does, so each is tried (once a pass). Under limits, whose
    // seeds may all be refused (a fixed NC1_LS far from every T2), it is
    // tried once before there is a bound too: the walk of step 4 would
    // otherwise pass, without a bound, every VCO from V* until `count`
    // plans the limits allow, and the edge offers many at one VCO. When
    // that try ends early, the one with a bound still follows.
    if (edgeDone_[n1]) return;
    const bool edgeF2Open = quickUsable_ && Sign(leastMiss_[2 * n1 + 1]) > 0;
    const bool edgeF1Open = quickUsable_ && Sign(leastMiss_[2 * n1]) > 0;
    bool edgeOpen = edgeF2Open || edgeF1Open;
    bool unboundedOpen = edgeOpen && limits_ != nullptr;
    auto edgeCovers = [&] {
        if (!edgeOpen) return false;
        if (Bound() == nullptr) {
            if (!unboundedOpen) return false;
            unboundedOpen = false;
        } else {
            edgeOpen = false;
        }
        // When both miss, the one that misses by more first: its few
        // dividers within E are the outer ones, and the other output's,
        // nearly all of one error, the inner run.
        const bool f1First = edgeF1Open && edgeF2Open && leastMiss_[2 * n1] > leastMiss_[2 * n1 + 1];
        if (f1First ? EdgeSearch(n1, false) || EdgeSearch(n1, true)
                    : (edgeF2Open && EdgeSearch(n1, true)) || (edgeF1Open && EdgeSearch(n1, false))) {
            edgeDone_[n1] = true;
            return true;
        }
        return false;
    };
    if (edgeCovers()) return;
    // Step 2: NC1_LS outward from the middle of the window.
    const Rational centre = r_.vcoMid / (n1 * F1_);
    i64 down = std::min<i64>(NcIndexAtOrBelow(centre, ncTop_), nc1Hi_);  // within the limits
    i64 up = std::max<i64>(down + 1, nc1Lo_);
    bool downAlive = down >= nc1Lo_, upAlive = up <= nc1Hi_;
    bool fromDown = true;
    while (downAlive || upAlive) {
        if (edgeOpen && edgeCovers()) return;
        if (Sign(miss2) > 0 && BoundIs(miss2)) {
            Nc1Plateau(n1, t2Below ? r_.vcoMin : r_.vcoMax, miss2);
            return;
        }
        const bool takeDown = downAlive && (fromDown || !upAlive);
        fromDown = !fromDown;
        const i64 index = takeDown ? down : up;
        const std::uint32_t nc1 = NcValue(static_cast<std::uint32_t>(index));
        if (!Nc1WithinBound(n1, nc1)) {
            (takeDown ? downAlive : upAlive) = false;
            continue;
        }
        if (const int beyond = Nc1BeyondReach(n1, nc1); beyond != 0) {
            // Below the reach on the way down, or above it on the way up:
            // the rest of that side is further out still. Else only this
            // NC1_LS is passed.
            if (beyond < 0 ? takeDown : !takeDown) {
                (takeDown ? downAlive : upAlive) = false;
                continue;
            }
        } else {
            SearchNc2(n1, nc1, pass);
        }
        if (takeDown) {
            downAlive = --down >= nc1Lo_;
        } else {
            upAlive = ++up <= nc1Hi_;
        }
    }
}

// No NC2_LS brings T2 into the window with this N1_HS, and the worst
// kept error is exactly `miss2`, the F2 error at `edge` of the NC2_LS
// nearest the window: `edge` is the window's edge nearest the T2, or
// the VCO of a plan nearest that edge (EdgePlateau). Every plan of this
// N1_HS has a VCO at or beyond `edge` from the T2 and an NC2_LS whose T2
// is no nearer, so an F2 error of at least `miss2`, equal only at that
// VCO and with that NC2_LS; such a plan can enter the list only if F1
// is within `miss2` there. Those plans differ in their input settings
// (one VCO) and in NC1_LS, which ranks the lower first within each
// setting: the first `count` such NC1_LS are all that can be listed.
template <class A>
void NearSearch<A>::Nc1Plateau(std::uint32_t n1, const Rational& edge, const Rational& miss2) {
    // The NC2_LS nearest the window among those the limits leave; miss2
    // is its miss, so a plan of that error has it (and none when the
    // limits refuse it: then no plan has that error and no cut is made).
    const bool below = n1 * Integer(NcValue(static_cast<std::uint32_t>(nc2Lo_))) * F2_ < r_.vcoMin;
    const std::uint32_t nc2 = NcValue(static_cast<std::uint32_t>(below ? nc2Hi_ : nc2Lo_));
    const Rational unit = n1 * F1_;
    std::size_t taken = 0;
    // Over the indices the limits leave: no other NC1_LS is allowed.
    for (i64 i = std::max(FirstIndexReaching(edge / (1 + miss2), unit), nc1Lo_); i <= nc1Hi_ && taken < count_; ++i) {
        const std::uint32_t nc1 = NcValue(static_cast<std::uint32_t>(i));
        if (miss2 < 1 && unit * nc1 * (1 - miss2) > edge) break;
        if (abs(edge / (unit * nc1) - 1) > miss2 || !Nc1Allowed(nc1)) continue;
        SearchVco(n1, nc1, nc2);
        ++taken;
    }
}

// Step 2's test: T1 in [VCOmin / (1 + E), VCOmax / (1 - E)]. In double,
// every term is a product, quotient or sum of positive values each
// within a few roundings of the truth (c = 1 - E too, see BoundDouble),
// so each side of a comparison is within 1e-15 of its exact value,
// relatively, far inside the margin.
template <class A>
inline bool NearSearch<A>::Nc1WithinBound(std::uint32_t n1, std::uint32_t nc1) {
    double e, c;
    if (BoundDouble(e, c)) {
        const double t1 = double(n1) * double(nc1) * F1d_;
        if (t1 * (1 + kMargin) < vMind_ / (1 + e)) return false;
        if (c > 0 && t1 * (1 - kMargin) > vMaxd_ / c) return false;
        return true;
    }
    const Rational* E = BoundQ();
    if (E == nullptr) return true;
    return WindowMiss(Rational(n1 * nc1) * F1_) <= *E;
}

// Step 2 under limits on NC2_LS, where the T2 they leave may all lie far
// from the window: a plan within E has its VCO V within E of its T2, so
// V >= T2lo (1 - E) and V <= T2hi (1 + E) for the least and the largest
// T2 they leave, as well as in the window, and |V/T1 - 1| <= E then needs
//   T1 >= max(VCOmin, T2lo (1 - E)) / (1 + E),
//   T1 <= min(VCOmax, T2hi (1 + E)) / (1 - E)   (no limit from E >= 1).
// -1 when T1 lies below that, 1 above, 0 otherwise (or untold: without a
// bound or a double one). Both ends only move inwards as E falls, so a
// T1 below the lower end stays below it, and every smaller T1 too (the
// walk down stops there), and the same above the upper end. In double with
// the margin of Nc1WithinBound: every term is again a product, quotient
// or sum of positive values within a few roundings.
template <class A>
inline int NearSearch<A>::Nc1BeyondReach(std::uint32_t n1, std::uint32_t nc1) {
    if (nc2Lo_ == 0 && nc2Hi_ == ncTop_) return 0;  // the window is all the reach there is
    double e, c;
    if (!BoundDouble(e, c)) return 0;
    const double t1 = double(n1) * double(nc1) * F1d_;
    const double t2lo = double(n1) * double(NcValue(static_cast<std::uint32_t>(nc2Lo_))) * F2d_;
    if (t1 * (1 + kMargin) < std::max(vMind_, t2lo * c) / (1 + e)) return -1;
    if (c > 0) {
        const double t2hi = double(n1) * double(NcValue(static_cast<std::uint32_t>(nc2Hi_))) * F2d_;
        if (t1 * (1 - kMargin) > std::min(vMaxd_, t2hi * (1 + e)) / c) return 1;
    }
    return 0;
}

// Step 3's test: T2 in [Jlo / (1 + E), Jhi / (1 - E)].
template <class A>
inline bool NearSearch<A>::Nc2WithinBound(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2) {
    double e, c;
    if (BoundDouble(e, c)) {
        const double t1 = double(n1) * double(nc1) * F1d_;
        const double t2 = double(n1) * double(nc2) * F2d_;
        const double jlo = std::max(vMind_, t1 * c);
        const double jhi = std::min(vMaxd_, t1 * (1 + e));
        if (t2 * (1 + kMargin) < jlo / (1 + e)) return false;
        if (c > 0 && t2 * (1 - kMargin) > jhi / c) return false;
        return true;
    }
    const Rational* E = BoundQ();
    if (E == nullptr) return true;
    const Rational t1 = Rational(n1 * nc1) * F1_;
    const Rational t2 = Rational(n1 * nc2) * F2_;
    Rational jlo = t1 * (1 - *E), jhi = t1 * (1 + *E);
    if (jlo < r_.vcoMin) jlo = r_.vcoMin;
    if (jhi > r_.vcoMax) jhi = r_.vcoMax;
    if (jlo > jhi) return false;
    if (t2 * (1 + *E) < jlo) return false;
    if (*E < 1 && t2 * (1 - *E) > jhi) return false;
    return true;
}

template <class A>
void NearSearch<A>::SearchNc2(std::uint32_t n1, std::uint32_t nc1, Pass pass) {
    if (!Nc1Allowed(nc1)) return;
    // How far T1 misses the window: the least F1 error of any plan here.
    // (0 when T1 is clearly inside; the rational is built only when not.)
    // When T1 is clearly outside, the miss in long double first, and the
    // rational only when it may equal the bound.
    bool missing = false, missExact = false;
    long double missL = 0;
    const double t1d = double(n1) * double(nc1) * F1d_;
    if (!doublesUsable_ || t1d * (1 - kMargin) < vMind_ || t1d * (1 + kMargin) > vMaxd_) {
        if (quickUsable_ && (t1d * (1 + kMargin) < vMind_ || t1d * (1 - kMargin) > vMaxd_)) {
            const long double t1 = static_cast<long double>(n1) * nc1 * F1l_;
            missL = t1 < vMinl_ ? vMinl_ / t1 - 1 : 1 - vMaxl_ / t1;  // within 1e-18
            missing = true;
        } else {
            miss1_ = WindowMiss(Rational(n1 * nc1) * F1_);
            missing = Sign(miss1_) > 0;
            missExact = true;
        }
    }
    const Rational& miss1 = miss1_;
    auto missIsBound = [&] {
        if (WorstKept() == nullptr) return false;
        if (!missExact) {
            if (BoundLong() && std::fabs(missL - boundL_) > 1e-15L + 1e-12L * boundL_) return false;
            miss1_ = WindowMiss(Rational(n1 * nc1) * F1_);
            missExact = true;
        }
        return BoundIs(miss1);
    };
    // Step 3: NC2_LS outward from the value x that makes T2 = T1: the
    // walk down starts at or below x, the walk up above it. The double
    // quotient decides unless a divider value lies within its rounding.
    i64 down = -2;
    if (doublesUsable_) {
        const double xd = double(nc1) * F1d_ / F2d_;
        if (xd < 1e15) {
            const double fl = std::floor(xd);
            const i64 guess = xd < 1 ? -1 : std::min<i64>(static_cast<i64>(fl) / 2, ncTop_);
            const double below = guess < 0 ? 0 : NcValue(static_cast<std::uint32_t>(guess));
            const double above = guess >= ncTop_ ? 1e300 : NcValue(static_cast<std::uint32_t>(guess + 1));
            if (below < xd * (1 - kMargin) && above > xd * (1 + kMargin)) down = guess;
        }
    }
    if (down == -2 && ratioFits_) {
        const u128 whole = u128(nc1) * ratioN_ / ratioD_;  // floor(x)
        down = whole == 0 ? -1 : whole / 2 > ncTop_ ? i64{ncTop_} : static_cast<i64>(whole / 2);
    }
    if (down == -2 && !ratioFits_) {
        const u64 whole = ratioHuge_ ? ~u64{0} : nc1 * ratioWhole_ + static_cast<u64>(nc1 * ratioA_ / ratioB_);
        down = whole == 0 ? -1 : whole / 2 > ncTop_ ? i64{ncTop_} : static_cast<i64>(whole / 2);
    }
    if (down == -2) down = NcIndexAtOrBelow(Rational(nc1) * F1_ / F2_, ncTop_);
    i64 up = down + 1;
    // Within the NC2_LS the limits allow: a start outside moves to the end
    // of that range nearest it, the same in both passes.
    if (down > nc2Hi_) {
        down = nc2Hi_;
        up = down + 1;
    } else if (up < nc2Lo_) {
        up = nc2Lo_;
        down = up - 1;
    }
    if (pass == Pass::Every) {
        // The first pass took these two (see the order of work).
        --down;
        ++up;
    }
    bool downAlive = down >= nc2Lo_, upAlive = up <= nc2Hi_;
    bool fromDown = true;
    while (downAlive || upAlive) {
        if (missing && missIsBound()) {
            Nc2Plateau(n1, nc1, miss1);
            return;
        }
        const bool takeDown = downAlive && (fromDown || !upAlive);
        fromDown = !fromDown;
        const i64 index = takeDown ? down : up;
        const std::uint32_t nc2 = NcValue(static_cast<std::uint32_t>(index));
        if (!Nc2WithinBound(n1, nc1, nc2) || !SearchVco(n1, nc1, nc2)) {
            (takeDown ? downAlive : upAlive) = false;
            continue;
        }
        if (pass == Pass::NearestNc2) {
            (takeDown ? downAlive : upAlive) = false;  // the nearest of each side only
        } else if (takeDown) {
            downAlive = --down >= nc2Lo_;
        } else {
            upAlive = ++up <= nc2Hi_;
        }
    }
}

// T1 misses the window, and the worst kept error is exactly that miss,
// the least F1 error of this (N1_HS, NC1_LS), reached only at the
// window's edge nearest T1. As in Nc1Plateau, a plan can enter only at
// that VCO, with an NC2_LS whose F2 error there is at most `miss1`, and
// those differ in NC2_LS alone: the first `count` are all that matter.
template <class A>
void NearSearch<A>::Nc2Plateau(std::uint32_t n1, std::uint32_t nc1, const Rational& miss1) {
    const bool below = Rational(n1 * nc1) * F1_ < r_.vcoMin;
    const Rational& edge = below ? r_.vcoMin : r_.vcoMax;
    const Rational unit = n1 * F2_;
    std::size_t taken = 0;
    // Over the indices the limits leave, as in Nc1Plateau.
    for (i64 i = std::max(FirstIndexReaching(edge / (1 + miss1), unit), nc2Lo_); i <= nc2Hi_ && taken < count_; ++i) {
        const std::uint32_t nc2 = NcValue(static_cast<std::uint32_t>(i));
        if (miss1 < 1 && unit * nc2 * (1 - miss1) > edge) break;
        if (abs(edge / (unit * nc2) - 1) > miss1 || !Nc2Allowed(nc2)) continue;
        SearchVco(n1, nc1, nc2);
        ++taken;
    }
}

#define GPSDO_NEAR_OUTPUT_WALK(A)                                                                         \
    template i64 NearSearch<A>::NcIndexAtOrBelow(const Rational&, std::uint32_t);                            \
    template Rational NearSearch<A>::WindowMiss(const Rational&) const;                                      \
    template Rational NearSearch<A>::RangeMiss(const Rational&, const Rational&) const;                      \
    template Rational NearSearch<A>::LeastMiss(const Rational&, i64, i64) const;                             \
    template i64 NearSearch<A>::FirstIndexReaching(const Rational&, const Rational&) const;                  \
    template void NearSearch<A>::Seed(std::uint32_t);                                                        \
    template void NearSearch<A>::SearchN1(std::uint32_t, Pass);                                              \
    template void NearSearch<A>::Nc1Plateau(std::uint32_t, const Rational&, const Rational&);                \
    template void NearSearch<A>::SearchNc2(std::uint32_t, std::uint32_t, Pass);                              \
    template void NearSearch<A>::Nc2Plateau(std::uint32_t, std::uint32_t, const Rational&);
GPSDO_NEAR_OUTPUT_WALK(FixedArithmetic)
GPSDO_NEAR_OUTPUT_WALK(ExactArithmetic)
#undef GPSDO_NEAR_OUTPUT_WALK

}  // namespace search::near
