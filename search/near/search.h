// The nearest-plan search over one arithmetic (fractions.h): the state it
// shares between its steps, and the small tests every step asks. The steps
// themselves are each in a file of their own, as the argument at the entry
// point (near_search.cpp) lists them:
//   output_walk.cpp  steps 1 to 3, the seeds and the plateau cuts
//   vco_walk.cpp     steps 4 and 5: the Farey walk and the split of a VCO
//   vco_list.cpp     step 6: the VCO list for references with few N31
//   span_walk.cpp    step 6': the walk over few (N31, N2_HS) pairs under limits
//   edge_search.cpp  step 7: an output out of reach of the window
#pragma once

#include "search/rational.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <vector>

#include "search/chip.h"
#include "search/input_split.h"
#include "search/near/farey.h"
#include "search/near/fractions.h"
#include "search/near/kept_list.h"
#include "search/near/terms.h"
#include "search/near_search.h"
#include "search/plan_limits.h"
#include "search/plan_rank.h"

namespace search::near {

// One plan and what ranks it: its error, |VCO - the middle| / FIN, and
// the VCO FIN x p/q.
template <class A>
struct Candidate {
    Frac<typename A::U> error;
    Frac<typename A::U> dist;
    i64 p = 0, q = 1;
    Plan plan;
};
// True when a ranks before b (plan_rank.h).
template <class A>
bool Before(const Candidate<A>& a, const Candidate<A>& b) {
    return RanksBefore(a.plan, b.plan, [&] { return Compare(a.error, b.error); },
                       [&] { return Compare(a.dist, b.dist); },
                       [&] { return CompareProducts(u128(a.p), u128(b.q), u128(b.p), u128(a.q)); });
}

// The reduced form GMP's arithmetic needs: the caller's rational may have
// been built from two integers without it.
inline Rational Canonical(const Rational& q) {
    Rational c(q);
    Canonicalize(c);
    return c;
}

template <class A>
class NearSearch {
public:
    using U = typename A::U;
    using S = typename A::S;
    using Err = Frac<U>;

    NearSearch(const Rational& F1, const Rational& F2, const Rational& FIN, std::size_t count,
               const std::optional<Rational>& maxError, const SearchRanges& ranges, bool includeExact,
               const PlanLimits* limits = nullptr);

    // False when the ranges are not such that the search can run at all
    // (the list is then empty).
    bool Prepare();
    // The ranges of the search, with the window Prepare narrowed.
    const SearchRanges& Ranges() const { return r_; }
    // The largest p, q, D and N2_HS the search can form (terms.h).
    Extents GetExtents() const;
    void UseTerms(const Terms<A>& t);
    std::vector<NearPlan> Run();

private:
    // The first pass takes for each (N1_HS, NC1_LS) only the two NC2_LS
    // nearest the ideal one: enough for the least error (see step 3), and it
    // brings the bound down before the second pass takes every other NC2_LS.
    enum class Pass { NearestNc2, Every };

    // A point of the Farey walk and its error.
    struct Cursor {
        FareyStep s;
        bool alive;
        Err g;
    };
    // Step 6: every VCO FIN x N2_HS x N2_LS / N31 of the window, sorted.
    struct ListedVco {
        double key;       // p / q, rounded
        u64 p;            // N2_HS x N2_LS
        std::uint32_t q;  // N31
        std::uint32_t h;  // N2_HS
    };

    // Step 6': a pair (N31, N2_HS) with its N2_LS from lo to hi (even, in
    // the window and the bounds of the limits), and a VCO of one, h x ls / N31
    // (over FIN).
    struct SpanPair {
        std::uint32_t n31, h, lo, hi;
        double step;  // h / N31, within 2^-53 of it
    };
    struct SpanVco {
        u64 m;  // N2_HS x N2_LS
        std::uint32_t n31, ls, pair;
    };

    static constexpr double kMargin = 1e-9;
    static bool Sane(double x) { return std::isnormal(x) && x > 1e-100 && x < 1e100; }
    static std::uint32_t NcValue(std::uint32_t index) { return OutputLsAt(index); }
    // The index of the largest divider value <= x, or -1 when x < 1; at
    // most `top`.
    static i64 NcIndexAtOrBelow(const Rational& x, std::uint32_t top);

