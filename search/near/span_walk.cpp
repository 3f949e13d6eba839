// Step 6' of the argument (near_search.cpp): under limits on the input
// side that leave few pairs (N31, N2_HS) but too many settings to list,
// the walk of step 4 for one triple over the VCOs FIN x N2_HS x N2_LS /
// N31 of those pairs, merged in order, in place of the Farey sequence.
#include "search/near/search.h"

#include <algorithm>
#include <cmath>

namespace search::near {

// Whether the pairs (N31, N2_HS) of N31Spans are at most `most`: counted
// from the spans alone, before any pair is visited, so that a long range
// costs nothing. spanCount_ gets the count.
template <class A>
bool NearSearch<A>::SpanPairsAtMost(i64 most) {
    const N31Spans spans = SpansOfN31();
    i64 total = 0;
    for (std::uint32_t h = r_.HsMin; h <= r_.HsMax; ++h) {
        if (spans.of[h].first <= spans.of[h].second) total += spans.of[h].second - spans.of[h].first + 1;
    }
    spanCount_ = total;
    return total <= most;
}

// Every pair of N31Spans whose N2_LS can put the VCO in the window within
// the limits (LsWithin), with those N2_LS: made when the walk is first
// taken.
template <class A>
void NearSearch<A>::BuildSpanPairs() {
    const N31Spans spans = SpansOfN31();
    spanPairs_.clear();
    for (std::uint32_t h = r_.HsMax; h >= r_.HsMin; --h) {
        for (i64 n31 = spans.of[h].first; n31 <= spans.of[h].second; ++n31) {
            u128 lo, hi;
            LsWithin(n31, h, lo, hi);
            hi -= hi & 1;
            if (lo > hi) continue;
            spanPairs_.push_back(SpanPair{static_cast<std::uint32_t>(n31), h, static_cast<std::uint32_t>(lo),
                                          static_cast<std::uint32_t>(hi),
                                          static_cast<double>(h) / static_cast<double>(n31)});
        }
    }
    spansBuilt_ = true;
}

// The first N2_LS from l on, up or down, that the limits allow: even,
// from lo to hi; 0 when there is none.
template <class A>
std::uint32_t NearSearch<A>::NextLs(i64 l, std::uint32_t lo, std::uint32_t hi, bool up) const {
    const DividerLimit* ls = limits_ != nullptr && !limits_->N2_LS.only.empty() ? &limits_->N2_LS : nullptr;
    if (up) {
        if (l < lo) l = lo;
        l += l & 1;
        if (l > hi) return 0;
        if (ls == nullptr) return static_cast<std::uint32_t>(l);
        for (auto it = std::lower_bound(ls->only.begin(), ls->only.end(), static_cast<std::uint32_t>(l));
             it != ls->only.end() && *it <= hi; ++it) {
            if (*it % 2 == 0) return *it;
        }
        return 0;
    }
    if (l > hi) l = hi;
    l -= l & 1;
    if (l < lo) return 0;
    if (ls == nullptr) return static_cast<std::uint32_t>(l);
    for (auto it = std::upper_bound(ls->only.begin(), ls->only.end(), static_cast<std::uint32_t>(l));
         it != ls->only.begin();) {
        --it;
        if (*it < lo) return 0;
        if (*it % 2 == 0) return *it;
    }
    return 0;
}

// For speed only: with a bound, the Farey walk meets every fraction of
// order nHi among the VCOs within it (3 nHi^2 / pi^2 to a unit of VCO /
// FIN; the run skip passes many, so a wide margin), the merge a few
// operations for each pair. True when the merge is sure to cost less.
template <class A>
bool NearSearch<A>::SpansCheaper() const {
    if (!haveLimit_) return false;
    // The VCOs within the bound: [Thi (1 - E), Tlo (1 + E)] / FIN, within the window.
    const long double from = std::max(wMinL_, (1 - boundL_) / finOverThiL_);
    const long double to = std::min(wMaxL_, (1 + boundL_) / finOverTloL_);
    const long double n = static_cast<long double>(nHi_);
    return to > from && 0.304L * n * n * (to - from) > 64.0L * static_cast<long double>(spanCount_);
}

// The walk of step 4 for one triple over the pairs' VCOs. Each pair's
// VCOs FIN x h x l / N31 rise with l, so for each pair the first allowed
// N2_LS at or above the start and the one before it begin the two sides,
// and a heap on each side gives the next VCO outward of all the pairs.
// The same stops as step 4: each side ends at its first VCO whose error is
// past the bound (exactly), and a pair leaves a side at its first VCO
// past it in double (by the margins of Load), as g only grows outward.
// Equal VCOs of several pairs are taken as one, their settings in ranking
// order (N31 up, N2_HS down), as the list of step 6 holds them.
template <class A>
void NearSearch<A>::WalkSpans(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2, long double r) {
    if (!spansBuilt_) BuildSpanPairs();
    std::vector<SpanVco>&low = spanLow_, &high = spanHigh_;
    low.clear();
    high.clear();
    auto below = [](const SpanVco& a, const SpanVco& b) { return a.m * b.n31 < b.m * a.n31; };
    auto above = [](const SpanVco& a, const SpanVco& b) { return a.m * b.n31 > b.m * a.n31; };
    // The next VCO of pair k at or past l on one side, unless it is past
    // the bound in double. The sides are made heaps once all pairs are in.
    bool heaped = false;
    auto offer = [&](std::vector<SpanVco>& side, bool up, std::uint32_t k, i64 l) {
        const SpanPair& s = spanPairs_[k];
        const std::uint32_t ls = NextLs(l, s.lo, s.hi, up);
        if (ls == 0) return;
        const u64 m = u64{s.h} * ls;
        if (haveLimit_ && PastLimitInDouble(static_cast<double>(m) / static_cast<double>(s.n31))) return;
        side.push_back(SpanVco{m, s.n31, ls, k});
        if (!heaped) return;
        if (up) {
            std::push_heap(side.begin(), side.end(), above);
        } else {
            std::push_heap(side.begin(), side.end(), below);
        }
    };
    for (std::uint32_t k = 0; k < spanPairs_.size(); ++k) {
        const SpanPair& s = spanPairs_[k];
        // u: the least even N2_LS with FIN h u / N31 at or above the start.
        // (The guess in double: a long double's conversion to an integer
        // sets the x87 control word twice, dearer than the rest.) The
        // pair's step h / N31 is within 2^-53 of the truth, relatively,
        // and each VCO / FIN formed from it within 2^-52, inside the
        // margin of 1e-15 of ClearlyAround.
        i64 u = static_cast<i64>(std::ceil(static_cast<double>(r) * s.n31 / s.h));
        if (u < 2) u = 2;
        u += u & 1;
        const long double step = s.step;
        if (!ClearlyAround(r, step * static_cast<long double>(u - 2), step * static_cast<long double>(u))) {
            while (u > 2 && AtOrAboveStart(static_cast<i64>(s.h) * (u - 2), s.n31)) u -= 2;
            while (!AtOrAboveStart(static_cast<i64>(s.h) * u, s.n31)) u += 2;
        }
        offer(high, true, k, u);
        offer(low, false, k, u - 2);
    }
    std::make_heap(high.begin(), high.end(), above);
    std::make_heap(low.begin(), low.end(), below);
    heaped = true;

    auto errorOf = [&](const SpanVco& v) { return ErrorAt(static_cast<i64>(v.m), v.n31); };
    Err gLo, gHi;
    bool loAlive = !low.empty(), hiAlive = !high.empty();
    if (loAlive) gLo = errorOf(low.front());
    if (hiAlive) gHi = errorOf(high.front());
    while (loAlive || hiAlive) {
        const bool takeLo = !hiAlive || (loAlive && Compare(gLo, gHi) <= 0);
        std::vector<SpanVco>& side = takeLo ? low : high;
        if (const Err* E = Bound(); E && Compare(takeLo ? gLo : gHi, *E) > 0) {
            (takeLo ? loAlive : hiAlive) = false;
            continue;
        }
        // The run of equal VCOs at the top of this side.
        const SpanVco top = side.front();
        spanRun_.clear();
        while (!side.empty() && side.front().m * top.n31 == top.m * side.front().n31) {
            if (takeLo) {
                std::pop_heap(side.begin(), side.end(), below);
            } else {
                std::pop_heap(side.begin(), side.end(), above);
            }
            const SpanVco v = side.back();
            side.pop_back();
            spanRun_.push_back(ListedVco{0, v.m, v.n31, spanPairs_[v.pair].h});
            offer(side, !takeLo, v.pair, takeLo ? i64{v.ls} - 2 : i64{v.ls} + 2);
        }
        std::sort(spanRun_.begin(), spanRun_.end(),
                  [](const ListedVco& a, const ListedVco& b) { return a.q != b.q ? a.q < b.q : a.h > b.h; });
        const Err& g = takeLo ? gLo : gHi;
        if (includeExact_ || !IsZero(g.n)) {
            EmitListed(spanRun_.data(), spanRun_.data() + spanRun_.size(), g, n1, nc1, nc2);
        }
        if (takeLo) {
            loAlive = !low.empty();
            if (loAlive) gLo = errorOf(low.front());
        } else {
            hiAlive = !high.empty();
            if (hiAlive) gHi = errorOf(high.front());
        }
    }
}

#define GPSDO_NEAR_SPAN_WALK(A)                                                                      \
    template bool NearSearch<A>::SpanPairsAtMost(i64);                                                  \
    template void NearSearch<A>::BuildSpanPairs();                                                      \
    template bool NearSearch<A>::SpansCheaper() const;                                                  \
    template std::uint32_t NearSearch<A>::NextLs(i64, std::uint32_t, std::uint32_t, bool) const;        \
    template void NearSearch<A>::WalkSpans(std::uint32_t, std::uint32_t, std::uint32_t, long double);
GPSDO_NEAR_SPAN_WALK(FixedArithmetic)
GPSDO_NEAR_SPAN_WALK(ExactArithmetic)
#undef GPSDO_NEAR_SPAN_WALK

}  // namespace search::near
