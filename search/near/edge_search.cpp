// Step 7 of the argument (near_search.cpp): an output that no divider of
// an N1_HS brings into the VCO window, and the VCOs nearest the window's
// edges that have an input setting.
#include "search/near/search.h"

#include <algorithm>
#include <cmath>

namespace search::near {

// The walk from one edge for EdgeSearch. When it gives up for having
// met more than kMost VCOs with an input setting within E, tooMany gets
// the outer error (at dNear) of the VCO where it did.
template <class A>
template <class Offer>
bool NearSearch<A>::EdgeVcos(u64 dNear, const U& uOut, const U& vOut, bool below, Offer& offer,
                             std::optional<Err>& tooMany) {
    constexpr std::size_t kMost = 256;
    constexpr int kSteps = 1 << 16;
    const Rational edge = (below ? r_.vcoMin : r_.vcoMax) / FIN_;
    i64 a, b, c, d;
    FareyBracket(Num(edge), Den(edge), nHi_, a, b, c, d);  // a/b <= edge < c/d
    // 0: within E, offered when it has an input setting; 1: past E or
    // out of the window, the walk is over; 2: too many.
    std::size_t taken = 0;
    std::pair<i64, i64> last(0, 0);
    auto take = [&](i64 p, i64 q) {
        if (!InWindow(p, q)) return 1;
        const Err* E = Bound();  // none yet: every VCO is within it
        if (E != nullptr && Compare(Abs(Deviation(p, q, dNear, uOut, vOut)), *E) > 0) return 1;
        if (HasSetting(p, q)) {
            if (taken == kMost) {
                tooMany = Abs(Deviation(p, q, dNear, uOut, vOut));
                return 2;
            }
            ++taken;
            last = {p, q};
            if (!offer(p, q)) return 2;
        }
        return 0;
    };
    if (scanN31_) {
        // Step 6's list instead: every VCO there is, in order from the
        // edge (its entries of one VCO and one N31 differ in N2_HS
        // alone, and EmitF takes every split of it).
        const std::size_t n = vcos_.size();
        for (std::size_t k = 0; k < n; ++k) {
            const ListedVco& v = vcos_[below ? k : n - 1 - k];
            const std::pair<i64, i64> vco(static_cast<i64>(v.p), v.q);
            if (taken != 0 && last == vco) continue;  // the same N31 and N2_HS x N2_LS
            if (const int t = take(vco.first, vco.second); t != 0) return t == 1;
        }
        return true;
    }
    // Up from VCOmin / FIN (a/b itself when it lies on it), or down from
    // the last fraction at or below VCOmax / FIN.
    FareyStep s = below ? FareyStep{c, d, a, b} : FareyStep{a, b, c, d};
    if (below && Rational(a, b) == edge) {
        if (const int t = take(a, b); t != 0) return t == 1;
    }
    for (int step = 0; step < kSteps; ++step) {
        if (const int t = take(s.p, s.q); t != 0) return t == 1;
        Advance(s, run_);
    }
    return false;
}

// ---- an output whose T misses the window for every divider ----------
// When no divider of one output (the outer one) brings its T into the
// window with this N1_HS (none of those the limits leave, under limits:
// every plan has one of those), each plan's outer divider puts T below the
// window or above it, and its error for that output is at least that
// of the divider nearest the window on that side, eNear(V), which grows
// from that side's edge inwards. A plan within E therefore has a VCO
// between an edge and where eNear reaches E, and these few VCOs are
// walked once (the Farey walk of step 4, from each edge) instead of
// once for every divider of the other output. For each VCO, the outer
// dividers of that side whose error stays within E (walked away from
// the nearest: it only grows), and for each
// of those the inner divider: its error e falls and then rises with
// the divider, so those with e <= the outer error form one run (all of
// the outer error, told apart by the inner divider alone, the lower
// first: only the first `count` can be listed, and once one does not
// enter, no later one does), and those with e above it, up to E, lie on
// either side, the error growing outwards (once one does not enter,
// none further out does). True when it covered the N1_HS so; false
// leaves it to the walks of steps 2 to 5 (too many VCOs), which may then
// meet some of the plans again.
// It may start before there is a bound (the list not yet full): nothing
// is then too far, every plan met is offered and enters, and once the
// list is full the bound of the moment stops the walks as above. No
// plan is skipped but by a bound, so the argument stands; only the
// limits on the work (kMost, kMostOffered, kSteps) end it sooner.
template <class A>
bool NearSearch<A>::EdgeSearch(std::uint32_t n1, bool outerIsF2) {
    const U& uOut = outerIsF2 ? t_.u2 : t_.u1; const U& vOut = outerIsF2 ? t_.v2 : t_.v1;
    // The outer dividers nearest the window from below and from above
    // among the indices the limits leave (none of those puts T inside:
    // LeastMiss over them is not 0): each side's VCOs, walked from its
    // edge. A side without such a divider has no plan at all.
    const i64 outerLo = outerIsF2 ? nc2Lo_ : nc1Lo_, outerHi = outerIsF2 ? nc2Hi_ : nc1Hi_;
    const i64 last = NcIndexAtOrBelow(r_.vcoMax / (n1 * (outerIsF2 ? F2_ : F1_)), ncTop_);  // T <= VCOmax
    const i64 belowIndex = std::min(last, outerHi);
    const i64 aboveIndex = std::max(last + 1, outerLo);
    constexpr std::size_t kMostOffered = 1 << 14;  // pairs of a VCO and an outer divider
    std::size_t offered = 0;
    if (edgeTooMany_.size() < 4 * (std::size_t{n1} + 1)) edgeTooMany_.resize(4 * (std::size_t{n1} + 1));
    for (int side = 0; side < 2; ++side) {
        const i64 near = side == 0 ? belowIndex : aboveIndex;
        if (near < outerLo || near > outerHi) continue;
        // A walk from this edge that gave up before for kMost, at a VCO
        // whose outer error is still within the bound, gives up there
        // again: it meets the same VCOs in the same order, their outer
        // errors grow from the edge, and the bound cannot fall on the way
        // (every plan it would offer was offered then, within a bound no
        // lower, and either entered or ranked after the worst of that
        // time; neither can enter now). So it is not walked again.
        std::optional<Err>& tooMany = edgeTooMany_[4 * n1 + 2 * outerIsF2 + side];
        if (const Err* E = Bound(); tooMany && E != nullptr && Compare(*tooMany, *E) <= 0) return false;
        if (inputLimited_ && EdgeWalkGivesUp(n1, near, outerIsF2, side == 0)) return false;
        // Each VCO's plans are offered as soon as the walk meets it, so
        // that the bound falls on the way and the walk ends early.
        // False when the outer dividers within E are many (the
        // plans then lie about the inside of the window, not at its
        // edge: both outputs miss it, by errors of a balance).
        // A VCO where even the inner divider of least error (among those
        // the limits leave) misses E has no plan within E, whatever the
        // outer divider: it is passed without trying them. (Where both
        // outputs miss the window, the plans lie inside it, and the walk
        // from the edge then ends after its kMost VCOs at this cost.)
        const i64 innerLo = outerIsF2 ? nc1Lo_ : nc2Lo_, innerHi = outerIsF2 ? nc1Hi_ : nc2Hi_;
        auto offer = [&](i64 p, i64 q) {
            const i64 m = InnerLeast(n1, p, q, outerIsF2);
            if (const Err* E = Bound();
                E != nullptr && Compare(InnerError(n1, p, q, std::clamp(m, innerLo, innerHi), outerIsF2), *E) > 0) {
                return true;
            }
            // The outer dividers the limits allow (all without), from the
            // one nearest the window.
            for (i64 i = near; i >= outerLo && i <= outerHi; i += side == 0 ? -1 : 1) {
                const std::uint32_t outer = NcValue(static_cast<std::uint32_t>(i));
                const Err eOut = Abs(Deviation(p, q, u64{n1} * outer, uOut, vOut));
                const Err* E = Bound();
                if (E != nullptr && Compare(eOut, *E) > 0) break;
                if (!(outerIsF2 ? Nc2Allowed(outer) : Nc1Allowed(outer))) continue;
                if (offered == kMostOffered) return false;
                ++offered;
                OfferInner(n1, outer, p, q, eOut, outerIsF2, m);
            }
            return true;
        };
        if (!EdgeVcos(u64{n1} * NcValue(static_cast<std::uint32_t>(near)), uOut, vOut, side == 0, offer, tooMany)) {
            return false;
        }
    }
    return true;
}

// Under limits on the input side the settings are sparse among the Farey
// fractions, and a walk from the edge that gives up for kMost is long.
// True when it is sure to give up unless the bound falls on the way: one
// N31 n and one N2_HS h alone put more than kMost VCOs FIN x h x l / n (l
// even, within the ranges of the split) between the edge and the VCO
// where the outer error at the nearest divider reaches the bound of the
// moment. Each is a Farey fraction of order nHi (its reduced denominator
// divides n) with an input setting, so the walk takes every one before
// that point. Leaving an N1_HS to steps 2 to 5 is always sound; this only
// spares a walk that would. In long double with a margin of two VCOs.
template <class A>
bool NearSearch<A>::EdgeWalkGivesUp(std::uint32_t n1, i64 near, bool outerIsF2, bool below) {
    constexpr long double kMost = 256;
    if (scanN31_ || !BoundLong()) return false;
    const long double tNear = static_cast<long double>(n1) * NcValue(static_cast<std::uint32_t>(near)) *
                              (outerIsF2 ? F2l_ : F1l_) * invFinL_;
    const long double from = below ? wMinL_ : wMaxL_;
    const long double to = below ? std::min(wMaxL_, tNear * (1 + boundL_))
                                 : std::max(wMinL_, boundL_ < 1 ? tNear * (1 - boundL_) : wMinL_);
    const long double width = below ? to - from : from - to, top = below ? to : from;
    if (!(width > 0)) return false;
    for (std::uint32_t h = r_.HsMin; h <= r_.HsMax; ++h) {
        // The largest n whose N2_LS there stay within range, l = x n / h.
        const long double n = std::min(static_cast<long double>(nHi_), std::floor(split_.n2LsMax * h / top));
        if (n < nLo_) continue;
        if (width * n / (2 * h) > kMost + 2) return true;
    }
    return false;
}

// The inner divider's error at the VCO FIN x p/q with the divider of
// that index.
template <class A>
typename NearSearch<A>::Err NearSearch<A>::InnerError(std::uint32_t n1, i64 p, i64 q, i64 index,
                                                      bool outerIsF2) const {
    const U& uIn = outerIsF2 ? t_.u1 : t_.u2;
    const U& vIn = outerIsF2 ? t_.v1 : t_.v2;
    return Abs(Deviation(p, q, u64{n1} * NcValue(static_cast<std::uint32_t>(index)), uIn, vIn));
}

// The index of the inner divider of least error at the VCO FIN x p/q:
// the error falls until the divider passes V / (N1_HS F) and rises after
// it, so that over a range of indices the least lies at this one
// clamped into the range.
template <class A>
i64 NearSearch<A>::InnerLeast(std::uint32_t n1, i64 p, i64 q, bool outerIsF2) const {
    const U& uIn = outerIsF2 ? t_.u1 : t_.u2;
    const U& vIn = outerIsF2 ? t_.v1 : t_.v2;
    auto e1 = [&](i64 index) { return InnerError(n1, p, q, index, outerIsF2); };
    const i64 top = ncTop_;
    const long double x = static_cast<long double>(p) * LongOf(vIn, uIn) / (static_cast<long double>(q) * n1);
    // The guess taken to an integer from a double: from a long double the
    // conversion sets the x87 control word twice, which costs more than
    // the walk from it.
    i64 m = static_cast<i64>(std::clamp(static_cast<double>(x) / 2, 0.0, static_cast<double>(top)));
    while (m > 0 && Compare(e1(m - 1), e1(m)) <= 0) --m;
    while (m < top && Compare(e1(m + 1), e1(m)) < 0) ++m;
    return m;
}

// Every inner divider for the VCO FIN x p/q and this outer one (of
// error e2 for its output) that can enter the list, as EdgeSearch says;
// m is the inner index of least error (InnerLeast).
template <class A>
void NearSearch<A>::OfferInner(std::uint32_t n1, std::uint32_t outer, i64 p, i64 q, const Err& e2, bool outerIsF2,
                               i64 m) {
    auto e1 = [&](i64 index) { return InnerError(n1, p, q, index, outerIsF2); };
    const i64 top = ncTop_;
    // The inner divider's indices the limits allow (all without).
    const i64 innerLo = outerIsF2 ? nc1Lo_ : nc2Lo_, innerHi = outerIsF2 ? nc1Hi_ : nc2Hi_;
    const Err* E = Bound();
    if (E != nullptr && Compare(e1(std::clamp(m, innerLo, innerHi)), *E) > 0) return;
    auto offer = [&](i64 index) {
        const Err a = e1(index);
        const Err* bound = Bound();
        if (bound != nullptr && Compare(a, *bound) > 0) return false;
        const Err& g = Compare(a, e2) >= 0 ? a : e2;
        if (!includeExact_ && IsZero(g.n)) return true;
        const std::uint32_t inner = NcValue(static_cast<std::uint32_t>(index));
        if (!(outerIsF2 ? Nc1Allowed(inner) : Nc2Allowed(inner))) return true;
        return outerIsF2 ? Emit(p, q, g, n1, inner, outer) : Emit(p, q, g, n1, outer, inner);
    };
    // The run with e1 <= e2, found by bisection on each side of m; then
    // the sides, unless something nearer did not enter (everything
    // further out ranks after it: a larger error).
    i64 low = m, high = m;
    if (Compare(e1(m), e2) <= 0) {
        i64 lo = 0, hi = m;  // the first index in [0, m] with e1 <= e2
        while (lo < hi) {
            const i64 mid = lo + (hi - lo) / 2;
            if (Compare(e1(mid), e2) <= 0) hi = mid; else lo = mid + 1;
        }
        low = lo;
        lo = m;
        hi = top;  // the last index in [m, top] with e1 <= e2
        while (lo < hi) {
            const i64 mid = lo + (hi - lo + 1) / 2;
            if (Compare(e1(mid), e2) <= 0) lo = mid; else hi = mid - 1;
        }
        high = lo;
        for (i64 i = std::max(low, innerLo); i <= std::min(high, innerHi); ++i) {
            if (!offer(i)) return;
        }
    } else if (!offer(m)) {
        return;
    }
    for (i64 i = std::min(low - 1, innerHi); i >= innerLo; --i) {
        if (!offer(i)) break;
    }
    for (i64 i = std::max(high + 1, innerLo); i <= innerHi; ++i) {
        if (!offer(i)) break;
    }
}

// The same for a few N31, where settings are sparse among the Farey
// fractions: for each N31 and N2_HS, the least (or largest) even N2_LS
// in range that puts the VCO in the window, the lowest (or highest) of
// those VCOs FIN x N2_HS x N2_LS / N31.
template <class A>
bool NearSearch<A>::ScanEdgeVco(bool below, Rational& vco) const {
    const Rational w = (below ? r_.vcoMin : r_.vcoMax) / FIN_;
    const Rational far = (below ? r_.vcoMax : r_.vcoMin) / FIN_;
    bool found = false;
    u64 bestM = 0, bestN = 1;  // the best h x l / N31 so far
    const Integer most(u64{r_.N2LsMax});
    // Under limits, only the settings they allow: the edges are then those
    // of the plans the search may offer, and the window no wider.
    const std::uint32_t lsLo = std::max<std::uint32_t>(2, limits_ != nullptr ? limits_->N2_LS.lo : 0);
    const std::uint32_t lsHi = std::min(r_.N2LsMax, limits_ != nullptr ? limits_->N2_LS.hi : r_.N2LsMax);
    // Only the N31 of N31Spans: from any other, each N2_LS left puts the
    // VCO outside the window (N2_LS below the least allowed, or above
    // N2LsMax, where it is dropped here, or else past the far edge, where
    // the test at the end drops it, and it is never the best of those
    // inside), so the best and the answer are the same.
    const N31Spans spans = SpansOfN31();
    // The edge's N2_LS, w N31 / h rounded inward, at most N2LsMax + 1: in
    // 128 bits where w's terms are below 2^60 (the products stay below
    // 2^84), which spares an allocation for each pair; else exactly.
    const u64 mostLs = r_.N2LsMax;
    const bool narrow = Below2To(Num(w), 60) && Below2To(Den(w), 60);
    const u128 wn = narrow ? U128Of(Num(w)) : 0, wd = narrow ? U128Of(Den(w)) : 1;
    auto edgeLs = [&](i64 n31, std::uint32_t h) -> u64 {
        if (narrow) {
            const u128 t = wn * static_cast<u64>(n31), den = wd * h;
            u128 l = t / den;
            if (below && l * den != t) ++l;
            return l > mostLs ? mostLs + 1 : static_cast<u64>(l);
        }
        const Integer t = Num(w) * Integer(static_cast<u64>(n31)), den = Den(w) * Integer(u64{h});
        const Integer l = below ? CeilDiv(t, den) : FloorDiv(t, den);
        return l > most ? mostLs + 1 : ToU64(l);
    };
    for (i64 n31 = spans.first; n31 <= spans.last; ++n31) {
        if (limits_ != nullptr && !limits_->N31.Allows(static_cast<std::uint32_t>(n31))) continue;
        for (std::uint32_t h = r_.HsMin; h <= r_.HsMax; ++h) {
            if (!spans.Within(n31, h)) continue;
            if (limits_ != nullptr && !limits_->N2_HS.Allows(h)) continue;
            u64 l = edgeLs(n31, h);
            if (below) {
                if (l < 2) l = 2;
                if (l > mostLs) continue;
            } else {
                if (l > mostLs) l = mostLs;
                if (l < 2) continue;
            }
            const u64 even = NextLs(static_cast<i64>(l), lsLo, lsHi, below);
            if (even == 0) continue;
            const u64 m = u64{h} * even;
            const bool better = !found || (below ? u128(m) * bestN < u128(bestM) * u64(n31)
                                                 : u128(m) * bestN > u128(bestM) * u64(n31));
            if (better) {
                found = true;
                bestM = m;
                bestN = static_cast<u64>(n31);
            }
        }
    }
    if (!found) return false;
    Rational reduced{Integer(bestM), Integer(bestN)};
    Canonicalize(reduced);
    if (below ? reduced > far : reduced < far) return false;
    vco = FIN_ * reduced;
    return true;
}

// The lowest (below) or highest VCO of the window that has an input
// setting: the Farey walk of step 4 from that edge inwards, with its
// run skip, until a fraction with a setting; false when it takes long.
template <class A>
bool NearSearch<A>::FindEdgeVco(bool below, Rational& vco) const {
    // Which of the two is for speed only. The scan costs exact divisions
    // for each N31 of the range; the walk, over settings the limits may
    // all refuse, can give the window's chip edges where the scan gives
    // those of the allowed settings. So the scan where the range is
    // short, and where N31Spans raised its lower end (a bound from below
    // on N2_LS, only N31 next to the top left) even when it was long.
    const bool raised = nLo_ > nLimitedLo_;
    if ((raised ? nHi_ - nLo_ : nLimitedHi_ - nLimitedLo_) < 4096 || scanN31_) return ScanEdgeVco(below, vco);
    constexpr int kSteps = 1 << 17;
    const Rational edge = (below ? r_.vcoMin : r_.vcoMax) / FIN_;
    const Rational far = (below ? r_.vcoMax : r_.vcoMin) / FIN_;
    i64 a, b, c, d;
    FareyBracket(Num(edge), Den(edge), nHi_, a, b, c, d);  // a/b <= edge < c/d
    FareyStep s = below ? FareyStep{c, d, a, b} : FareyStep{a, b, c, d};
    if (below && Rational(a, b) == edge) {
        const i64 k = (nHi_ + d) / b;  // a/b itself, after the fraction before it
        s = FareyStep{a, b, k * a - c, k * b - d};
    }
    for (int step = 0; step < kSteps; ++step) {
        if (s.p <= 0) return false;
        const Rational x(s.p, s.q);  // reduced: a Farey fraction
        if (below ? x > far : x < far) return false;
        if (HasChipSetting(s.p, s.q)) {
            vco = FIN_ * x;
            return true;
        }
        Advance(s, run_);
    }
    return false;
}
#define GPSDO_NEAR_EDGE_SEARCH(A)                                                                        \
    template bool NearSearch<A>::EdgeSearch(std::uint32_t, bool);                                          \
    template void NearSearch<A>::OfferInner(std::uint32_t, std::uint32_t, i64, i64, const Err&, bool, i64); \
    template bool NearSearch<A>::ScanEdgeVco(bool, Rational&) const;                                        \
    template bool NearSearch<A>::FindEdgeVco(bool, Rational&) const;
GPSDO_NEAR_EDGE_SEARCH(FixedArithmetic)
GPSDO_NEAR_EDGE_SEARCH(ExactArithmetic)
#undef GPSDO_NEAR_EDGE_SEARCH

}  // namespace search::near