    // ---- the bound --------------------------------------------------------------
    const Candidate<A>* WorstKept() const { return kept_.Worst(); }
    bool Keep(const Candidate<A>& c) { return kept_.Keep(c); }
    // The error bound of the moment, or nullptr for none.
    const Err* Bound() const {
        if (const Candidate<A>* w = WorstKept()) return &w->error;
        return maxError_ ? &maxErrorFrac_ : nullptr;
    }
    // The same as a rational, for the tests of steps 1 to 3.
    const Rational* BoundQ() {
        const Candidate<A>* w = WorstKept();
        if (w == nullptr) return maxError_ ? &*maxError_ : nullptr;
        if (rationalVersion_ != kept_.Version()) {
            boundQ_ = RationalOf(w->error);
            rationalVersion_ = kept_.Version();
        }
        return &boundQ_;
    }
    // The bound as a double, e, and 1 - E as a double, c, for the double
    // tests of steps 2 and 3. c is formed from the exact fraction, not as
    // 1 - e, so that it keeps its digits however near E lies to 1 (1 - e
    // would lose them there: an E of 1 - 1e-5 keeps only 11 digits); it
    // is 0 from E = 1 up, where the tests drop their upper limit, as
    // nothing is too far above, and also below 1e-100 (the limit is then
    // only dropped, never made tighter).
    bool BoundDouble(double& e, double& c) {
        if (!BoundLong()) return false;
        if (complementVersion_ != doubleVersion_) UpdateComplement();
        e = boundD_;
        c = complementD_;
        return true;
    }
    [[gnu::noinline]] void UpdateComplement() {
        const Err* E = Bound();
        complementD_ = 0;
        if (E->n < E->d) {
            const double x = static_cast<double>(LongOf(U(E->d - E->n), E->d));  // within 2^-52
            if (Sane(x)) complementD_ = x;
        }
        complementVersion_ = doubleVersion_;
    }
    // The bound in long double (boundL_), for the tests with a margin.
    bool BoundLong() {
        if (!doublesUsable_) return false;
        const Err* E = Bound();
        if (E == nullptr) return false;
        const std::uint64_t version = WorstKept() ? kept_.Version() : ~std::uint64_t{0} - 1;
        if (version != doubleVersion_) {
            boundL_ = LongOf(*E);
            boundD_ = static_cast<double>(boundL_);
            doubleVersion_ = version;
        }
        return true;
    }
    // True when the list is full and its worst error is exactly `e`.
    bool BoundIs(const Rational& e) { return WorstKept() != nullptr && *BoundQ() == e; }

    // ---- steps 1 to 3 (output_walk.cpp) -------------------------------------------
    Rational WindowMiss(const Rational& T) const;
    Rational RangeMiss(const Rational& lo, const Rational& hi) const;
    Rational LeastMiss(const Rational& unit, i64 lo, i64 hi) const;
    i64 FirstIndexReaching(const Rational& lo, const Rational& unit) const;
    void Seed(std::uint32_t n1);
    void SearchN1(std::uint32_t n1, Pass pass);
    void Nc1Plateau(std::uint32_t n1, const Rational& edge, const Rational& miss2);
    bool Nc1WithinBound(std::uint32_t n1, std::uint32_t nc1);
    int Nc1BeyondReach(std::uint32_t n1, std::uint32_t nc1);
    bool Nc2WithinBound(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2);
    void SearchNc2(std::uint32_t n1, std::uint32_t nc1, Pass pass);
    void Nc2Plateau(std::uint32_t n1, std::uint32_t nc1, const Rational& miss1);

