// The nearest plans: a search that is exhaustive by construction, pruned by
// bounds that can only drop plans worse than those already kept.
//
// Notation. For output dividers N1 = N1_HS, NC1 = NC1_LS, NC2 = NC2_LS let
//   T1 = N1 x NC1 x F1,   T2 = N1 x NC2 x F2
// be the VCOs that would make each output exact. A plan with VCO V gives
// F1' = V / (N1 x NC1), so |F1' - F1| / F1 = |V / T1 - 1|, and its error is
//   g(V) = max(|V/T1 - 1|, |V/T2 - 1|) = max(V/Tlo - 1, 1 - V/Thi)
// with Tlo <= Thi the two of T1, T2. g is convex in V, falls until
// V* = 2 Tlo Thi / (Tlo + Thi) and rises after it. V* is where
// (V/T1 - 1) + (V/T2 - 1) = 0; the sum rises with V, so its sign tells on
// which side of V* a VCO lies.
//
// Why no better plan is missed. Each step below has its paragraph here and
// the detail beside its code: steps 1 to 3 in output_walk.cpp (SearchN1,
// SearchNc2, Nc1WithinBound, Nc1BeyondReach, Nc2WithinBound), 4 and 5 in
// vco_walk.cpp (SearchVco, Emit) and farey.h (FareyBracket, SkipRun), 6 in
// vco_list.cpp, 6' in span_walk.cpp (WalkSpans), 7 in edge_search.cpp (EdgeSearch), the plateau cuts in
// output_walk.cpp (Nc1Plateau, Nc2Plateau), the tie cut in vco_walk.cpp
// (TiesRankBelow) and the kept list in kept_list.h. The search keeps the
// best `count` plans found so far; E is the error of the worst of them
// once there are `count` (before that, maxError or no bound). A long list
// is kept as a pool cut
// back now and then to its best `count` (Pooled); E is then the count-th
// best at the last cut, which stays at or above the count-th best of all
// that is kept later. A plan with error above E can never enter the final
// list, and E only falls. Every skip below drops only plans whose error is
// provably above the E of that moment:
//  1. N1_HS: all of them, each skipped only when no NC1_LS (or no NC2_LS)
//     can bring its T within E of the VCO window at all: the least miss of
//     the window over the divider values themselves, those the limits
//     leave (LeastMiss), 0 when one puts T inside, else that of the
//     nearest below or above it.
//  2. NC1_LS: walked outward from the value that puts T1 in the middle of
//     the window. |V/T1 - 1| <= E for some V in the window needs
//     T1 in [VCOmin / (1 + E), VCOmax / (1 - E)], and the distance to that
//     interval only grows as the walk moves outward, so each side stops at
//     its first value outside. Under limits on NC2_LS, V must also lie
//     within E of a T2 they leave, which narrows that interval
//     (Nc1BeyondReach): a side stops at its first value beyond the
//     narrower interval's end on that side, and passes those short of it.
//  3. NC2_LS: for one (N1, NC1) some V in the window has g(V) <= E exactly
//     when T2 lies in [Jlo / (1 + E), Jhi / (1 - E)], J = [Jlo, Jhi] being
//     the VCOs of the window within E of T1. That interval of T2 holds T1,
//     so the walk outward from the NC2_LS that makes T2 = T1 stops on each
//     side at its first value outside it. (The two NC2_LS nearest T2 = T1
//     would be enough for the least error, but the others can still belong
//     to the list, so every one within E is taken.)
//  4. The VCO: every VCO a plan can have is FIN x M / N31 with M = N2_HS x
//     N2_LS. As a reduced fraction p/q of FIN its denominator divides N31,
//     so q <= N31max (the largest N31 with f3 in range; under limits, the
//     largest they allow that can have an N2_HS and an N2_LS they leave
//     with the VCO in the window, N31Spans, and N31 from the least such),
//     and p/q belongs to the Farey sequence of that order. The search finds the two neighbours
//     of that sequence around V* (clamped into the window) and walks the
//     sequence down and up from there, one neighbour at a time (none is
//     skipped), each side until it leaves the window or g exceeds E; g is
//     monotone on each side of V*, so no point further out can come back
//     under E. The neighbours may be found from an approximation of V*:
//     any two adjacent fractions do as a start once an exact test has
//     checked that the lower lies at or below V* and the upper at or above
//     it (AtOrBelowStart, AtOrAboveStart), stepping along the sequence
//     until they do.
//     The walk passes a run of fractions in arithmetic progression in one
//     step when none of them before the one it stops at has an input
//     setting (SkipRun says why they have none), and a single fraction
//     without one without its exact error (Load), going on past it: a
//     side then ends at the next fraction whose error is past E, exactly
//     or by a margin in double. Points without a plan are all the walk
//     skips, so it offers the same plans.
//  5. The input dividers of a VCO p/q: N31 = j x q for every j with N31 in
//     range, N2_HS x N2_LS = j x p, split every way the ranges allow. They
//     are tried in ranking order (N31 up, N2_HS down), and once one ranks
//     below the worst kept plan, all later ones do too. Under limits the
//     ranges are those the bounds of the limits leave (N31, N2_HS and
//     N2_LS from lo to hi): a VCO with no setting within them has no plan,
//     and every walk passes it as one without a setting (HasSetting).
//  6. When N31 has few values, all above half the largest (a reference
//     above 1,046.5 GHz; not one of a few kHz, where the largest is below
//     16 and nearly every fraction has one), most Farey fractions have no
//     multiple of their denominator among them, and the walk of step 4
//     would pass millions of them for each triple. The VCOs FIN x N2_HS x N2_LS / N31 that exist
//     are then few (about 200,000 for the chip), and they are listed once,
//     sorted by value (then N31 up, N2_HS down: the ranking order among
//     equal VCOs). For each triple the walk of step 4 runs over that list
//     instead, from the place of V* (found through buckets of equal width
//     over the sorted values), with the same start check and the same stop.
//  6'. Under limits on the input side that leave few pairs (N31, N2_HS)
//     (at most 8,192; a bound from below on N2_LS, say, leaves only N31
//     next to the top) but too many settings to list, most Farey
//     fractions have no setting the limits allow, and next to the
//     window's edges, where few pairs reach, hundreds of thousands lie
//     between two that have. The VCOs FIN x h x N2_LS / N31 of one pair
//     rise with N2_LS, so for each pair the first allowed N2_LS at or
//     above the start and the one before it begin the two sides of the
//     walk, and a heap on each side gives the next VCO outward of all the
//     pairs: the same walk as step 4 over the VCOs that have an allowed
//     setting and no other, with the same stops. The Farey walk of a
//     triple hands over to it once it has met a few fractions for each
//     pair; the plans it offered before are offered again and kept once.
//  7. When one output cannot bring its T into the window with an N1_HS by
//     any divider, every plan of that N1_HS within E has one of a few VCOs
//     next to the window's edges; EdgeSearch takes them, and for each the
//     dividers that can still enter, in place of steps 2 to 5 (its comment
//     gives the argument; it leaves them to steps 2 to 5 when the VCOs are
//     many). It offers each VCO's plans as it meets it, so that the bound
//     falls on the way and the walk from the edge ends after the few VCOs
//     within the final bound. Under limits it takes the dividers they
//     leave, and may start before there is a bound (nothing is then too
//     far); a VCO where no inner divider comes within E is passed whole.
//     Whether it is tried is for speed only: a walk that gave up is not
//     walked again while it would give up at the same VCO, nor, under
//     limits on the input side, one sure to give up.
// Plans of error exactly E are never skipped (the comparisons are strict),
// so ties are ranked by the other keys as the order says, with three cuts
// that drop only plans `count` others outrank. Nc1Plateau, Nc2Plateau:
// when one output cannot reach the window and E is its least error, the
// plans of that error differ in the other output's divider alone (taken
// over the values the limits leave). That
// least error is the miss of the window's edge (narrowed to the VCOs that
// have an input setting). TiesRankBelow: when E is so small that a
// triple's VCOs within E hold one fraction at most, and that one gives
// exactly the worst kept plan's error, the triple has no better plan,
// and its plans of error E rank below that one when their first keys do.
// A tie costs no more than a worse plan: it is ranked against the worst
// kept plan and dropped at its first key that loses.
//
// Order of work, for speed only: N1_HS by the least error it allows; a
// seed (Seed): the NC1_LS nearest a few T2 first (every T2 in the window
// when there are few, else those at its ends and middle, or when none is
// inside, the nearest on each side), however far the walk of step 2 would
// go to meet them: without it, when the T2 crowd at one end of the window,
// that walk starts from the middle and each NC1_LS on the way fills the
// list with plans only slightly better than the last; then a first pass
// with the two NC2_LS nearest the ideal one for each NC1_LS (for any VCO
// no other NC2_LS gives a smaller error, so this pass already finds the
// least error and brings E down to it); then a second pass over
// everything else. The second pass leaves out those two NC2_LS of each
// NC1_LS: the first pass offered every plan of theirs that could enter
// the list then, and the bound has only fallen since (an NC1_LS the first
// pass did not reach, or left to a plateau cut, has no plan within the
// bound at all, or none the cut did not offer). A plan met twice (a plateau
// cut meets plans of the walk again) is kept once.
//
// What the work grows with. Step 1 takes 8 N1_HS. Step 2 visits, for each,
// the NC1_LS whose T1 lies within E of the window: at most 2^19, each a
// few double operations; step 3, for each, the NC2_LS within E of that T1,
// of which the first pass takes two. What costs is the VCO walk of each
// triple (steps 4 to 6) and the plans it offers: the walk runs over the
// VCOs with a plan whose error is within the E of that moment, so its
// length is set by how far E still lies above its final value. The seeds
// and the edge search bring E to within a few times its final value after
// a few triples: the seeds take the pairs of dividers that put T1 next to
// a T2 wherever the T2 lie, and where one output cannot reach the window
// at all, the edge search offers the plans at the edge VCOs as soon as the
// list is first full (under limits, whose seeds may all be refused, even
// before), so that the bound is the final one from there on. From then
// on a triple is walked only when its V* is within E (BeyondInLongDouble),
// and its walk offers only plans of error within a few times the final
// one. The runs of fractions without a plan are passed in one step (step
// 4), a single one with a few double operations and no exact ones, or,
// with few N31, never met (step 6). The work is then about the
// number of (N1_HS, NC1_LS) pairs in the window (a few hundred thousand
// double tests) plus, for each plan within the final E that is not cut
// by the plateaus, one ranking against the worst kept. Where many triples
// tie exactly at E (outputs a rounding apart), the tie cut passes most of
// them without a walk, and those it leaves are cheap in exact integers
// too, as their errors are one and the same pair of fractions, formed
// once (MemoAt, search.h) and compared by their terms without a
// product. The same walk runs in both arithmetics, so every
// cut above serves long inputs as well as short ones. The bound, then: at
// most the 8 x 2^19 pairs (N1_HS, NC1_LS), each a few double tests and the NC2_LS
// within E of its T1; for each triple that passes them, one start (a
// bracket of at most 20 Stern-Brocot steps and a few exact tests) and the
// VCOs with a plan within the E of that moment (and the fractions without
// one between them, a few double operations each); for each plan offered, one
// ranking against the worst kept. None of this grows with the digits of
// the inputs but the price of one exact operation, nor with how many plans
// tie: a tie is dropped at its first key that loses, before its distance
// from the middle is formed (Emit).
//
// Arithmetic. Every comparison that decides is exact. With F1 / FIN = u1/v1
// and F2 / FIN = u2/v2 in lowest terms, a VCO FIN x p/q and D = N1 x NC
// give V/T - 1 = (p v - D u q) / (D u q): two integers. When the inputs are
// short enough that every such term, and every product of two of them, fits
// in 128 and 256 bits (checked once, from the largest p, q and D the ranges
// allow: FixedTermsOf in terms.h), the errors, the distances from the
// middle of the window and the VCOs are ranked in those integers;
// otherwise in exact integers of any length, by the same code
// (NearSearch<A> over FixedArithmetic or ExactArithmetic, fractions.h).
// The walks of steps 2 and 3 first test in doubles, but
// stop only when the double says "outside" by a relative margin of 1e-9,
// millions of times the rounding of the few products involved; those tests
// are used only while every value is a normal double, with 1 - E formed
// from the exact fraction (BoundDouble), so that no subtraction loses
// digits however near E lies to 1; from E >= 1 they have no upper limit.
// A triple is dropped in long double only with a margin: when even V*
// misses E (BeyondInLongDouble), or both neighbours of the start do
// (NeighboursBeyond says why that is enough); a VCO is taken as inside the
// window, and two neighbours as lying around the start, in long double
// only when they are so by a margin no rounding reaches (ClearlyAround);
// every other case is decided in integers. The Farey walk runs in 64-bit
// integers: p <= VCOmax / f3min (2,835,000 for the chip) and q <= 2^19.
#include "search/near_search.h"