    // ---- steps 4 and 5 (vco_walk.cpp) ---------------------------------------------
    // V/T - 1 for the VCO FIN x p/q and T = D x F, F / FIN = u/v: see the
    // notes on arithmetic at the entry point. p >= 0.
    static SignedFrac<U, S> Deviation(i64 p, i64 q, u64 D, const U& u, const U& v) {
        if constexpr (A::kFixed) {
            U den = WideU(u, D) * u * WideU(u, static_cast<u64>(q));
            S n = S(WideU(u, static_cast<u64>(p)) * v) - S(den);
            return SignedFrac<U, S>{std::move(n), std::move(den)};
        } else {
            U den = Times(u, D * static_cast<u64>(q));  // below 2^64: D < 2^24, q < 2^20
            S n = Times(v, static_cast<u64>(p));
            n -= den;
            return SignedFrac<U, S>{std::move(n), std::move(den)};
        }
    }
    // The error of the triple of the moment (d1_, d2_) at FIN x p/q.
    // In exact integers, when the long double deviations (within 1e-18
    // of the truth, for the triple's last BeyondInLongDouble) tell the
    // larger by a wide margin, only that one is formed; otherwise both,
    // once for each pair of fractions (MemoAt).
    Err ErrorAt(i64 p, i64 q) const {
        if constexpr (!A::kFixed) {
            if (quickUsable_) {
                const long double x = static_cast<long double>(p) / q;
                const long double lo = std::fabs(x * finOverTloL_ - 1), hi = std::fabs(x * finOverThiL_ - 1);
                const long double margin = 1e-15L + 1e-12L * (lo > hi ? lo : hi);
                if (lo > hi + margin || hi > lo + margin) {
                    const bool useT1 = (lo > hi) == loIsT1_;
                    return Abs(useT1 ? Deviation(p, q, d1_, t_.u1, t_.v1) : Deviation(p, q, d2_, t_.u2, t_.v2));
                }
            }
            MemoSlot& m = MemoAt(p, q);
            if (!m.hasError) {
                Err e1 = Abs(ReducedDeviation(m.pair.a1, m.pair.b1, t_.u1, t_.v1));
                Err e2 = Abs(ReducedDeviation(m.pair.a2, m.pair.b2, t_.u2, t_.v2));
                m.error = Compare(e1, e2) >= 0 ? std::move(e1) : std::move(e2);
                m.hasError = true;
            }
            return m.error;
        } else {
            Err e1 = Abs(Deviation(p, q, d1_, t_.u1, t_.v1));
            Err e2 = Abs(Deviation(p, q, d2_, t_.u2, t_.v2));
            return Compare(e1, e2) >= 0 ? e1 : e2;
        }
    }
    int SideOfVStar(i64 p, i64 q) const {  // -1 below V*, 0 at it, 1 above
        if constexpr (!A::kFixed) {
            // The sum of the two deviations in long double, as in ErrorAt.
            if (quickUsable_) {
                const long double x = static_cast<long double>(p) / q;
                const long double lo = x * finOverTloL_ - 1, hi = x * finOverThiL_ - 1;
                const long double sum = lo + hi;
                if (std::fabs(sum) > 1e-15L + 1e-12L * (std::fabs(lo) + std::fabs(hi))) return sum > 0 ? 1 : -1;
            }
            MemoSlot& m = MemoAt(p, q);
            if (m.side == kNoSide) {
                m.side = SignOfSum(ReducedDeviation(m.pair.a1, m.pair.b1, t_.u1, t_.v1),
                                   ReducedDeviation(m.pair.a2, m.pair.b2, t_.u2, t_.v2));
            }
            return m.side;
        } else {
            return SignOfSum(Deviation(p, q, d1_, t_.u1, t_.v1), Deviation(p, q, d2_, t_.u2, t_.v2));
        }
    }
    // In exact integers, the error at FIN x p/q and its side of V* depend
    // only on V/T1 = p/(q D1) x FIN/F1 and V/T2 = p/(q D2) x FIN/F2: on the
    // two fractions p/(q D1) and p/(q D2) in lowest terms. Outputs a
    // rounding apart make hundreds of thousands of triples meet the same
    // pair (the VCO that puts both T exactly on the short part of F1 and
    // F2), and their plans tie; the pair's error is then formed once and
    // kept in a small table (a slot per pair, the last pair of a slot
    // kept), and since the deviations are formed from the reduced
    // fractions, equal errors have equal terms and compare without a
    // product (Compare).
    static constexpr int kNoSide = 2;
    // The pair of the VCO FIN x p/q for D1 = N1_HS x NC1_LS and D2 =
    // N1_HS x NC2_LS: p/(q D1) and p/(q D2) in lowest terms, a1/b1 and
    // a2/b2 (q D below 2^43).
    struct Pair {
        u64 a1 = 0, b1 = 1, a2 = 0, b2 = 1;
        bool operator==(const Pair&) const = default;
    };
    static Pair PairOf(u64 p, u64 q, u64 d1, u64 d2) {
        const u64 qd1 = q * d1, qd2 = q * d2;
        const u64 g1 = std::gcd(p, qd1), g2 = d2 == d1 ? g1 : std::gcd(p, qd2);
        return Pair{p / g1, qd1 / g1, p / g2, qd2 / g2};
    }
    struct MemoSlot {
        Pair pair;
        bool hasError = false;
        int side = kNoSide;
        Err error;
    };
    MemoSlot& MemoAt(i64 p, i64 q) const {
        const Pair pair = PairOf(static_cast<u64>(p), static_cast<u64>(q), d1_, d2_);
        u64 h = (pair.a1 * 0x9E3779B97F4A7C15ull) ^ (pair.b1 * 0xC2B2AE3D27D4EB4Full);
        h ^= (pair.a2 * 0x165667B19E3779F9ull) ^ (pair.b2 * 0x27D4EB2F165667C5ull);
        h ^= h >> 31;
        if (memo_.empty()) memo_.resize(512);
        MemoSlot& m = memo_[static_cast<std::size_t>(h) & (memo_.size() - 1)];
        if (!(m.pair == pair)) {
            m.pair = pair;
            m.hasError = false;
            m.side = kNoSide;
        }
        return m;
    }
    // a/b x FIN/F - 1, F / FIN = u/v: the deviation of a reduced pair, in
    // exact integers (a template, so that only they instantiate it).
    template <class V>
    static SignedFrac<V, V> ReducedDeviation(u64 a, u64 b, const V& u, const V& v) {
        V den = Times(u, b);
        V n = Times(v, a);
        n -= den;
        return SignedFrac<V, V>{std::move(n), std::move(den)};
    }
    int SideOfMin(i64 p, i64 q) const {
        return CompareProducts(WideU(t_.wd0, static_cast<u64>(p)), t_.wd0, WideU(t_.wd0, static_cast<u64>(q)), t_.wn0);
    }
    int SideOfMax(i64 p, i64 q) const {
        return CompareProducts(WideU(t_.wd1, static_cast<u64>(p)), t_.wd1, WideU(t_.wd1, static_cast<u64>(q)), t_.wn1);
    }
    bool InWindow(i64 p, i64 q) const {
        if (p <= 0) return false;
        if (quickUsable_) {  // clearly inside: p/q in long double is within 1e-19 of it
            const long double x = static_cast<long double>(p) / q;
            if (x > wMinL_ * (1 + 1e-15L) && x < wMaxL_ * (1 - 1e-15L)) return true;
        }
        return SideOfMin(p, q) >= 0 && SideOfMax(p, q) <= 0;
    }
    // p/q against the start of the walk, V* clamped into the window:
    // x <= max(min, min(V*, max)) and x >= max(min, min(V*, max)). Inside
    // the window by a margin no rounding reaches, the side of V* decides.
    bool AtOrBelowStart(i64 p, i64 q) const {
        if (p <= 0) return true;
        if (ClearlyInWindow(p, q)) return SideOfVStar(p, q) <= 0;
        return SideOfMin(p, q) <= 0 || (SideOfVStar(p, q) <= 0 && SideOfMax(p, q) <= 0);
    }
    bool AtOrAboveStart(i64 p, i64 q) const {
        if (p <= 0) return false;
        if (ClearlyInWindow(p, q)) return SideOfVStar(p, q) >= 0;
        return SideOfMin(p, q) >= 0 && (SideOfVStar(p, q) >= 0 || SideOfMax(p, q) >= 0);
    }
    // p/q in long double is within 1e-19 of it, relatively. Only where the
    // exact tests are long: in 128 bits they cost less than the division.
    bool ClearlyInWindow(i64 p, i64 q) const {
        if (A::kFixed || !quickUsable_) return false;
        const long double x = static_cast<long double>(p) / q;
        return x > wMinL_ * (1 + 1e-15L) && x < wMaxL_ * (1 - 1e-15L);
    }
    Err DistAt(i64 p, i64 q) const {
        const U a = WideU(t_.md, static_cast<u64>(p)) * t_.md, b = WideU(t_.md, static_cast<u64>(q)) * t_.mn;
        return Err{a > b ? U(a - b) : U(b - a), U(WideU(t_.md, static_cast<u64>(q)) * t_.md)};
    }
    bool SettleBracket(i64& a, i64& b, i64& c, i64& d, bool lowKnown, bool highKnown) const;
    void ExactBracket(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2, i64& a, i64& b, i64& c, i64& d) const;
    bool BeyondInLongDouble(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2, long double& r);
    long double ErrorInLongDouble(long double x) const {
        const long double above = x * finOverTloL_ - 1, below = 1 - x * finOverThiL_;
        return above > below ? above : below;
    }
    // FIN x x past the bound in double, by the margins of Load (x within
    // 2^-53 of the VCO / FIN), once the last BeyondInLongDouble set a
    // limit; the limit follows the list as it changes.
    bool PastLimitInDouble(double x) {
        if (limitVersion_ != kept_.Version() && WorstKept() != nullptr && BoundLong()) {
            SetLimits();
            limitVersion_ = kept_.Version();
        }
        const double above = x * finOverTloD_ - 1, below = 1 - x * finOverThiD_;
        return (above > below ? above : below) > limitD_;
    }
    // The limits of the long double and double tests, from boundL_: the
    // bound widened by a margin no rounding reaches.
    void SetLimits() {
        limitL_ = boundL_ * (1 + 1e-12L) + 1e-16L;
        limitD_ = static_cast<double>(boundL_) * (1 + 1e-9) + 1e-12;
    }
    bool NeighboursBeyond(long double low, long double high) const {
        if (!haveLimit_) return false;
        return (low <= 0 || ErrorInLongDouble(low) > limitL_) && ErrorInLongDouble(high) > limitL_;
    }
    static bool ClearlyAround(long double r, long double low, long double high) {
        return low < r * (1 - 1e-15L) && high > r * (1 + 1e-15L);
    }
    bool TiesRankBelow(std::uint32_t n1);
    bool SearchVco(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2);
    void Load(Cursor& c);
    bool Emit(i64 p, i64 q, const Err& g, std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2);
    bool HasSetting(i64 p, i64 q) const { return HasInputSetting(p, q, split_); }
    // The same over the N2_HS and N2_LS of the chip's ranges alone, for the
    // walk to the edges of the window (FindEdgeVco): where the limits leave
    // few settings, that walk would mostly give up before it met one.
    bool HasChipSetting(i64 p, i64 q) const { return HasInputSetting(p, q, splitChip_); }
    // The user's limits on single dividers (the bands narrow the ranges in
    // Prepare): every plan kept meets them.
    bool InputAllowed(std::uint32_t n31, std::uint32_t h, std::uint32_t l) const {
        return limits_ == nullptr ||
               (limits_->N31.Allows(n31) && limits_->N2_HS.Allows(h) && limits_->N2_LS.Allows(l));
    }
    bool InputAllowedN31H(i64 n31, std::uint32_t h) const {
        return limits_ == nullptr ||
               (limits_->N31.Allows(static_cast<std::uint32_t>(n31)) && limits_->N2_HS.Allows(h));
    }
    bool N1Allowed(std::uint32_t n1) const { return limits_ == nullptr || limits_->N1_HS.Allows(n1); }
    bool Nc1Allowed(std::uint32_t nc1) const { return limits_ == nullptr || limits_->NC1_LS.Allows(nc1); }
    bool Nc2Allowed(std::uint32_t nc2) const { return limits_ == nullptr || limits_->NC2_LS.Allows(nc2); }