#include "search/exact_search.h"
#include "search/near/search.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace search {

namespace near {

namespace {

// The same output dividers and VCO, FIN x N2 / N31.
bool SameOutputs(const Plan& a, const Plan& b) {
    return a.N1_HS == b.N1_HS && a.NC1_LS == b.NC1_LS && a.NC2_LS == b.NC2_LS &&
           u128(u64{a.N2_HS} * a.N2_LS) * b.N31 == u128(u64{b.N2_HS} * b.N2_LS) * a.N31;
}

}  // namespace

template <class A>
NearSearch<A>::NearSearch(const Rational& F1, const Rational& F2, const Rational& FIN, std::size_t count,
           const std::optional<Rational>& maxError, const SearchRanges& ranges, bool includeExact,
           const PlanLimits* limits)
    : F1_(Canonical(F1)), F2_(Canonical(F2)), FIN_(Canonical(FIN)), r_(ranges), count_(count),
      maxError_(maxError ? std::optional<Rational>(Canonical(*maxError)) : std::nullopt),
      includeExact_(includeExact), limits_(limits && !limits->Free() ? limits : nullptr), kept_(count) {}

// False when the ranges are not such that the search can run at all
// (the list is then empty).
template <class A>
bool NearSearch<A>::Prepare() {
    if (count_ == 0 || Sign(F1_) <= 0 || Sign(F2_) <= 0 || Sign(FIN_) <= 0) return false;
    if (maxError_ && Sign(*maxError_) < 0) return false;
    if (r_.HsMin > r_.HsMax || r_.HsMin == 0 || r_.N2LsMax < 2 || r_.NcLsMax < 1) return false;
    if (limits_ != nullptr) {
        // The bands and the bounds of the limits narrow the ranges: every
        // step below holds within narrower ranges as within the chip's.
        const PlanLimits& l = *limits_;
        if (l.f3Min && *l.f3Min > r_.f3Min) r_.f3Min = *l.f3Min;
        if (l.f3Max && *l.f3Max < r_.f3Max) r_.f3Max = *l.f3Max;
        if (l.vcoMin && *l.vcoMin > r_.vcoMin) r_.vcoMin = *l.vcoMin;
        if (l.vcoMax && *l.vcoMax < r_.vcoMax) r_.vcoMax = *l.vcoMax;
        std::uint32_t n2LsMost = l.N2_LS.only.empty() ? l.N2_LS.hi : std::min(l.N2_LS.hi, l.N2_LS.only.back());
        if (n2LsMost < r_.N2LsMax) r_.N2LsMax = n2LsMost;
    }
    if (r_.N2LsMax < 2) return false;
    if (Sign(r_.vcoMin) <= 0 || r_.vcoMin > r_.vcoMax || Sign(r_.f3Min) <= 0 || r_.f3Min > r_.f3Max) {
        return false;
    }
    const N31Range n31 = N31Within(FIN_, r_.f3Min, r_.f3Max, r_.N31Max);
    if (n31.Empty()) return false;
    nLo_ = nLimitedLo_ = n31.lo;
    nHi_ = nLimitedHi_ = n31.hi;
    if (limits_ != nullptr) {
        const DividerLimit& l = limits_->N31;
        const i64 lo = l.only.empty() ? l.lo : std::max(l.lo, l.only.front());
        const i64 hi = l.only.empty() ? l.hi : std::min(l.hi, l.only.back());
        nLo_ = std::max(nLo_, lo);
        nHi_ = std::min(nHi_, hi);
        if (nLo_ > nHi_) return false;
        // Only the N31 that can have an N2_HS and an N2_LS the limits
        // leave with the VCO in the window (N31Spans): under a bound
        // from below on N2_LS, often a few thousand next to the top,
        // which the Farey walk's order, the run skip and step 6 then
        // see. No other N31 has a plan.
        const N31Spans spans = SpansOfN31();
        nLimitedLo_ = nLo_;
        nLimitedHi_ = nHi_;
        nLo_ = std::max(nLo_, spans.first);
        nHi_ = std::min(nHi_, spans.last);
        if (nLo_ > nHi_) return false;
    }
    // The Farey walk's numerators stay below VCOmax / f3min; keep its
    // products well inside 64 bits.
    if (r_.vcoMax / r_.f3Min > Rational(Integer(1) << 40)) {
        throw std::invalid_argument("search ranges too wide for the nearest-plan search");
    }
    ncTop_ = r_.NcLsMax / 2;
    nc1Lo_ = nc2Lo_ = 0;
    nc1Hi_ = nc2Hi_ = ncTop_;
    if (limits_ != nullptr) {
        // Value v >= lo from index ceil(lo / 2), v <= hi up to floor(hi / 2).
        auto range = [&](const DividerLimit& l, i64& lo, i64& hi) {
            const u64 least = l.only.empty() ? l.lo : std::max(l.lo, l.only.front());
            const u64 most = l.only.empty() ? l.hi : std::min(l.hi, l.only.back());
            lo = std::max<i64>(lo, least <= 1 ? 0 : static_cast<i64>((least + 1) / 2));
            hi = std::min<i64>(hi, most < 1 ? -1 : static_cast<i64>(most / 2));
        };
        range(limits_->NC1_LS, nc1Lo_, nc1Hi_);
        range(limits_->NC2_LS, nc2Lo_, nc2Hi_);
        if (nc1Lo_ > nc1Hi_ || nc2Lo_ > nc2Hi_) return false;
    }
    split_ = SplitRanges{nLo_, nHi_, r_.HsMin, r_.HsMax, r_.N2LsMax};
    splitChip_ = split_;
    if (limits_ != nullptr) {
        // The bounds the limits set on N2_HS and N2_LS narrow the split
        // (N31's are in nLo_, nHi_ already, N2_LS's top in N2LsMax): a
        // VCO whose settings all lie outside them has no plan, and the
        // walks pass it as one without a setting (step 5).
        const DividerLimit &hs = limits_->N2_HS, &ls = limits_->N2_LS;
        split_.hsMin = std::max(split_.hsMin, hs.Least());
        split_.hsMax = std::min(split_.hsMax, hs.Most());
        split_.n2LsMin = std::max(split_.n2LsMin, ls.Least());
        if (split_.hsMin > split_.hsMax || split_.n2LsMin > split_.n2LsMax) return false;  // no setting at all
    }
    run_ = RunRule{nLo_, nHi_, r_.HsMin, r_.HsMax};
    // Step 6 where the Farey walk would pass many fractions without an
    // input setting; with only a few N31 (a reference of a few kHz) the
    // sequence is short and nearly every fraction has one.
    scanN31_ = nHi_ < 2 * nLo_ && nHi_ - nLo_ < 1024 && nHi_ >= 16;
    // Limits on the input side leave few of the settings the Farey walk
    // would meet: its fractions with a setting mostly have none the
    // limits allow, so neither the run skip nor the bound passes them.
    // When the allowed settings are few, step 6 lists just those instead.
    // And few N31 need not mean few settings under limits: a bound from
    // below on N2_LS leaves only N31 next to the top, each with tens of
    // thousands of N2_LS. There the list is made only when it is no
    // longer than those of the chip's own ranges (about 200,000); the
    // Farey walk, and step 6' with it, take the rest.
    inputLimited_ = limits_ != nullptr &&
                    !(limits_->N31.Free() && limits_->N2_HS.Free() && limits_->N2_LS.Free());
    // With a few pairs (N31, N2_HS) alone (N31 fixed, say) and a long
    // list, step 6' costs each triple a few operations, less than the
    // list costs to sort.
    if (inputLimited_) {
        const bool fewN31 = scanN31_;
        const double allowed = AllowedSettingsUpTo(fewN31 ? 1 << 18 : 1 << 16);
        scanN31_ = allowed <= 1 << 16 || (fewN31 && allowed <= 1 << 18 && !SpanPairsAtMost(256));
    }
    // The window narrowed to the VCOs that have an input setting: the
    // lowest and the highest of them (FindEdgeVco). Every plan has its
    // VCO between the two, so every step below holds for the narrower
    // window as it does for the chip's, and no walk passes the
    // fractions without a plan that may lie next to the edges (with few
    // N31 near the largest, a run of tens of thousands of them).
    if (limits_ != nullptr) {
        // Under limits the input dividers' own bounds narrow it first:
        // every VCO with a setting they leave is FIN x N2_HS x N2_LS / N31,
        // at least FIN hsMin n2LsMin / nHi and at most FIN hsMax n2LsMax /
        // nLo. Under a bound from below on N2_LS this is far above the
        // chip's lower edge, and the walk of FindEdgeVco, which counts the
        // chip's settings, starts there rather than passing every fraction
        // up to it (and the walks of step 4 with it).
        const Rational least = FIN_ * Rational(u64{split_.hsMin} * split_.n2LsMin, static_cast<u64>(nHi_));
        const Rational most = FIN_ * Rational(u64{split_.hsMax} * split_.n2LsMax, static_cast<u64>(nLo_));
        if (least > r_.vcoMin) r_.vcoMin = least;
        if (most < r_.vcoMax) r_.vcoMax = most;
        if (r_.vcoMin > r_.vcoMax) return false;
    }
    Rational lowest, highest;
    if (FindEdgeVco(true, lowest) && FindEdgeVco(false, highest) && lowest <= highest) {
        r_.vcoMin = lowest;
        r_.vcoMax = highest;
    }
    vMinOverFin_ = r_.vcoMin / FIN_;
    vMaxOverFin_ = r_.vcoMax / FIN_;
    F1d_ = ToDouble(F1_);
    F2d_ = ToDouble(F2_);
    vMind_ = ToDouble(r_.vcoMin);
    vMaxd_ = ToDouble(r_.vcoMax);
    doublesUsable_ = Sane(F1d_) && Sane(F2d_) && Sane(vMind_) && Sane(vMaxd_);
    quickUsable_ = doublesUsable_ && Sane(ToDouble(FIN_)) && vMinOverFin_ > Rational(1, 1 << 30);
    // Step 6' where the limits on the input side leave too many settings
    // to list: whether its pairs are few is known once the terms are
    // (Run).
    spanWalk_ = quickUsable_ && ((inputLimited_ && !scanN31_) || r_.spanWalk);
    forceSpans_ = spanWalk_ && r_.spanWalk;
    F1l_ = LongOf(F1_);
    F2l_ = LongOf(F2_);
    FINl_ = LongOf(FIN_);
    vMinl_ = LongOf(r_.vcoMin);
    vMaxl_ = LongOf(r_.vcoMax);
    return true;
}

// The largest p, q, D and N2_HS the search can form (FixedTermsOf).
template <class A>
Extents NearSearch<A>::GetExtents() const {
    Extents x;
    u64 &pMax = x.pMax, &qMax = x.qMax, &dMax = x.dMax, &hMax = x.hMax;
    // Farey fractions and their neighbours stay below VCOmax / FIN + 2,
    // the VCOs of step 6 (N2_HS x N2_LS / N31) below VCOmax / FIN.
    const Rational top = (r_.vcoMax / FIN_ + 2) * Integer(static_cast<u64>(nHi_));
    pMax = ToU64(FloorDiv(Num(top), Den(top)));
    qMax = static_cast<u64>(nHi_);
    dMax = u64{r_.HsMax} * NcValue(ncTop_);
    hMax = r_.HsMax;
    return x;
}

template <class A>
void NearSearch<A>::UseTerms(const Terms<A>& t) {
    t_ = t;
    invFinL_ = 1 / FINl_;
    wMinL_ = vMinl_ / FINl_;  // within 2e-19 of VCOmin / FIN, relatively
    wMaxL_ = vMaxl_ / FINl_;
    wMinD_ = static_cast<double>(wMinL_);
    wMaxD_ = static_cast<double>(wMaxL_);
    // The Farey bracket in 64 bits: r <= VCOmax / FIN + 1 < 2^e, so
    // r 2^s x 2 nHi < 2^62 needs s <= 61 - e - bits(nHi); and the
    // precision 2^-s must stay within 4 / nHi^2, a few gaps between
    // fractions of the sequence (each at least 1 / nHi^2).
    if (quickUsable_ && !scanN31_) {
        int e = 0, nb = 0;
        std::frexp(vMaxl_ / FINl_ + 1, &e);
        std::frexp(static_cast<long double>(nHi_), &nb);  // nHi < 2^nb
        const int s = 61 - e - nb;
        if (s >= 2 * nb - 2 && s <= 62) {
            shift64_ = s;
            shiftScale64_ = std::ldexp(1.0L, s);
        }
    }
    const Rational ratio = F1_ / F2_;  // NC2_LS = NC1_LS x F1 / F2 makes T2 = T1
    ratioFits_ = Below2To(Num(ratio), 100) && Below2To(Den(ratio), 126);
    if (ratioFits_) {
        ratioN_ = U128Of(Num(ratio));
        ratioD_ = U128Of(Den(ratio));
    } else {
        // floor(NC1_LS x F1 / F2) for every NC1_LS up to the largest, n:
        // with F1 / F2 = w + f, 0 <= f < 1, and a/b <= f the Farey fraction
        // of order n at or below f, floor(NC1_LS f) = floor(NC1_LS a/b), as
        // no k / NC1_LS lies between a/b and f.
        const Integer whole = FloorDiv(Num(ratio), Den(ratio));
        ratioHuge_ = whole > 2 * Integer(u64{ncTop_}) + 2;
        if (!ratioHuge_) {
            ratioWhole_ = ToU64(whole);
            const Rational f = ratio - whole;
            i64 c = 0, d = 1;
            FareyBracket<Integer>(Num(f), Den(f), i64{NcValue(ncTop_)}, ratioA_, ratioB_, c, d);
        }
    }
}

// About how many input settings the limits allow in the window, counted
// in double (it only chooses the way of step 6) until the count passes
// `most`.
// For each N2_HS only the N31 whose window of N2_LS meets the N2_LS the
// limits leave are visited: lsLeast <= wMax N31 / h and wMin N31 / h <=
// lsMost (a narrow N2_LS leaves a few hundred of the 2^19).
template <class A>
double NearSearch<A>::AllowedSettingsUpTo(double most) const {
    const long double wMin = LongOf(r_.vcoMin / FIN_), wMax = LongOf(r_.vcoMax / FIN_);
    const DividerLimit& ls = limits_->N2_LS;
    const i64 lsLeast = std::max<i64>(2, ls.Least());
    const i64 lsMost = std::min<i64>(r_.N2LsMax, ls.Most());
    double total = 0;
    double perMin = 0, perMax = 0;  // wMin / h and wMax / h for the N2_HS of the moment, widened
    auto count = [&](i64 n31) {
        // The N2_LS from ceil(perMin N31) to floor(perMax N31), both > 0.
        const double x0 = perMin * static_cast<double>(n31), x1 = perMax * static_cast<double>(n31);
        const i64 t = static_cast<i64>(x0);
        const i64 lo = std::max(lsLeast, t + (static_cast<double>(t) < x0 ? 1 : 0));
        const i64 hi = std::min(lsMost, static_cast<i64>(x1));
        if (lo > hi) return true;
        if (ls.only.empty()) {
            total += static_cast<double>(hi - lo) / 2 + 1;
        } else {
            const auto first = std::lower_bound(ls.only.begin(), ls.only.end(), static_cast<std::uint32_t>(lo));
            const auto last = std::upper_bound(ls.only.begin(), ls.only.end(), static_cast<std::uint32_t>(hi));
            total += static_cast<double>(last - first);
        }
        return total <= most;
    };
    const DividerLimit& n = limits_->N31;
    for (std::uint32_t h = r_.HsMin; h <= r_.HsMax; ++h) {
        if (!limits_->N2_HS.Allows(h)) continue;
        perMin = static_cast<double>(wMin / h * (1 - 1e-15L));
        perMax = static_cast<double>(wMax / h * (1 + 1e-15L));
        if (!n.only.empty()) {
            for (std::uint32_t v : n.only)
                if (v >= nLo_ && v <= nHi_ && !count(v)) return total;
            continue;
        }
        // The N31 outside these have lo > hi in `count`.
        i64 first = 0, last = -1;
        N31Span(wMin, wMax, h, lsLeast, lsMost, first, last);
        for (i64 n31 = first; n31 <= last; ++n31)
            if (!count(n31)) return total;
    }
    return total;
}

template <class A>
std::vector<NearPlan> NearSearch<A>::Run() {
    if (maxError_) maxErrorFrac_ = t_.maxError;
    if (scanN31_) {
        BuildVcoList();
        // No VCO of the window has an input setting (that the limits
        // allow): there is no plan at all, near or far.
        if (vcos_.empty()) return {};
    }
    if (spanWalk_ && !SpanPairsAtMost(kFewPairs)) spanWalk_ = forceSpans_ = false;

    // N1_HS in the order of the least error each can have, so that the
    // bound falls early; then the two passes (see Pass).
    std::vector<std::pair<Rational, std::uint32_t>> n1s;
    leastMiss_.assign(2 * (r_.HsMax + 1), Rational(0));
    edgeDone_.assign(r_.HsMax + 1, false);
    for (std::uint32_t n1 = r_.HsMax; n1 >= r_.HsMin; --n1) {
        const Rational m1 = LeastMiss(n1 * F1_, nc1Lo_, nc1Hi_), m2 = LeastMiss(n1 * F2_, nc2Lo_, nc2Hi_);
        leastMiss_[2 * n1] = m1;
        leastMiss_[2 * n1 + 1] = m2;
        n1s.emplace_back(m1 > m2 ? m1 : m2, n1);
    }
    std::stable_sort(n1s.begin(), n1s.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [least, n1] : n1s) {
        if (const Rational* E = BoundQ(); E && least > *E) break;
        if (N1Allowed(n1)) Seed(n1);
    }
    for (Pass pass : {Pass::NearestNc2, Pass::Every}) {
        for (const auto& [least, n1] : n1s) {
            if (const Rational* E = BoundQ(); E && least > *E) break;
            if (N1Allowed(n1)) SearchN1(n1, pass);
        }
    }

    std::vector<Candidate<A>> best = kept_.Take();
    std::vector<NearPlan> out;
    out.reserve(best.size());
    for (const Candidate<A>& c : best) {
        NearPlan p;
        p.plan = c.plan;
        // The list comes in runs of plans that differ in their input
        // dividers alone: the same VCO and output dividers give the same
        // F1', F2' and error, made once for the run.
        if (!out.empty() && SameOutputs(out.back().plan, c.plan)) {
            p.F1_actual = out.back().F1_actual;
            p.F2_actual = out.back().F2_actual;
            p.error = out.back().error;
        } else {
            p.F1_actual = F1Of(c.plan, FIN_);
            p.F2_actual = F2Of(c.plan, FIN_);
            p.error = RationalOf(c.error);
        }
        out.push_back(std::move(p));
    }
    return out;
}

template class NearSearch<FixedArithmetic>;
template class NearSearch<ExactArithmetic>;

}  // namespace near

namespace {

using near::Canonical;
using near::u64;

// The search in 128-bit integers where the inputs allow, otherwise in exact
// integers: the same walk.
std::vector<NearPlan> Search(const Rational& F1, const Rational& F2, const Rational& FIN, std::size_t count,
                             const std::optional<Rational>& maxError, const SearchRanges& ranges,
                             bool includeExact, const PlanLimits* limits = nullptr) {
    const std::optional<Rational> maxQ = maxError ? std::optional<Rational>(Canonical(*maxError)) : std::nullopt;
    if (!ranges.rationalArithmetic) {
        near::NearSearch<near::FixedArithmetic> fixed(F1, F2, FIN, count, maxError, ranges, includeExact, limits);
        if (!fixed.Prepare()) return {};
        if (const auto terms = near::FixedTermsOf(Canonical(F1), Canonical(F2), Canonical(FIN), fixed.Ranges(), maxQ,
                                                  fixed.GetExtents())) {
            fixed.UseTerms(*terms);
            return fixed.Run();
        }
    }
    near::NearSearch<near::ExactArithmetic> exact(F1, F2, FIN, count, maxError, ranges, includeExact, limits);
    if (!exact.Prepare()) return {};
    exact.UseTerms(near::ExactTermsOf(Canonical(F1), Canonical(F2), Canonical(FIN), exact.Ranges(), maxQ));
    return exact.Run();
}

}  // namespace