    // ---- step 6 (vco_list.cpp) ----------------------------------------------------
    static bool SameVco(const ListedVco& a, const ListedVco& b) { return u128(a.p) * b.q == u128(b.p) * a.q; }
    void BuildVcoList();
    i64 PlaceInList(double x) const;
    void WalkVcoList(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2, long double r);
    void EmitListed(const ListedVco* first, const ListedVco* last, const Err& g, std::uint32_t n1,
                    std::uint32_t nc1, std::uint32_t nc2);
    void LsWithin(i64 n31, std::uint32_t h, u128& lo, u128& hi) const;

    // ---- step 6' (span_walk.cpp) --------------------------------------------------
    bool SpanPairsAtMost(i64 most);
    void BuildSpanPairs();
    bool SpansCheaper() const;
    std::uint32_t NextLs(i64 l, std::uint32_t lo, std::uint32_t hi, bool up) const;
    void WalkSpans(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2, long double r);

    // ---- step 7 (edge_search.cpp) -------------------------------------------------
    bool EdgeSearch(std::uint32_t n1, bool outerIsF2);
    template <class Offer>
    bool EdgeVcos(u64 dNear, const U& uOut, const U& vOut, bool below, Offer& offer, std::optional<Err>& tooMany);
    void OfferInner(std::uint32_t n1, std::uint32_t outer, i64 p, i64 q, const Err& e2, bool outerIsF2, i64 m);
    Err InnerError(std::uint32_t n1, i64 p, i64 q, i64 index, bool outerIsF2) const;
    bool EdgeWalkGivesUp(std::uint32_t n1, i64 near, bool outerIsF2, bool below);
    i64 InnerLeast(std::uint32_t n1, i64 p, i64 q, bool outerIsF2) const;
    bool ScanEdgeVco(bool below, Rational& vco) const;
    bool FindEdgeVco(bool below, Rational& vco) const;