std::vector<NearPlan> FindNearestPlansWithin(const Rational& F1, const Rational& F2,
                                             const Rational& FIN, std::size_t count,
                                             const std::optional<Rational>& maxError,
                                             const SearchRanges& ranges) {
    return Search(F1, F2, FIN, count, maxError, ranges, true);
}

std::vector<NearPlan> FindNearestPlans(const Rational& F1In, const Rational& F2In, const Rational& FINIn,
                                       std::size_t count, const std::optional<Rational>& maxError,
                                       const ExactSearchResult& exact) {
    const Rational F1 = Canonical(F1In), F2 = Canonical(F2In), FIN = Canonical(FINIn);
    if (count == 0 || Sign(F1) <= 0 || Sign(F2) <= 0 || Sign(FIN) <= 0) return {};
    if (maxError && Sign(Canonical(*maxError)) < 0) return {};
    if (exact.best.size() < count && exact.best.size() < exact.exactPlans) {
        return FindNearestPlans(F1, F2, FIN, count, maxError);  // too few listed
    }
    // The exact plans (error 0) come first, in the exact search's order,
    // which is this ranking for them; the nearest-plan search then fills
    // the rest of the list with plans of error above 0 only.
    const std::size_t listed = std::min(count, exact.best.size());
    std::vector<NearPlan> out;
    out.reserve(listed);
    for (std::size_t i = 0; i < listed; ++i) {
        const Plan& p = exact.best[i];
        out.push_back(NearPlan{p, F1Of(p, FIN), F2Of(p, FIN), Rational(0)});
    }
    if (exact.exactPlans >= count) return out;
    std::vector<NearPlan> rest = Search(F1, F2, FIN, count - out.size(), maxError, SearchRanges{}, false);
    if (out.empty()) return rest;
    out.reserve(out.size() + rest.size());
    for (NearPlan& p : rest) out.push_back(std::move(p));
    return out;
}

std::vector<NearPlan> FindNearestPlans(const Rational& F1, const Rational& F2, const Rational& FIN,
                                       std::size_t count, const std::optional<Rational>& maxError) {
    if (count == 0 || Sign(F1) <= 0 || Sign(F2) <= 0 || Sign(FIN) <= 0) return {};
    const Rational f1 = Canonical(F1), f2 = Canonical(F2), fin = Canonical(FIN);
    return FindNearestPlans(f1, f2, fin, count, maxError, FindExactPlans(f1, f2, fin, count, 0));
}

std::vector<NearPlan> FindNearestPlansWithin(const Rational& F1, const Rational& F2, const Rational& FIN,
                                             std::size_t count, const std::optional<Rational>& maxError,
                                             const SearchRanges& ranges, const PlanLimits& limits) {
    return Search(F1, F2, FIN, count, maxError, ranges, true, &limits);
}

std::vector<NearPlan> FindNearestPlans(const Rational& F1In, const Rational& F2In, const Rational& FINIn,
                                       std::size_t count, const std::optional<Rational>& maxError,
                                       const ExactSearchResult& exact, const PlanLimits& limits) {
    if (limits.Free()) return FindNearestPlans(F1In, F2In, FINIn, count, maxError, exact);
    const Rational F1 = Canonical(F1In), F2 = Canonical(F2In), FIN = Canonical(FINIn);
    if (count == 0 || Sign(F1) <= 0 || Sign(F2) <= 0 || Sign(FIN) <= 0) return {};
    if (maxError && Sign(Canonical(*maxError)) < 0) return {};
    // The exact plans listed are used when they are the first of those the
    // limits allow: all of them allowed, and either `count` of them or every
    // exact plan there is (whether the exact search took the limits or
    // not). Otherwise the nearest-plan search lists the exact plans too.
    const bool allAllowed = std::all_of(exact.best.begin(), exact.best.end(),
                                        [&](const Plan& p) { return limits.Allows(p, FIN); });
    if (!allAllowed || (exact.best.size() < count && exact.best.size() < exact.exactPlans)) {
        return Search(F1, F2, FIN, count, maxError, SearchRanges{}, true, &limits);
    }
    const std::size_t listed = std::min(count, exact.best.size());
    std::vector<NearPlan> out;
    out.reserve(listed);
    for (std::size_t i = 0; i < listed; ++i) {
        const Plan& p = exact.best[i];
        out.push_back(NearPlan{p, F1Of(p, FIN), F2Of(p, FIN), Rational(0)});
    }
    if (out.size() >= count) return out;
    std::vector<NearPlan> rest = Search(F1, F2, FIN, count - out.size(), maxError, SearchRanges{}, false, &limits);
    for (NearPlan& p : rest) out.push_back(std::move(p));
    return out;
}

std::vector<NearPlan> FindNearestPlans(const Rational& F1, const Rational& F2, const Rational& FIN,
                                       std::size_t count, const std::optional<Rational>& maxError,
                                       const PlanLimits& limits) {
    if (limits.Free()) return FindNearestPlans(F1, F2, FIN, count, maxError);
    if (count == 0 || Sign(F1) <= 0 || Sign(F2) <= 0 || Sign(FIN) <= 0) return {};
    if (maxError && Sign(Canonical(*maxError)) < 0) return {};
    return Search(Canonical(F1), Canonical(F2), Canonical(FIN), count, maxError, SearchRanges{}, true, &limits);
}

}  // namespace search