    // ---- state ------------------------------------------------------------------
    const Rational F1_;
    const Rational F2_;
    const Rational FIN_;
    SearchRanges r_;  // the VCO window narrowed by Prepare
    const std::size_t count_;
    const std::optional<Rational> maxError_;
    const bool includeExact_;
    const PlanLimits* const limits_;  // nullptr when there are none

    i64 nLo_ = 0, nHi_ = 0;    // N31 with f3 in range
    std::uint32_t ncTop_ = 0;  // the largest NC index
    i64 nc1Lo_ = 0, nc1Hi_ = 0, nc2Lo_ = 0, nc2Hi_ = 0;  // the NC indices the limits allow (0 to ncTop_ without)
    SplitRanges split_;        // the same ranges, for the split of a VCO
    i64 nLimitedLo_ = 1, nLimitedHi_ = 0;  // the N31 range before N31Spans narrow it (FindEdgeVco)
    SplitRanges splitChip_;    // the same before the limits on N2_HS and N2_LS narrow it
    RunRule run_;              // and for the run skip
    Rational vMinOverFin_, vMaxOverFin_;
    bool doublesUsable_ = false;
    double F1d_ = 0, F2d_ = 0, vMind_ = 0, vMaxd_ = 0;
    std::uint64_t doubleVersion_ = ~std::uint64_t{0};
    double boundD_ = 0;
    long double boundL_ = 0;  // the same bound in long double
    double complementD_ = 0;    // 1 - the bound, or 0 (BoundDouble), of complementVersion_
    std::uint64_t complementVersion_ = ~std::uint64_t{0};
    bool quickUsable_ = false;
    bool scanN31_ = false;  // step 6
    bool inputLimited_ = false;  // limits on N31, N2_HS or N2_LS
    double AllowedSettingsUpTo(double most) const;
    // The N31 from nLo_ to nHi_ that can give N2_HS = h an N2_LS from
    // lsLeast to lsMost with FIN x h x N2_LS / N31 from wMin to wMax
    // (times FIN): lsLeast <= wMax N31 / h and wMin N31 / h <= lsMost,
    // with one to spare on each side for the rounding of the quotients
    // (wMin, wMax within 1e-18 of the truth, relatively). Every other
    // N31 has no such N2_LS. first > last when none is left.
    void N31Span(long double wMin, long double wMax, std::uint32_t h, i64 lsLeast, i64 lsMost, i64& first,
                 i64& last) const {
        const long double from = std::floor(lsLeast * static_cast<long double>(h) / (wMax * (1 + 1e-15L))) - 1;
        const long double to = std::ceil(lsMost * static_cast<long double>(h) / (wMin * (1 - 1e-15L))) + 1;
        first = !(from > static_cast<long double>(nLo_)) ? nLo_
                : from > static_cast<long double>(nHi_)  ? nHi_ + 1
                                                         : static_cast<i64>(from);
        last = !(to < static_cast<long double>(nHi_)) ? nHi_
               : to < static_cast<long double>(nLo_)  ? nLo_ - 1
                                                      : static_cast<i64>(to);
    }
    // The same for every N2_HS the limits allow (an empty span for the
    // others), over the window of the moment and the N2_LS the range and
    // the limits leave (from the least they allow to N2LsMax), and from
    // the least first to the largest last.
    struct N31Spans {
        std::vector<std::pair<i64, i64>> of;  // by N2_HS
        i64 first = 1, last = 0;
        bool Within(i64 n31, std::uint32_t h) const { return n31 >= of[h].first && n31 <= of[h].second; }
    };
    N31Spans SpansOfN31() const {
        N31Spans s;
        s.of.assign(r_.HsMax + 1, {1, 0});
        s.first = nHi_ + 1;
        s.last = nLo_ - 1;
        const i64 lsLeast = std::max<i64>(2, limits_ != nullptr ? i64{limits_->N2_LS.Least()} : 2);
        const long double wMin = LongOf(r_.vcoMin / FIN_), wMax = LongOf(r_.vcoMax / FIN_);
        for (std::uint32_t h = r_.HsMin; h <= r_.HsMax; ++h) {
            if (limits_ != nullptr && !limits_->N2_HS.Allows(h)) continue;  // none at all
            N31Span(wMin, wMax, h, lsLeast, r_.N2LsMax, s.of[h].first, s.of[h].second);
            if (s.of[h].first > s.of[h].second) continue;
            s.first = std::min(s.first, s.of[h].first);
            s.last = std::max(s.last, s.of[h].second);
        }
        return s;
    }
    long double F1l_ = 0, F2l_ = 0, FINl_ = 0, vMinl_ = 0, vMaxl_ = 0;
    KeptList<Candidate<A>> kept_;

    Terms<A> t_;
    Err maxErrorFrac_;
    u64 d1_ = 0, d2_ = 0;  // N1_HS x NC1_LS, N1_HS x NC2_LS of the triple of the moment
    bool ratioFits_ = false;
    u128 ratioN_ = 0, ratioD_ = 1;  // F1 / F2, when NC_LS x its numerator fits
    bool ratioHuge_ = false;        // otherwise: F1 / F2 above 2 NC_LS max + 2, or
    u64 ratioWhole_ = 0;            // its whole part and
    i64 ratioA_ = 0, ratioB_ = 1;   // the Farey fraction at or below the rest (UseTerms)
    Rational boundQ_;               // the bound as a rational, of rationalVersion_
    std::uint64_t rationalVersion_ = ~std::uint64_t{0};
    std::vector<ListedVco> vcos_;  // step 6
    std::vector<double> keys_;     // their values, to find a place
    std::vector<std::uint32_t> bucketFirst_;
    double bucketLow_ = 0, bucketWidth_ = 0;
    long double finOverTloL_ = 0, finOverThiL_ = 0, limitL_ = 0;  // of the last BeyondInLongDouble
    std::uint64_t limitVersion_ = 0;                              // the list's version of limitL_
    bool loIsT1_ = true;                                          // finOverTloL_ is FIN / T1
    double finOverTloD_ = 0, finOverThiD_ = 0, limitD_ = 0;       // the same in double, for Load
    double wMinD_ = 0, wMaxD_ = 0;                                // wMinL_, wMaxL_ in double
    long double invFinL_ = 0;                                     // 1 / FIN
    bool haveLimit_ = false;
    mutable std::vector<MemoSlot> memo_;  // exact integers only: see MemoAt
    std::uint64_t tieVersion_ = ~std::uint64_t{0};  // the list's version of the tie cut's state
    bool tieSmall_ = false;                          // the bound is small enough for it
    Pair tiePair_;                                       // the worst kept plan's pair
    u64 tieTries_ = 0, tieCuts_ = 0;                     // triples that met it, and those cut
    bool tieGivenUp_ = false;                            // too few cut: not tried any more
    std::vector<bool> edgeDone_;         // by N1_HS: covered by EdgeSearch
    std::vector<std::optional<Err>> edgeTooMany_;  // by 4 N1_HS + 2 (outer F2) + side: EdgeVcos gave up there
    long double wMinL_ = 0, wMaxL_ = 0;  // the window / FIN in long double
    Rational miss1_;                     // SearchNc2's, kept to spare an allocation per NC1_LS
    int shift64_ = 0;                    // see UseTerms; 0 when the bracket needs 128 bits
    long double shiftScale64_ = 1;       // 2^shift64_
    std::vector<Rational> leastMiss_;    // by 2 N1_HS (F1) and 2 N1_HS + 1 (F2): LeastMiss
    // Step 6'.
    bool spanWalk_ = false;    // step 6' may be taken (its pairs are few)
    bool forceSpans_ = false;  // and is, for every triple (SearchRanges::spanWalk)
    static constexpr i64 kFewPairs = 1 << 13;  // at most this many pairs for step 6'
    i64 spanCount_ = 0;         // the pairs, at most (SpanPairsAtMost)
    bool spansBuilt_ = false;   // spanPairs_ made (BuildSpanPairs)
    u64 fareySteps_ = 0;        // fractions the Farey walk of this triple has met
    u64 fareyBudget_ = ~u64{0};  // how many it meets before step 6' takes over
    std::vector<SpanPair> spanPairs_;
    std::vector<SpanVco> spanLow_, spanHigh_;  // the two sides of its walk, as heaps
    std::vector<ListedVco> spanRun_;           // one VCO's settings, in ranking order
};

}  // namespace search::near
