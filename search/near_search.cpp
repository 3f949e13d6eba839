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
// Why no better plan is missed. The search keeps the best `count` plans
// found so far; E is the error of the worst of them once there are `count`
// (before that, maxError or no bound). A long list is kept as a pool cut
// back now and then to its best `count` (Pooled); E is then the count-th
// best at the last cut, which stays at or above the count-th best of all
// that is kept later. A plan with error above E can never enter the final
// list, and E only falls. Every skip below drops only plans whose error is
// provably above the E of that moment:
//  1. N1_HS: all of them, each skipped only when no NC1_LS (or no NC2_LS)
//     can bring its T within E of the VCO window at all: the least miss of
//     the window over the divider values themselves (LeastMiss), 0 when
//     one puts T inside, else that of the nearest below or above it.
//  2. NC1_LS: walked outward from the value that puts T1 in the middle of
//     the window. |V/T1 - 1| <= E for some V in the window needs
//     T1 in [VCOmin / (1 + E), VCOmax / (1 - E)], and the distance to that
//     interval only grows as the walk moves outward, so each side stops at
//     its first value outside.
//  3. NC2_LS: for one (N1, NC1) some V in the window has g(V) <= E exactly
//     when T2 lies in [Jlo / (1 + E), Jhi / (1 - E)], J = [Jlo, Jhi] being
//     the VCOs of the window within E of T1. That interval of T2 holds T1,
//     so the walk outward from the NC2_LS that makes T2 = T1 stops on each
//     side at its first value outside it. (The two NC2_LS nearest T2 = T1
//     would be enough for the least error, but the others can still belong
//     to the list, so every one within E is taken.)
//  4. The VCO: every VCO a plan can have is FIN x M / N31 with M = N2_HS x
//     N2_LS. As a reduced fraction p/q of FIN its denominator divides N31,
//     so q <= N31max (the largest N31 with f3 in range), and p/q belongs to
//     the Farey sequence of that order. The search finds the two neighbours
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
//     setting (SkipRun says why they have none): points without a plan
//     are all the walk skips, so it offers the same plans. In rationals it
//     also passes, one by one, points without an input setting that long
//     double shows clearly within the bound: such a point offers nothing,
//     and walking past it can only take the walk further, never stop it
//     short.
//  5. The input dividers of a VCO p/q: N31 = j x q for every j with N31 in
//     range, N2_HS x N2_LS = j x p, split every way the ranges allow. They
//     are tried in ranking order (N31 up, N2_HS down), and once one ranks
//     below the worst kept plan, all later ones do too.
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
//  7. When one output cannot bring its T into the window with an N1_HS by
//     any divider, every plan of that N1_HS within E has one of a few VCOs
//     next to the window's edges; EdgeSearch takes them, and for each the
//     dividers that can still enter, in place of steps 2 to 5 (its comment
//     gives the argument; it leaves them to steps 2 to 5 when the VCOs are
//     many). It offers each VCO's plans as it meets it, so that the bound
//     falls on the way and the walk from the edge ends after the few VCOs
//     within the final bound.
// Plans of error exactly E are never skipped (the comparisons are strict),
// so ties are ranked by the other keys as the order says, with two cuts
// that drop only plans `count` others outrank (Nc1Plateau, Nc2Plateau):
// when one output cannot reach the window and E is its least error, the
// plans of that error differ in the other output's divider alone. That
// least error is the miss of the window's edge, or, when no VCO with an
// input setting lies on the edge, the error at the VCO nearest it that has
// one (EdgePlateau): in rationals those plans are offered at once, and once
// E equals it the N1_HS is done. A tie costs no more than a worse plan: it
// is ranked in integers against the worst kept plan and dropped at its
// first key that loses.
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
// list is first full, so that the bound is the final one from there on. From then
// on a triple is walked only when its V* is within E (BeyondInLongDouble),
// and its walk offers only plans of error within a few times the final
// one. The runs of fractions without a plan are passed in one step (step
// 4), or, with few N31, never met (step 6). The work is then about the
// number of (N1_HS, NC1_LS) pairs in the window (a few hundred thousand
// double tests) plus, for each plan within the final E that is not cut
// by the plateaus, one ranking against the worst kept. Where many triples
// tie exactly at E (outputs a rounding apart), each of them is still
// walked once to see that its plans rank below: cheap in integers, a few
// microseconds each in arbitrary precision, which is what long inputs of
// that kind cost.
//
// Arithmetic. Every comparison that decides is exact. With F1 / FIN = u1/v1
// and F2 / FIN = u2/v2 in lowest terms, a VCO FIN x p/q and D = N1 x NC
// give V/T - 1 = (p v - D u q) / (D u q): two integers. When the inputs are
// short enough that every such term, and every product of two of them, fits
// in 128 and 256 bits (checked once, from the largest p, q and D the ranges
// allow: FixedTerms), the errors, the distances from the middle of the
// window and the VCOs are ranked in those integers; otherwise in exact
// rationals. The walks of steps 2 and 3 first test in doubles, but
// stop only when the double says "outside" by a relative margin of 1e-9,
// millions of times the rounding of the few products involved; those tests
// are used only while every value is a normal double and E <= 1/2, so that
// no subtraction loses digits, or E >= 1, when they have no upper limit.
// A triple is dropped in long double only with a margin: when even V*
// misses E (BeyondInLongDouble), or both neighbours of the start do
// (NeighboursBeyond says why that is enough); a VCO is taken as inside the
// window, and two neighbours as lying around the start, in long double
// only when they are so by a margin no rounding reaches (ClearlyAround);
// every other case is decided in integers. The Farey walk runs in 64-bit
// integers: p <= VCOmax / f3min (2,835,000 for the chip) and q <= 2^19.
#include "search/near_search.h"

#include "search/exact_search.h"
#include "search/input_split.h"
#include "search/plan_rank.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <type_traits>

namespace search {

namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;
using i128 = __int128;
using u128 = unsigned __int128;

// A rational in the reduced form GMP's arithmetic needs: the caller's may
// have been built from two integers without it.
Rational Canonical(const Rational& q) {
    Rational c(q);
    Canonicalize(c);
    return c;
}

// The output low-speed dividers, 1 or even, by index (chip.h).
std::uint32_t NcValue(std::uint32_t index) { return OutputLsAt(index); }

// The index of the largest divider value <= x, or -1 when x < 1; at most
// `top`.
i64 NcIndexAtOrBelow(const Rational& x, std::uint32_t top) {
    if (x < 1) return -1;
    const Integer whole = FloorDiv(Num(x), Den(x));
    if (whole > 2 * Integer(top)) return top;
    return OutputLsIndexAtOrBelow(ToU64(whole));
}

// Adjacent fractions a/b <= P/Q < c/d of the Farey sequence of order n
// (denominators up to n): a Stern-Brocot descent that moves each bound as
// far as it can at once, so it takes as many steps as P/Q has partial
// quotients below n.
void FareyBracket(const Integer& P, const Integer& Q, i64 n, i64& a, i64& b, i64& c, i64& d) {
    const Integer whole = P / Q;
    a = ToI64(whole);
    b = 1;
    c = a + 1;
    d = 1;
    Integer num, den;
    while (b + d <= n) {
        if (Integer((a + c)) * Q <= P * (b + d)) {
            // Move a/b towards c/d: the largest k with (a + kc)/(b + kd) <= P/Q.
            num = P * b - Q * a;
            den = Q * c - P * d;
            Integer k = num / den;
            const i64 byDen = (n - b) / d;
            const i64 step = k > byDen ? byDen : ToI64(k);
            a += step * c;
            b += step * d;
        } else {
            // Move c/d towards a/b: the largest k with (c + ka)/(d + kb) > P/Q.
            num = Q * c - P * d;
            den = P * b - Q * a;
            const i64 byDen = (n - d) / b;
            i64 step = byDen;
            if (den != 0) {
                Integer k = (num - 1) / den;
                if (k < byDen) step = ToI64(k);
            }
            c += step * a;
            d += step * b;
        }
    }
}

// The same for P/Q = M x 2^-k held in 128 bits, for an approximation of
// V* / FIN: P < 2^64, and as the fractions stay within a unit of P/Q with
// denominators below 2^20, every product stays below 2^90 or so.
void FareyBracket128(i128 P, i128 Q, i64 n, i64& a, i64& b, i64& c, i64& d) {
    a = static_cast<i64>(P / Q);
    b = 1;
    c = a + 1;
    d = 1;
    while (b + d <= n) {
        if (i128(a + c) * Q <= P * (b + d)) {
            const i128 k = (P * b - Q * a) / (Q * c - P * d);
            const i64 byDen = (n - b) / d;
            const i64 step = k > byDen ? byDen : static_cast<i64>(k);
            a += step * c;
            b += step * d;
        } else {
            const i128 num = Q * c - P * d, den = P * b - Q * a;
            i64 step = (n - d) / b;
            if (den != 0 && (num - 1) / den < step) step = static_cast<i64>((num - 1) / den);
            c += step * a;
            d += step * b;
        }
    }
}

// ---- exact integers of fixed width ------------------------------------------
// The product of two 128-bit integers, in 256 bits.
struct U256 {
    u128 hi, lo;
};
inline U256 Multiply(u128 a, u128 b) {
    const u64 a0 = static_cast<u64>(a), a1 = static_cast<u64>(a >> 64);
    const u64 b0 = static_cast<u64>(b), b1 = static_cast<u64>(b >> 64);
    const u128 p00 = u128(a0) * b0, p01 = u128(a0) * b1, p10 = u128(a1) * b0, p11 = u128(a1) * b1;
    const u128 middle = (p00 >> 64) + static_cast<u64>(p01) + static_cast<u64>(p10);  // < 3 x 2^64
    return U256{p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64), (middle << 64) | static_cast<u64>(p00)};
}
// -1, 0 or 1 as a x b is below, equal to or above c x d.
inline int CompareProducts(u128 a, u128 b, u128 c, u128 d) {
    if (((a | b | c | d) >> 64) == 0) {  // the usual case: two products of 64 bits
        const u128 x = u128(static_cast<u64>(a)) * static_cast<u64>(b);
        const u128 y = u128(static_cast<u64>(c)) * static_cast<u64>(d);
        return (x > y) - (x < y);
    }
    if (a == 0 || b == 0 || c == 0 || d == 0) {
        const bool x = a != 0 && b != 0, y = c != 0 && d != 0;
        return int(x) - int(y);
    }
    const U256 x = Multiply(a, b), y = Multiply(c, d);
    if (x.hi != y.hi) return x.hi < y.hi ? -1 : 1;
    if (x.lo != y.lo) return x.lo < y.lo ? -1 : 1;
    return 0;
}

// A fraction n / d >= 0 (d > 0, both below 2^127), not necessarily reduced.
struct Frac {
    u128 n = 0, d = 1;
};
using search::Compare;
inline int Compare(const Frac& x, const Frac& y) { return CompareProducts(x.n, y.d, y.n, x.d); }

// A signed fraction n / d (d > 0, |n| and d below 2^127).
struct SignedFrac {
    i128 n = 0;
    u128 d = 1;
};
inline Frac Abs(const SignedFrac& x) { return Frac{x.n < 0 ? u128(-x.n) : u128(x.n), x.d}; }
inline int SignOf(i128 x) { return (x > 0) - (x < 0); }
// The sign of x + y.
inline int SignOfSum(const SignedFrac& x, const SignedFrac& y) {
    const int sx = SignOf(x.n), sy = SignOf(y.n);
    if (sx == 0 || sx == sy) return sy == 0 ? sx : sy;
    if (sy == 0) return sx;
    const int c = Compare(Abs(x), Abs(y));  // opposite signs: the larger magnitude wins
    return c == 0 ? 0 : (c > 0 ? sx : sy);
}

Integer IntegerOf(u128 x) {
    return Integer(static_cast<u64>(x >> 64)) * Integer(u64{1} << 32) * Integer(u64{1} << 32) +
           Integer(static_cast<u64>(x));
}
Rational RationalOf(const Frac& f) {
    Rational q(IntegerOf(f.n), IntegerOf(f.d));
    Canonicalize(q);
    return q;
}
// x < 2^bits, for x >= 0.
bool Below2To(const Integer& x, long bits) { return Sign(x) >= 0 && (Sign(x) == 0 || BitLength(x) <= bits); }
u128 U128Of(const Integer& x) {  // x < 2^127
    const Integer high = FloorDiv(x, Integer(u64{1} << 32) * Integer(u64{1} << 32));
    const Integer low = x - high * Integer(u64{1} << 32) * Integer(u64{1} << 32);
    return (u128(ToU64(high)) << 64) | ToU64(low);
}

// The inputs as integers for the fixed-width arithmetic: F1 / FIN = u1/v1,
// F2 / FIN = u2/v2, VCOmin / FIN = wn0/wd0, VCOmax / FIN = wn1/wd1, the
// middle / FIN = mn/md, all in lowest terms.
struct FixedTerms {
    u128 u1 = 0, v1 = 0, u2 = 0, v2 = 0;
    u128 wn0 = 0, wd0 = 0, wn1 = 0, wd1 = 0, mn = 0, md = 0;
    Frac maxError;
};

// The terms, when every number the search forms from them fits: p up to
// pMax, q up to qMax and D = N1_HS x NC_LS up to dMax give p v and D u q,
// p wd and q wn, p md and q mn and q md, h wd, all below 2^127 (so that a
// difference of two fits a signed 128-bit integer and a product of two a
// 256-bit one), p q below 2^127, and maxError as a fraction of such terms.
std::optional<FixedTerms> FixedTermsOf(const Rational& F1, const Rational& F2, const Rational& FIN,
                                       const SearchRanges& r, const std::optional<Rational>& maxError,
                                       u64 pMax, u64 qMax, u64 dMax, u64 hMax) {
    const Rational f1 = F1 / FIN, f2 = F2 / FIN;
    const Rational w0 = r.vcoMin / FIN, w1 = r.vcoMax / FIN, m = r.vcoMid / FIN;
    const Integer P(pMax), Q(qMax), D(dMax), H(hMax);
    constexpr long kBits = 127;
    const bool fits = Below2To(P * Den(f1), kBits) && Below2To(D * Num(f1) * Q, kBits) &&
                      Below2To(P * Den(f2), kBits) && Below2To(D * Num(f2) * Q, kBits) &&
                      Below2To(P * Den(w0), kBits) && Below2To(Q * Num(w0), kBits) &&
                      Below2To(H * Den(w0), kBits) && Below2To(P * Den(w1), kBits) &&
                      Below2To(Q * Num(w1), kBits) && Below2To(H * Den(w1), kBits) &&
                      Below2To(P * Den(m), kBits) && Below2To(Q * Num(m), kBits) &&
                      Below2To(Q * Den(m), kBits) && Below2To(P * Q, kBits) &&
                      (!maxError || (Below2To(Num(*maxError), kBits) && Below2To(Den(*maxError), kBits)));
    if (!fits) return std::nullopt;
    FixedTerms t;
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
    if (maxError) t.maxError = Frac{U128Of(Num(*maxError)), U128Of(Den(*maxError))};
    return t;
}

// One plan and what ranks it, in exact rationals.
struct RationalCandidate {
    Rational error;
    Rational V;
    Rational dist;  // |V - the middle of the window|
    Plan plan;
};

// The same in fixed-width integers: the VCO is FIN x p/q.
struct FixedCandidate {
    Frac error;
    Frac dist;  // |p/q - the middle / FIN|, so in units of FIN
    i64 p = 0, q = 1;
    Plan plan;
};

// True when a ranks before b.
bool Before(const RationalCandidate& a, const RationalCandidate& b) {
    return RanksBefore(a.plan, b.plan, [&] { return Compare(a.error, b.error); },
                       [&] { return Compare(a.dist, b.dist); }, [&] { return Compare(a.V, b.V); });
}
bool Before(const FixedCandidate& a, const FixedCandidate& b) {
    return RanksBefore(a.plan, b.plan, [&] { return Compare(a.error, b.error); },
                       [&] { return Compare(a.dist, b.dist); },
                       [&] { return CompareProducts(u128(a.p), u128(b.q), u128(b.p), u128(a.q)); });
}

// The plans in the kept list, to keep a plan met twice once: open
// addressing with linear probing, no allocation per plan. N31 = 0 marks a
// free slot (every plan has N31 >= 1).
class PlanSet {
public:
    // False when the plan is there already.
    bool Insert(const Plan& p) {
        if (4 * (size_ + 1) > 3 * slots_.size()) Grow();
        std::size_t i = Slot(p);
        while (slots_[i].N31 != 0) {
            if (Same(slots_[i], p)) return false;
            i = (i + 1) & mask_;
        }
        slots_[i] = p;
        ++size_;
        return true;
    }
    void Erase(const Plan& p) {
        if (slots_.empty()) return;
        std::size_t i = Slot(p);
        while (slots_[i].N31 != 0 && !Same(slots_[i], p)) i = (i + 1) & mask_;
        if (slots_[i].N31 == 0) return;
        // Shift back the run after it, so that no search stops early.
        std::size_t hole = i;
        for (std::size_t j = (i + 1) & mask_; slots_[j].N31 != 0; j = (j + 1) & mask_) {
            const std::size_t home = Slot(slots_[j]);
            if (((j - home) & mask_) >= ((j - hole) & mask_)) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole] = Plan{};
        --size_;
    }

    // Room for n plans without growing.
    void Reserve(std::size_t n) {
        std::size_t want = 64;
        while (3 * want < 4 * n) want *= 2;
        if (want > slots_.size()) Grow(want);
    }

private:
    static bool Same(const Plan& a, const Plan& b) {
        return a.N31 == b.N31 && a.N2_HS == b.N2_HS && a.N2_LS == b.N2_LS && a.N1_HS == b.N1_HS &&
               a.NC1_LS == b.NC1_LS && a.NC2_LS == b.NC2_LS;
    }
    std::size_t Slot(const Plan& p) const {
        u64 h = (u64{p.N31} << 32 | p.N2_LS) * 0x9E3779B97F4A7C15ull;
        h ^= (u64{p.NC1_LS} << 32 | p.NC2_LS) * 0xC2B2AE3D27D4EB4Full;
        h ^= (u64{p.N2_HS} << 8 | p.N1_HS) * 0x165667B19E3779F9ull;
        h ^= h >> 29;
        return static_cast<std::size_t>(h) & mask_;
    }
    void Grow(std::size_t want = 0) {
        std::vector<Plan> old = std::move(slots_);
        slots_.assign(want != 0 ? want : old.empty() ? 64 : 2 * old.size(), Plan{});
        mask_ = slots_.size() - 1;
        size_ = 0;
        for (const Plan& p : old) {
            if (p.N31 != 0) Insert(p);
        }
    }

    std::vector<Plan> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

// The same for P/Q with Q = 2^s in 64 bits, when P x 2 n < 2^62 keeps every
// product below 2^63 (a/b <= P/Q < c/d, so a + c <= P/Q (b + d) + 1).
void FareyBracket64(i64 P, int s, i64 n, i64& a, i64& b, i64& c, i64& d) {
    const i64 Q = i64{1} << s;
    a = P >> s;
    b = 1;
    c = a + 1;
    d = 1;
    while (b + d <= n) {
        // Each step as far as P/Q allows, held to denominators up to n (the
        // cap's division only when the step would pass it: k d <= n - b).
        if ((a + c) * Q <= P * (b + d)) {
            i64 step = (P * b - Q * a) / (Q * c - P * d);
            if (step > n - b || step * d > n - b) step = (n - b) / d;
            a += step * c;
            b += step * d;
        } else {
            const i64 num = Q * c - P * d, den = P * b - Q * a;
            i64 step = den == 0 ? n : (num - 1) / den;
            if (step > n - d || step * b > n - d) step = (n - d) / b;
            c += step * a;
            d += step * b;
        }
    }
}

// The search, in fixed-width integers (kFixed) or in exact rationals.
template <bool kFixed>
class NearSearch {
public:
    using Candidate = std::conditional_t<kFixed, FixedCandidate, RationalCandidate>;
    using Err = std::conditional_t<kFixed, Frac, Rational>;

    NearSearch(const Rational& F1, const Rational& F2, const Rational& FIN, std::size_t count,
               const std::optional<Rational>& maxError, const SearchRanges& ranges, bool includeExact,
               const PlanLimits& limits)
        : F1_(Canonical(F1)), F2_(Canonical(F2)), FIN_(Canonical(FIN)), r_(ranges), count_(count),
          maxError_(maxError ? std::optional<Rational>(Canonical(*maxError)) : std::nullopt),
          includeExact_(includeExact), limits_(limits), limited_(!limits.Free()) {}

    // False when the ranges are not such that the search can run at all
    // (the list is then empty).
    bool Prepare() {
        if (count_ == 0 || Sign(F1_) <= 0 || Sign(F2_) <= 0 || Sign(FIN_) <= 0) return false;
        if (maxError_ && Sign(*maxError_) < 0) return false;
        if (r_.HsMin > r_.HsMax || r_.HsMin == 0 || r_.N2LsMax < 2 || r_.NcLsMax < 1) return false;
        if (Sign(r_.vcoMin) <= 0 || r_.vcoMin > r_.vcoMax || Sign(r_.f3Min) <= 0 || r_.f3Min > r_.f3Max) {
            return false;
        }
        const N31Range n31 = N31Within(FIN_, r_.f3Min, r_.f3Max, r_.N31Max);
        if (n31.Empty()) return false;
        nLo_ = n31.lo;
        nHi_ = n31.hi;
        // The Farey walk's numerators stay below VCOmax / f3min; keep its
        // products well inside 64 bits.
        if (r_.vcoMax / r_.f3Min > Rational(Integer(1) << 40)) {
            throw std::invalid_argument("search ranges too wide for the nearest-plan search");
        }
        ncTop_ = r_.NcLsMax / 2;
        // Step 6 where the Farey walk would pass many fractions without an
        // input setting; with only a few N31 (a reference of a few kHz) the
        // sequence is short and nearly every fraction has one.
        scanN31_ = nHi_ < 2 * nLo_ && nHi_ - nLo_ < 1024 && nHi_ >= 16;
        // The same list when the limits leave few input settings: the walk
        // then meets only VCOs that have one the limits allow.
        const bool inputsLimited = !limits_.N31.Free() || !limits_.N2_HS.Free() || !limits_.N2_LS.Free();
        if (inputsLimited && !scanN31_ && FewInputSettingsAllowed()) scanN31_ = true;
        // The window narrowed to the VCOs that have an input setting: the
        // lowest and the highest of them (FindEdgeVco). Every plan has its
        // VCO between the two, so every step below holds for the narrower
        // window as it does for the chip's, and no walk passes the
        // fractions without a plan that may lie next to the edges (with few
        // N31 near the largest, a run of tens of thousands of them).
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
        F1l_ = ToLong(F1_);
        F2l_ = ToLong(F2_);
        FINl_ = ToLong(FIN_);
        vMinl_ = ToLong(r_.vcoMin);
        vMaxl_ = ToLong(r_.vcoMax);
        return true;
    }

    // The ranges of the search, with the window Prepare narrowed.
    const SearchRanges& Ranges() const { return r_; }

    // The largest p, q, D and N2_HS the search can form (FixedTermsOf).
    void Extents(u64& pMax, u64& qMax, u64& dMax, u64& hMax) const {
        // Farey fractions and their neighbours stay below VCOmax / FIN + 2,
        // the VCOs of step 6 (N2_HS x N2_LS / N31) below VCOmax / FIN.
        const Rational top = (r_.vcoMax / FIN_ + 2) * Integer(static_cast<u64>(nHi_));
        pMax = ToU64(FloorDiv(Num(top), Den(top)));
        qMax = static_cast<u64>(nHi_);
        dMax = u64{r_.HsMax} * NcValue(ncTop_);
        hMax = r_.HsMax;
    }
    void UseTerms(const FixedTerms& t) {
        t_ = t;
        invFinL_ = 1 / FINl_;
        wMinL_ = vMinl_ / FINl_;  // within 2e-19 of VCOmin / FIN, relatively
        wMaxL_ = vMaxl_ / FINl_;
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
        }
    }

    std::vector<NearPlan> Run() {
        if constexpr (kFixed) {
            if (maxError_) maxErrorFixed_ = t_.maxError;
            if (scanN31_) BuildVcoList();
        } else {
            if (scanN31_ && ListFits()) BuildVcoList();
        }
        // N1_HS in the order of the least error each can have, so that the
        // bound falls early; then the two passes (see Pass).
        std::vector<std::pair<Rational, std::uint32_t>> n1s;
        leastMiss_.assign(2 * (r_.HsMax + 1), Rational(0));
        edgeDone_.assign(r_.HsMax + 1, false);
        for (std::uint32_t n1 = r_.HsMax; n1 >= r_.HsMin; --n1) {
            const Rational m1 = LeastMiss(n1 * F1_), m2 = LeastMiss(n1 * F2_);
            leastMiss_[2 * n1] = m1;
            leastMiss_[2 * n1 + 1] = m2;
            n1s.emplace_back(m1 > m2 ? m1 : m2, n1);
        }
        std::stable_sort(n1s.begin(), n1s.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [least, n1] : n1s) {
            if (const Rational* E = BoundQ(); E && least > *E) break;
            Seed(n1);
        }
        for (Pass pass : {Pass::NearestNc2, Pass::Every}) {
            for (const auto& [least, n1] : n1s) {
                if (const Rational* E = BoundQ(); E && least > *E) break;
                SearchN1(n1, pass);
            }
        }

        auto before = [](const Candidate& a, const Candidate& b) { return Before(a, b); };
        if (Pooled()) {
            if (heap_.size() > count_) Compact();
            std::sort(heap_.begin(), heap_.end(), before);
        } else {
            std::sort_heap(heap_.begin(), heap_.end(), before);
        }
        kept_ = PlanSet{};  // not needed any more: its memory goes back first
        std::vector<NearPlan> out;
        out.reserve(heap_.size());
        for (Candidate& c : heap_) {
            NearPlan p;
            p.plan = c.plan;
            if constexpr (kFixed) {
                p.F1_actual = F1Of(c.plan, FIN_);
                p.F2_actual = F2Of(c.plan, FIN_);
                p.error = RationalOf(c.error);
            } else {
                p.F1_actual = c.V / Integer(std::uint64_t{c.plan.N1_HS} * c.plan.NC1_LS);
                p.F2_actual = c.V / Integer(std::uint64_t{c.plan.N1_HS} * c.plan.NC2_LS);
                p.error = c.error;
            }
            out.push_back(std::move(p));
        }
        return out;
    }

private:
    // The first pass takes for each (N1_HS, NC1_LS) only the two NC2_LS
    // nearest the ideal one: enough for the least error (see step 3), and it
    // brings the bound down before the second pass takes every other NC2_LS.
    enum class Pass { NearestNc2, Every };

    static bool Sane(double x) { return std::isnormal(x) && x > 1e-100 && x < 1e100; }
    // A positive rational as a long double, truncated: within 2^-63 of it,
    // relatively.
    static long double ToLong(const Rational& q) {
        if (Sign(q) <= 0) return 0;
        const long nb = BitLength(Num(q));
        const long db = BitLength(Den(q));
        const long shift = 66 - (nb - db);
        Integer quotient;
        if (shift >= 0) {
            quotient = Integer(Num(q) << shift) / Den(q);
        } else {
            quotient = Num(q) / Integer(Den(q) << -shift);
        }
        const long qb = BitLength(quotient);
        const long drop = qb > 64 ? qb - 64 : 0;
        const std::uint64_t bits = ToU64(Integer(quotient >> drop));
        return std::ldexp(static_cast<long double>(bits), static_cast<int>(drop - shift));
    }

    // The error bound of the moment, or nullptr for none.
    const Err* Bound() const {
        if (const Candidate* w = WorstKept()) return &w->error;
        if constexpr (kFixed) {
            return maxError_ ? &maxErrorFixed_ : nullptr;
        } else {
            return maxError_ ? &*maxError_ : nullptr;
        }
    }
    // The same as a rational, for the tests of steps 1 to 3.
    const Rational* BoundQ() {
        if constexpr (kFixed) {
            const Candidate* w = WorstKept();
            if (w == nullptr) return maxError_ ? &*maxError_ : nullptr;
            if (rationalVersion_ != boundVersion_) {
                boundQ_ = RationalOf(w->error);
                rationalVersion_ = boundVersion_;
            }
            return &boundQ_;
        } else {
            return Bound();
        }
    }
    // The bound as a double, when the double tests may be used with it.
    // Not between 1/2 and 1, where 1 - E could lose digits; from 1 up the
    // tests drop their upper limit, as nothing is too far above.
    bool BoundDouble(double& e) {
        if (!BoundLong()) return false;
        const Err* E = Bound();
        if constexpr (kFixed) {
            if (2 * E->n > E->d && E->n < E->d) return false;  // 1/2 < E < 1
        } else {
            if (*E > Rational(1, 2) && *E < 1) return false;
        }
        e = boundD_;
        return true;
    }
    // The bound in long double (boundL_), for the tests with a margin.
    bool BoundLong() {
        if (!doublesUsable_) return false;
        const Err* E = Bound();
        if (E == nullptr) return false;
        if (boundVersion_ != doubleVersion_) {
            if constexpr (kFixed) {
                boundL_ = static_cast<long double>(E->n) / static_cast<long double>(E->d);
                boundD_ = static_cast<double>(boundL_);
            } else {
                boundD_ = ToDouble(*E);
                boundL_ = ToLong(*E);
            }
            doubleVersion_ = boundVersion_;
        }
        return true;
    }
    // True when the list is full and its worst error is exactly `e`.
    bool BoundIs(const Rational& e) {
        return WorstKept() != nullptr && *BoundQ() == e;
    }

    // How far a VCO of T misses the window, relative to T: 0 inside.
    Rational WindowMiss(const Rational& T) const {
        if (T < r_.vcoMin) return r_.vcoMin / T - 1;
        if (T > r_.vcoMax) return 1 - r_.vcoMax / T;
        return 0;
    }
    // The smallest miss of any T in [lo, hi].
    Rational RangeMiss(const Rational& lo, const Rational& hi) const {
        if (hi < r_.vcoMin) return WindowMiss(hi);
        if (lo > r_.vcoMax) return WindowMiss(lo);
        return 0;
    }
    // For speed only: when few NC2_LS put T2 in the window, the plans
    // nearest to both outputs are likely among the NC1_LS that bring T1
    // nearest each of those T2, however far from the middle of the window
    // the walk of step 2 would meet them. Taken first, they bring the bound
    // down early.
    void Seed(std::uint32_t n1) {
        if (!limits_.N1_HS.Allows(n1)) return;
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
                if (limits_.NC1_LS.Allows(nc1) && Nc1WithinBound(n1, nc1)) SearchNc2(n1, nc1, Pass::NearestNc2);
            }
        }
    }

    // The least miss of any T = unit x NC_LS: 0 when one lies in the
    // window, else that of the nearest below it or above it.
    Rational LeastMiss(const Rational& unit) const {
        const i64 below = NcIndexAtOrBelow(r_.vcoMax / unit, ncTop_);  // the last T <= VCOmax
        const Rational tBelow = unit * Integer(NcValue(static_cast<std::uint32_t>(below < 0 ? 0 : below)));
        if (below >= 0 && tBelow >= r_.vcoMin) return 0;
        std::optional<Rational> least;
        if (below >= 0) least = WindowMiss(tBelow);
        if (below < i64{ncTop_}) {
            const Rational m = WindowMiss(unit * Integer(NcValue(static_cast<std::uint32_t>(below + 1))));
            if (!least || m < *least) least = m;
        }
        return *least;
    }

    // The first divider index whose T = unit x value reaches lo, or past the
    // top when none does.
    i64 FirstIndexReaching(const Rational& lo, const Rational& unit) const {
        const Rational x = lo / unit;
        if (x <= 1) return 0;
        const Integer up = (Num(x) + Den(x) - 1) / Den(x);  // ceil(x) >= 2
        const Integer index = (up + 1) / 2;                                // ceil(up / 2)
        if (index > ncTop_) return i64{ncTop_} + 1;
        return static_cast<i64>(ToU64(index));
    }

    void SearchN1(std::uint32_t n1, Pass pass) {
        if (!limits_.N1_HS.Allows(n1)) return;
        // Step 1: some output divider of this N1_HS must come within E.
        const Rational top(Integer(NcValue(ncTop_)));
        const Rational miss2 = RangeMiss(n1 * F2_, n1 * top * F2_);
        if (const Rational* E = BoundQ()) {
            if (leastMiss_[2 * n1] > *E || leastMiss_[2 * n1 + 1] > *E) return;
        }
        // An output out of reach of the window for this N1_HS (EdgeSearch),
        // once there is a bound: at once, or as soon as the walk below finds
        // one; a first pass that covered it leaves nothing to the second.
        // Either output may be the outer one; the one with fewer VCOs near
        // the edges does, so each is tried (once a pass).
        bool edgeF2Open = false, edgeF1Open = false;
        if constexpr (kFixed) {
            if (edgeDone_[n1]) return;
            edgeF2Open = quickUsable_ && Sign(leastMiss_[2 * n1 + 1]) > 0;
            edgeF1Open = quickUsable_ && Sign(leastMiss_[2 * n1]) > 0;
        }
        bool edgeOpen = edgeF2Open || edgeF1Open;
        auto edgeCovers = [&] {
            if constexpr (kFixed) {
                if (!edgeOpen || Bound() == nullptr) return false;
                edgeOpen = false;
                // When both miss, the one that misses by more first: its
                // few dividers within E are the outer ones, and the other
                // output's, nearly all of one error, the inner run.
                const bool f1First = edgeF1Open && edgeF2Open && leastMiss_[2 * n1] > leastMiss_[2 * n1 + 1];
                if (f1First ? EdgeSearch(n1, false) || EdgeSearch(n1, true)
                            : (edgeF2Open && EdgeSearch(n1, true)) || (edgeF1Open && EdgeSearch(n1, false))) {
                    edgeDone_[n1] = true;
                    return true;
                }
                return false;
            } else {
                return false;
            }
        };
        if (edgeCovers()) return;
        // The same plateau as below, at the VCO of a plan nearest the edge
        // when none lies on it: taken at once in rationals, which have no
        // edge search.
        const Rational* plateau = nullptr;
        Rational plateauVco;
        if constexpr (!kFixed) {
            if (Sign(miss2) > 0) plateau = EdgePlateau(n1, plateauVco);
            if (plateau != nullptr) {
                Nc1Plateau(n1, plateauVco, *plateau);
                if (BoundIs(*plateau)) return;
            }
        }
        // Step 2: NC1_LS outward from the middle of the window.
        // From the middle, or from the window's end nearest it when the
        // window (narrowed) leaves it out: the walk must start inside.
        const Rational& middle = r_.vcoMid < r_.vcoMin ? r_.vcoMin : r_.vcoMid > r_.vcoMax ? r_.vcoMax : r_.vcoMid;
        const Rational centre = middle / (n1 * F1_);
        i64 down = NcIndexAtOrBelow(centre, ncTop_);
        i64 up = down + 1;
        bool downAlive = down >= 0, upAlive = up <= ncTop_;
        bool fromDown = true;
        while (downAlive || upAlive) {
            if (edgeOpen && edgeCovers()) return;
            if (Sign(miss2) > 0 && BoundIs(miss2)) {
                Nc1Plateau(n1, n1 * F2_ < r_.vcoMin ? r_.vcoMin : r_.vcoMax, miss2);
                return;
            }
            if (plateau != nullptr && BoundIs(*plateau)) {
                Nc1Plateau(n1, plateauVco, *plateau);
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
            if (limits_.NC1_LS.Allows(nc1)) SearchNc2(n1, nc1, pass);
            if (takeDown) {
                downAlive = --down >= 0;
            } else {
                upAlive = ++up <= ncTop_;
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
    void Nc1Plateau(std::uint32_t n1, const Rational& edge, const Rational& miss2) {
        const bool below = n1 * F2_ < r_.vcoMin;
        const std::uint32_t nc2 = below ? NcValue(ncTop_) : 1;
        if (!limits_.NC2_LS.Allows(nc2)) return;  // every plan allowed misses by more than miss2
        const Rational unit = n1 * F1_;
        std::size_t taken = 0;
        for (i64 i = FirstIndexReaching(edge / (1 + miss2), unit); i <= ncTop_ && taken < count_; ++i) {
            const std::uint32_t nc1 = NcValue(static_cast<std::uint32_t>(i));
            if (miss2 < 1 && unit * nc1 * (1 - miss2) > edge) break;
            if (abs(edge / (unit * nc1) - 1) > miss2 || !limits_.NC1_LS.Allows(nc1)) continue;
            SearchVco(n1, nc1, nc2);
            ++taken;
        }
    }

    // For an N1_HS with no NC2_LS putting T2 in the window, all T2 on one
    // side of it: the F2 error at the VCO of a plan nearest the window's
    // edge on that side, with the NC2_LS nearest it (the least F2 error any
    // plan of this N1_HS has), and that VCO; nullptr when no such VCO was
    // found within a bounded walk.
    const Rational* EdgePlateau(std::uint32_t n1, Rational& vco) {
        const bool below = n1 * F2_ < r_.vcoMin;
        const int side = below ? 0 : 1;
        if (!edgeVcoSought_[side]) {
            edgeVcoSought_[side] = true;
            edgeVcoFound_[side] = FindEdgeVco(below, edgeVco_[side]);
        }
        if (!edgeVcoFound_[side]) return nullptr;
        vco = edgeVco_[side];
        const Rational unit2 = n1 * F2_;
        const Rational t2 = below ? Rational(unit2 * Integer(NcValue(ncTop_))) : unit2;
        plateauError_ = below ? Rational(vco / t2 - 1) : Rational(1 - vco / t2);
        return &plateauError_;
    }

    // The same for a few N31, where settings are sparse among the Farey
    // fractions: for each N31 and N2_HS, the least (or largest) even N2_LS
    // in range that puts the VCO in the window, the lowest (or highest) of
    // those VCOs FIN x N2_HS x N2_LS / N31.
    bool ScanEdgeVco(bool below, Rational& vco) const {
        const Rational w = (below ? r_.vcoMin : r_.vcoMax) / FIN_;
        const Rational far = (below ? r_.vcoMax : r_.vcoMin) / FIN_;
        bool found = false;
        u64 bestM = 0, bestN = 1;  // the best h x l / N31 so far
        const Integer most(u64{r_.N2LsMax});
        for (i64 n31 = nLo_; n31 <= nHi_; ++n31) {
            const Integer t = Num(w) * Integer(static_cast<u64>(n31));
            for (std::uint32_t h = r_.HsMin; h <= r_.HsMax; ++h) {
                const Integer den = Den(w) * Integer(u64{h});
                Integer l = below ? CeilDiv(t, den) : FloorDiv(t, den);
                if (below) {
                    if (l < 2) l = 2;
                    if (l > most) continue;
                } else {
                    if (l > most) l = most;
                    if (l < 2) continue;
                }
                u64 even = ToU64(l);
                if (even % 2 != 0) even = below ? even + 1 : even - 1;
                if (even < 2 || even > r_.N2LsMax) continue;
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
    bool FindEdgeVco(bool below, Rational& vco) const {
        if (nHi_ - nLo_ < 4096) return ScanEdgeVco(below, vco);
        constexpr int kSteps = 1 << 17;
        const Rational edge = (below ? r_.vcoMin : r_.vcoMax) / FIN_;
        const Rational far = (below ? r_.vcoMax : r_.vcoMin) / FIN_;
        i64 a, b, c, d;
        FareyBracket(Num(edge), Den(edge), nHi_, a, b, c, d);  // a/b <= edge < c/d
        CursorF s = below ? CursorF{c, d, a, b, false, {}} : CursorF{a, b, c, d, false, {}};
        if (below && Rational(a, b) == edge) {
            const i64 k = (nHi_ + d) / b;  // a/b itself, after the fraction before it
            s = CursorF{a, b, k * a - c, k * b - d, false, {}};
        }
        for (int step = 0; step < kSteps; ++step) {
            if (s.p <= 0) return false;
            const Rational x(s.p, s.q);  // reduced: a Farey fraction
            if (below ? x > far : x < far) return false;
            if (HasInputSetting(s.p, s.q)) {
                vco = FIN_ * x;
                return true;
            }
            const i64 k = (nHi_ + s.nq) / s.q;
            if (k != 2 || !SkipRun(s)) {
                const i64 p = k * s.p - s.np, q = k * s.q - s.nq;
                s.np = s.p;
                s.nq = s.q;
                s.p = p;
                s.q = q;
            }
        }
        return false;
    }

    // Step 2's test: T1 in [VCOmin / (1 + E), VCOmax / (1 - E)].
    bool Nc1WithinBound(std::uint32_t n1, std::uint32_t nc1) {
        double e;
        if (BoundDouble(e)) {
            const double t1 = double(n1) * double(nc1) * F1d_;
            if (t1 * (1 + kMargin) < vMind_ / (1 + e)) return false;
            if (e < 1 && t1 * (1 - kMargin) > vMaxd_ / (1 - e)) return false;
            return true;
        }
        const Rational* E = BoundQ();
        if (E == nullptr) return true;
        return WindowMiss(Rational(n1 * nc1) * F1_) <= *E;
    }

    // Step 3's test: T2 in [Jlo / (1 + E), Jhi / (1 - E)].
    bool Nc2WithinBound(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2) {
        double e;
        if (BoundDouble(e)) {
            const double t1 = double(n1) * double(nc1) * F1d_;
            const double t2 = double(n1) * double(nc2) * F2d_;
            const double jlo = std::max(vMind_, t1 * (1 - e));
            const double jhi = std::min(vMaxd_, t1 * (1 + e));
            if (t2 * (1 + kMargin) < jlo / (1 + e)) return false;
            if (e < 1 && t2 * (1 - kMargin) > jhi / (1 - e)) return false;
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

    void SearchNc2(std::uint32_t n1, std::uint32_t nc1, Pass pass) {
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
        if constexpr (kFixed) {
            if (down == -2 && ratioFits_) {
                const u128 whole = u128(nc1) * ratioN_ / ratioD_;  // floor(x)
                down = whole == 0 ? -1 : whole / 2 > ncTop_ ? i64{ncTop_} : static_cast<i64>(whole / 2);
            }
        }
        if (down == -2) down = NcIndexAtOrBelow(Rational(nc1) * F1_ / F2_, ncTop_);
        i64 up = down + 1;
        if (pass == Pass::Every) {
            // The first pass took these two (see the order of work).
            --down;
            ++up;
        }
        bool downAlive = down >= 0, upAlive = up <= ncTop_;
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
            if (!Nc2WithinBound(n1, nc1, nc2) || (limits_.NC2_LS.Allows(nc2) && !SearchVco(n1, nc1, nc2))) {
                (takeDown ? downAlive : upAlive) = false;
                continue;
            }
            if (pass == Pass::NearestNc2) {
                (takeDown ? downAlive : upAlive) = false;  // the nearest of each side only
            } else if (takeDown) {
                downAlive = --down >= 0;
            } else {
                upAlive = ++up <= ncTop_;
            }
        }
    }

    // T1 misses the window, and the worst kept error is exactly that miss,
    // the least F1 error of this (N1_HS, NC1_LS), reached only at the
    // window's edge nearest T1. As in Nc1Plateau, a plan can enter only at
    // that VCO, with an NC2_LS whose F2 error there is at most `miss1`, and
    // those differ in NC2_LS alone: the first `count` are all that matter.
    void Nc2Plateau(std::uint32_t n1, std::uint32_t nc1, const Rational& miss1) {
        const bool below = Rational(n1 * nc1) * F1_ < r_.vcoMin;
        const Rational& edge = below ? r_.vcoMin : r_.vcoMax;
        const Rational unit = n1 * F2_;
        std::size_t taken = 0;
        for (i64 i = FirstIndexReaching(edge / (1 + miss1), unit); i <= ncTop_ && taken < count_; ++i) {
            const std::uint32_t nc2 = NcValue(static_cast<std::uint32_t>(i));
            if (miss1 < 1 && unit * nc2 * (1 - miss1) > edge) break;
            if (abs(edge / (unit * nc2) - 1) > miss1 || !limits_.NC2_LS.Allows(nc2)) continue;
            SearchVco(n1, nc1, nc2);
            ++taken;
        }
    }

    // Steps 4 to 6 for one triple. Returns false when no VCO of the window
    // brings it within the bound.
    bool SearchVco(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2) {
        if constexpr (kFixed) {
            return SearchVcoFixed(n1, nc1, nc2);
        } else {
            return SearchVcoRational(n1, nc1, nc2);
        }
    }

    // ---- steps 4 to 6 in fixed-width integers ------------------------------
    // A point of the Farey walk: the fraction p/q of FIN, its neighbour on
    // the side the walk comes from, and its error.
    struct CursorF {
        i64 p, q;    // this point
        i64 np, nq;  // its neighbour towards V*
        bool alive;
        Frac g;
    };
    // V/T - 1 for the VCO FIN x p/q and T = D x F, F / FIN = u/v: see the
    // notes on arithmetic at the top. p >= 0.
    static SignedFrac Deviation(i64 p, i64 q, u64 D, u128 u, u128 v) {
        const u128 den = u128(D) * u * u128(q);
        return SignedFrac{i128(u128(p) * v) - i128(den), den};
    }
    // The error of the triple of the moment (d1_, d2_) at FIN x p/q.
    Frac ErrorAt(i64 p, i64 q) const {
        const Frac e1 = Abs(Deviation(p, q, d1_, t_.u1, t_.v1));
        const Frac e2 = Abs(Deviation(p, q, d2_, t_.u2, t_.v2));
        return Compare(e1, e2) >= 0 ? e1 : e2;
    }
    int SideOfVStar(i64 p, i64 q) const {  // -1 below V*, 0 at it, 1 above
        return SignOfSum(Deviation(p, q, d1_, t_.u1, t_.v1), Deviation(p, q, d2_, t_.u2, t_.v2));
    }
    int SideOfMin(i64 p, i64 q) const { return CompareProducts(u128(p), t_.wd0, u128(q), t_.wn0); }
    int SideOfMax(i64 p, i64 q) const { return CompareProducts(u128(p), t_.wd1, u128(q), t_.wn1); }
    bool InWindow(i64 p, i64 q) const {
        if (p <= 0) return false;
        if (quickUsable_) {  // clearly inside: p/q in long double is within 1e-19 of it
            const long double x = static_cast<long double>(p) / q;
            if (x > wMinL_ * (1 + 1e-15L) && x < wMaxL_ * (1 - 1e-15L)) return true;
        }
        return SideOfMin(p, q) >= 0 && SideOfMax(p, q) <= 0;
    }
    // p/q against the start of the walk, V* clamped into the window:
    // x <= max(min, min(V*, max)) and x >= max(min, min(V*, max)).
    bool AtOrBelowStart(i64 p, i64 q) const {
        if (p <= 0) return true;
        return SideOfMin(p, q) <= 0 || (SideOfVStar(p, q) <= 0 && SideOfMax(p, q) <= 0);
    }
    bool AtOrAboveStart(i64 p, i64 q) const {
        if (p <= 0) return false;
        return SideOfMin(p, q) >= 0 && (SideOfVStar(p, q) >= 0 || SideOfMax(p, q) >= 0);
    }
    Frac DistAt(i64 p, i64 q) const {
        const u128 a = u128(p) * t_.md, b = u128(q) * t_.mn;
        return Frac{a > b ? a - b : b - a, u128(q) * t_.md};
    }

    // Adjacent fractions a/b < c/d of the Farey sequence of order nHi,
    // moved along it until a/b <= the start <= c/d. False when that takes
    // too long (the approximation they came from was poor).
    bool SettleBracket(i64& a, i64& b, i64& c, i64& d) const {
        for (int steps = 0; steps < 64; ++steps) {
            if (!AtOrBelowStart(a, b)) {
                // The fraction before a/b, whose successor is c/d.
                const i64 k = (nHi_ + d) / b;
                const i64 pa = k * a - c, pb = k * b - d;
                c = a;
                d = b;
                a = pa;
                b = pb;
            } else if (!AtOrAboveStart(c, d)) {
                const i64 k = (nHi_ + b) / d;
                const i64 nc = k * c - a, nd = k * d - b;
                a = c;
                b = d;
                c = nc;
                d = nd;
            } else {
                return true;
            }
        }
        return false;
    }

    // The Farey neighbours of the start, from V* in exact rationals.
    void ExactBracket(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2, i64& a, i64& b, i64& c, i64& d) const {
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
    bool BeyondInLongDouble(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2, long double& r) {
        const long double t1 = static_cast<long double>(n1) * nc1 * F1l_;
        const long double t2 = static_cast<long double>(n1) * nc2 * F2l_;
        const long double tlo = t1 < t2 ? t1 : t2, thi = t1 < t2 ? t2 : t1;
        long double vStar = 2 * tlo * thi / (tlo + thi);
        if (vStar < vMinl_) vStar = vMinl_;
        if (vStar > vMaxl_) vStar = vMaxl_;
        r = vStar * invFinL_;
        finOverTloL_ = FINl_ / tlo;
        finOverThiL_ = FINl_ / thi;
        haveLimit_ = BoundLong();
        if (!haveLimit_) return false;
        limitL_ = boundL_ * (1 + 1e-12L) + 1e-16L;
        return ErrorInLongDouble(r) > limitL_;
    }
    // The error at FIN x x in long double, for the triple of the last
    // BeyondInLongDouble: within 1e-18 for x within 1e-19 of the truth.
    long double ErrorInLongDouble(long double x) const {
        const long double above = x * finOverTloL_ - 1, below = 1 - x * finOverThiL_;
        return above > below ? above : below;
    }
    // True when the VCOs FIN x a/b and FIN x c/d, the neighbours of the
    // start, both miss the bound in long double by the margin: then no VCO
    // of the triple reaches it. The least error of any VCO is at one of the
    // neighbours of the true start; those of the start in long double, r,
    // are the same, unless a VCO f lies between the two, and as VCOs of the
    // search lie far more than 1e-18 apart (relatively: at least 2^-50), f
    // is then one of a/b, c/d and its error is within 1e-18 of the least
    // there is (the two others can only be larger).
    bool NeighboursBeyond(long double low, long double high) const {
        if (!haveLimit_) return false;
        return (low <= 0 || ErrorInLongDouble(low) > limitL_) && ErrorInLongDouble(high) > limitL_;
    }
    // True when a/b and c/d lie on either side of r by a relative margin
    // that no rounding of r reaches: they are then the neighbours of the
    // true start as well, with no exact test needed.
    static bool ClearlyAround(long double r, long double low, long double high) {
        return low < r * (1 - 1e-15L) && high > r * (1 + 1e-15L);
    }

    bool SearchVcoFixed(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2) {
        d1_ = u64{n1} * nc1;
        d2_ = u64{n1} * nc2;
        long double r = 0;
        haveLimit_ = false;
        if (quickUsable_ && BeyondInLongDouble(n1, nc1, nc2, r)) return false;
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
                FareyBracket64(P, shift64_, nHi_, a, b, c, d);
                const long double low = static_cast<long double>(a) / b, high = static_cast<long double>(c) / d;
                if (NeighboursBeyond(low, high)) return true;
                settled = ClearlyAround(r, low, high) || SettleBracket(a, b, c, d);
            } else if (int x = 0; std::frexp(r, &x), x <= 60 && x >= -60) {  // r = f 2^x, 1/2 <= f < 1
                const long double f = std::frexp(r, &x);
                const i128 P = static_cast<i128>(static_cast<u64>(std::ldexp(f, 64)));
                const i128 Q = i128(1) << (64 - x);
                FareyBracket128(P, Q, nHi_, a, b, c, d);
                const long double low = static_cast<long double>(a) / b, high = static_cast<long double>(c) / d;
                if (NeighboursBeyond(low, high)) return true;
                settled = ClearlyAround(r, low, high) || SettleBracket(a, b, c, d);
            }
        }
        if (!settled) ExactBracket(n1, nc1, nc2, a, b, c, d);

        CursorF lower{a, b, c, d, false, {}};
        CursorF upper{c, d, a, b, false, {}};
        LoadF(lower);
        LoadF(upper);
        while (lower.alive || upper.alive) {
            CursorF& s = !upper.alive || (lower.alive && Compare(lower.g, upper.g) <= 0) ? lower : upper;
            if (const Frac* E = Bound(); E && Compare(s.g, *E) > 0) {
                s.alive = false;
                continue;
            }
            if (includeExact_ || s.g.n != 0) EmitF(s.p, s.q, s.g, n1, nc1, nc2);
            // The next fraction of the sequence, away from V*.
            const i64 k = (nHi_ + s.nq) / s.q;
            if (k != 2 || !SkipRun(s)) {
                const i64 p = k * s.p - s.np, q = k * s.q - s.nq;
                s.np = s.p;
                s.nq = s.q;
                s.p = p;
                s.q = q;
            }
            LoadF(s);
        }
        return true;
    }

    // The walk of step 4 often meets a run of fractions in arithmetic
    // progression: when the next fraction is (2p - np) / (2q - nq), the
    // step C/D = (p - np) / (q - nq) with D > 0 repeats while the
    // denominator stays within nHi, t = 1..T, T = (nHi - q) / D (each next
    // multiplier (nHi + q_t - D) / q_t is 2 again: q_t + D <= nHi for
    // t < T, and nHi < 2 q_t + D holds at t = 0 and the more so after).
    // When every q_t is above nHi / 2, a fraction of the run has input
    // settings only with N31 = q_t (so q_t >= nLo) and N2_HS x N2_LS = p_t,
    // an even multiple of N2_HS: p_t divisible by 2 N2_HS for some N2_HS.
    // The fractions before the first such t have no plan at all, so the
    // walk moves straight to it (or to the run's end): the same walk,
    // without the points that hold nothing. True when it moved the cursor.
    template <class Cursor>
    bool SkipRun(Cursor& s) const {
        const i64 C = s.p - s.np, D = s.q - s.nq;
        if (D <= 0) return false;
        const i64 T = (nHi_ - s.q) / D;
        if (T < 3 || 2 * (s.q + D) <= nHi_) return false;
        const i64 tMin = s.q + D >= nLo_ ? 1 : (nLo_ - s.q + D - 1) / D;
        i64 best = T;
        for (std::uint32_t h = r_.HsMin; h <= r_.HsMax; ++h) {
            // p_t mod 2h, stepped by C mod 2h: the first t within one period.
            const i64 m = 2 * i64{h};
            i64 rest = (s.p + tMin * C) % m;  // p_t >= 0
            const i64 step = (C % m + m) % m;
            for (i64 t = tMin; t < tMin + m && t < best; ++t) {
                if (rest == 0) {
                    best = t;
                    break;
                }
                rest += step;
                if (rest >= m) rest -= m;
            }
        }
        if (best <= 1) return false;
        s.np = s.p + (best - 1) * C;
        s.nq = s.q + (best - 1) * D;
        s.p += best * C;
        s.q += best * D;
        return true;
    }

    // A point past the bound ends its side of the walk: in long double
    // when it is so by the margin of NeighboursBeyond (the bound of the
    // triple's start, which can only have fallen since), else exactly.
    void LoadF(CursorF& s) const {
        s.alive = InWindow(s.p, s.q);
        if (!s.alive) return;
        if (haveLimit_ && ErrorInLongDouble(static_cast<long double>(s.p) / s.q) > limitL_) {
            s.alive = false;
            return;
        }
        s.g = ErrorAt(s.p, s.q);
    }

    // Every input setting of the VCO FIN x p/q, in ranking order, into the
    // kept list until one ranks below its worst.
    // False when none of its input settings entered the list (nor could: a
    // plan that ranks after each of them cannot either).
    bool EmitF(i64 p, i64 q, const Frac& g, std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2) {
        FixedCandidate c;
        c.error = g;
        c.dist = DistAt(p, q);
        c.p = p;
        c.q = q;
        c.plan.N1_HS = n1;
        c.plan.NC1_LS = nc1;
        c.plan.NC2_LS = nc2;
        const i64 j0 = (nLo_ + q - 1) / q;
        if (const Candidate* worst = WorstKept()) {
            // No split ranks above the least N31 with the highest N2_HS:
            // when even that does not enter the list, none does.
            c.plan.N31 = static_cast<std::uint32_t>(std::min(j0 * q, nHi_));
            c.plan.N2_HS = r_.HsMax;
            if (!Before(c, *worst)) return false;
        }
        bool entered = false;
        for (i64 j = j0; j * q <= nHi_; ++j) {
            const i64 m = j * p;  // N2_HS x N2_LS
            for (std::uint32_t h = r_.HsMax; h >= r_.HsMin; --h) {
                if (m % h != 0) continue;
                const i64 l = m / h;
                if (l > r_.N2LsMax || !IsFeedbackLs(static_cast<std::uint32_t>(l), r_.N2LsMax)) continue;
                c.plan.N31 = static_cast<std::uint32_t>(j * q);
                c.plan.N2_HS = h;
                c.plan.N2_LS = static_cast<std::uint32_t>(l);
                if (!Keep(c)) return entered;
                entered = true;
            }
        }
        return entered;
    }

    // ---- an output whose T misses the window for every divider ----------
    // When no divider of one output (the outer one) brings its T into the
    // window with this N1_HS, each plan's outer divider puts T below the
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
    bool EdgeSearch(std::uint32_t n1, bool outerIsF2) {
        if (Bound() == nullptr) return false;
        const u128 uOut = outerIsF2 ? t_.u2 : t_.u1, vOut = outerIsF2 ? t_.v2 : t_.v1;
        // The outer dividers nearest the window from below and from above
        // (none puts T inside): each side's VCOs, walked from its edge.
        const i64 belowIndex = NcIndexAtOrBelow(r_.vcoMax / (n1 * (outerIsF2 ? F2_ : F1_)), ncTop_);
        const i64 aboveIndex = belowIndex + 1;
        constexpr std::size_t kMostOffered = 1 << 14;  // pairs of a VCO and an outer divider
        std::size_t offered = 0;
        for (int side = 0; side < 2; ++side) {
            const i64 near = side == 0 ? belowIndex : aboveIndex;
            if (near < 0 || near > i64{ncTop_}) continue;
            // Each VCO's plans are offered as soon as the walk meets it, so
            // that the bound falls on the way and the walk ends early.
            // False when the outer dividers within E are many (the
            // plans then lie about the inside of the window, not at its
            // edge: both outputs miss it, by errors of a balance).
            auto offer = [&](i64 p, i64 q) {
                for (i64 i = near; i >= 0 && i <= i64{ncTop_}; i += side == 0 ? -1 : 1) {
                    const std::uint32_t outer = NcValue(static_cast<std::uint32_t>(i));
                    const Frac eOut = Abs(Deviation(p, q, u64{n1} * outer, uOut, vOut));
                    const Frac* E = Bound();
                    if (E == nullptr || Compare(eOut, *E) > 0) break;
                    if (offered == kMostOffered) return false;
                    ++offered;
                    OfferInner(n1, outer, p, q, eOut, outerIsF2);
                }
                return true;
            };
            if (!EdgeVcos(u64{n1} * NcValue(static_cast<std::uint32_t>(near)), uOut, vOut, side == 0, offer)) {
                return false;
            }
        }
        return true;
    }

    // The VCOs FIN x p/q of the window with an input setting whose
    // eNear is within E, from the edge inwards, each handed to `offer`;
    // false when there are many, or when `offer` gives up.
    template <class Offer>
    bool EdgeVcos(u64 dNear, u128 uOut, u128 vOut, bool below, Offer& offer) {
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
            const Frac* E = Bound();
            if (E == nullptr) return 2;
            if (Compare(Abs(Deviation(p, q, dNear, uOut, vOut)), *E) > 0) return 1;
            if (HasInputSetting(p, q)) {
                if (taken == kMost) return 2;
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
        CursorF s = below ? CursorF{c, d, a, b, false, {}} : CursorF{a, b, c, d, false, {}};
        if (below && Rational(a, b) == edge) {
            if (const int t = take(a, b); t != 0) return t == 1;
        }
        for (int step = 0; step < kSteps; ++step) {
            if (const int t = take(s.p, s.q); t != 0) return t == 1;
            const i64 k = (nHi_ + s.nq) / s.q;
            if (k != 2 || !SkipRun(s)) {
                const i64 p = k * s.p - s.np, q = k * s.q - s.nq;
                s.np = s.p;
                s.nq = s.q;
                s.p = p;
                s.q = q;
            }
        }
        return false;
    }

    // N31 = j q and N2_HS x N2_LS = j p for some j: N2_LS = j p / N2_HS is
    // even exactly when j is a multiple of 2 N2_HS / gcd(2 N2_HS, p), and
    // the least such j gives the least N2_LS.
    bool HasInputSetting(i64 p, i64 q) const {
        const i64 j0 = (nLo_ + q - 1) / q;
        for (std::uint32_t h = r_.HsMin; h <= r_.HsMax; ++h) {
            const i64 step = static_cast<i64>(InputStep(h, static_cast<std::uint64_t>(p)));
            const i64 j = (j0 + step - 1) / step * step;
            if (j * q > nHi_) continue;
            const i64 l = j * p / h;
            if (l >= 2 && l <= r_.N2LsMax) return true;
        }
        return false;
    }

    // Every inner divider for the VCO FIN x p/q and this outer one (of
    // error e2 for its output) that can enter the list, as EdgeSearch says.
    void OfferInner(std::uint32_t n1, std::uint32_t outer, i64 p, i64 q, const Frac& e2, bool outerIsF2) {
        const u128 uIn = outerIsF2 ? t_.u1 : t_.u2, vIn = outerIsF2 ? t_.v1 : t_.v2;
        auto e1 = [&](i64 index) {
            return Abs(Deviation(p, q, u64{n1} * NcValue(static_cast<std::uint32_t>(index)), uIn, vIn));
        };
        const i64 top = ncTop_;
        // The index of least e1: it falls until the divider passes V / (N1_HS F).
        const long double x = static_cast<long double>(p) * static_cast<long double>(vIn) /
                              (static_cast<long double>(q) * n1 * static_cast<long double>(uIn));
        i64 m = std::clamp<i64>(static_cast<i64>(x / 2), 0, top);
        while (m > 0 && Compare(e1(m - 1), e1(m)) <= 0) --m;
        while (m < top && Compare(e1(m + 1), e1(m)) < 0) ++m;
        const Frac* E = Bound();
        if (E == nullptr || Compare(e1(m), *E) > 0) return;
        auto offer = [&](i64 index) {
            const Frac a = e1(index);
            const Frac* bound = Bound();
            if (bound == nullptr || Compare(a, *bound) > 0) return false;
            const Frac& g = Compare(a, e2) >= 0 ? a : e2;
            if (!includeExact_ && g.n == 0) return true;
            const std::uint32_t inner = NcValue(static_cast<std::uint32_t>(index));
            return outerIsF2 ? EmitF(p, q, g, n1, inner, outer) : EmitF(p, q, g, n1, outer, inner);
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
            for (i64 i = low; i <= high; ++i) {
                if (!offer(i)) return;
            }
        } else if (!offer(m)) {
            return;
        }
        for (i64 i = low - 1; i >= 0; --i) {
            if (!offer(i)) break;
        }
        for (i64 i = high + 1; i <= top; ++i) {
            if (!offer(i)) break;
        }
    }

    // Step 6: every VCO FIN x N2_HS x N2_LS / N31 of the window, sorted.
    struct ListedVco {
        double key;       // p / q, rounded
        u64 p;            // N2_HS x N2_LS
        std::uint32_t q;  // N31
        std::uint32_t h;  // N2_HS
    };
    static bool SameVco(const ListedVco& a, const ListedVco& b) { return u128(a.p) * b.q == u128(b.p) * a.q; }
    // At most a few thousand input settings meet the limits (a bound from
    // the values each divider may take).
    bool FewInputSettingsAllowed() const {
        constexpr u64 kFew = u64{1} << 14;
        u64 n31 = 0, hs = 0, ls = 0;
        if (!limits_.N31.only.empty()) {
            for (std::uint32_t v : limits_.N31.only) n31 += v >= nLo_ && v <= nHi_ ? 1 : 0;
        } else {
            n31 = static_cast<u64>(nHi_ - nLo_ + 1);
        }
        for (std::uint32_t h = r_.HsMin; h <= r_.HsMax; ++h) hs += limits_.N2_HS.Allows(h) ? 1 : 0;
        if (!limits_.N2_LS.only.empty()) {
            ls = limits_.N2_LS.only.size();
        } else {
            const u64 lo = std::max<u64>(2, limits_.N2_LS.Least()), hi = std::min<u64>(r_.N2LsMax, limits_.N2_LS.Most());
            ls = lo > hi ? 0 : (hi - lo) / 2 + 1;
        }
        return n31 * hs <= kFew && n31 * hs * ls <= kFew;
    }
    // Calls take(l) for every N2_LS from lo to hi (lo even) the limits allow.
    template <class Take>
    void AllowedN2Ls(u128 lo, u128 hi, Take&& take) const {
        if (!limited_) {
            for (u128 l = lo; l <= hi; l += 2) take(l);
            return;
        }
        const auto& only = limits_.N2_LS.only;
        if (!only.empty()) {
            for (auto it = std::lower_bound(only.begin(), only.end(), static_cast<std::uint32_t>(std::min<u128>(lo, ~std::uint32_t{0})));
                 it != only.end() && *it <= hi; ++it) {
                if (*it % 2 == 0 && limits_.N2_LS.Allows(*it)) take(u128{*it});
            }
            return;
        }
        const u128 from = std::max<u128>(lo, limits_.N2_LS.Least() + (limits_.N2_LS.Least() & 1));
        const u128 to = std::min<u128>(hi, limits_.N2_LS.Most());
        for (u128 l = from; l <= to; l += 2) take(l);
    }
    bool InputAllowed(i64 n31, std::uint32_t h) const {
        return !limited_ || (limits_.N31.Allows(static_cast<std::uint32_t>(n31)) && limits_.N2_HS.Allows(h));
    }

    void BuildVcoList() {
        constexpr u128 kMostListed = u128{1} << 24;
        // wmin <= h l / N31 <= wmax, l even from 2 to N2LsMax: counted
        // first, so that the list is allocated once.
        auto range = [&](i64 n31, std::uint32_t h, u128& lo, u128& hi) {
            if constexpr (kFixed) {
                const u128 num0 = t_.wn0 * u128(n31), den0 = t_.wd0 * h;
                const u128 num1 = t_.wn1 * u128(n31), den1 = t_.wd1 * h;
                lo = (num0 + den0 - 1) / den0;
                hi = num1 / den1;
            } else {
                // The same in exact integers, clamped to the N2_LS range
                // before they are narrowed.
                const Integer most(u64{r_.N2LsMax} + 2);
                const Integer n(static_cast<u64>(n31)), hh(u64{h});
                Integer l0 = CeilDiv(Num(vMinOverFin_) * n, Den(vMinOverFin_) * hh);
                Integer l1 = FloorDiv(Num(vMaxOverFin_) * n, Den(vMaxOverFin_) * hh);
                if (l0 > most) l0 = most;
                if (l1 > most) l1 = most;
                lo = ToU64(l0);
                hi = Sign(l1) < 0 ? 0 : ToU64(l1);
            }
            if (lo < 2) lo = 2;
            if (hi > r_.N2LsMax) hi = r_.N2LsMax;
            lo += lo & 1;
        };
        u128 total = 0;
        for (i64 n31 = nLo_; n31 <= nHi_; ++n31) {
            for (std::uint32_t h = r_.HsMax; h >= r_.HsMin; --h) {
                if (!InputAllowed(n31, h)) continue;
                u128 lo, hi;
                range(n31, h, lo, hi);
                if (lo > hi) continue;
                if (limited_) {
                    AllowedN2Ls(lo, hi, [&](u128) { ++total; });
                } else {
                    total += (hi - lo) / 2 + 1;
                }
            }
        }
        if (total > kMostListed) throw std::invalid_argument("search ranges too wide for the nearest-plan search");
        vcos_.reserve(static_cast<std::size_t>(total));
        for (i64 n31 = nLo_; n31 <= nHi_; ++n31) {
            for (std::uint32_t h = r_.HsMax; h >= r_.HsMin; --h) {
                if (!InputAllowed(n31, h)) continue;
                u128 lo, hi;
                range(n31, h, lo, hi);
                AllowedN2Ls(lo, hi, [&](u128 l) {
                    const u64 m = static_cast<u64>(h * l);
                    vcos_.push_back(ListedVco{static_cast<double>(m) / static_cast<double>(n31), m,
                                              static_cast<std::uint32_t>(n31), h});
                });
            }
        }
        // Sorted by the rounded value first: two values p/q of the chip lie
        // at least 2^-50.4 apart relatively (1 / (q q') against p/q below
        // FIN VCOmax / f3min^2), beyond a double's rounding, so the keys keep
        // their order. A pass in integers checks it, and the exact order is
        // the fallback for ranges where it would not hold.
        auto exactly = [](const ListedVco& a, const ListedVco& b) {
            const u128 x = u128(a.p) * b.q, y = u128(b.p) * a.q;
            if (x != y) return x < y;
            if (a.q != b.q) return a.q < b.q;
            return a.h > b.h;
        };
        std::sort(vcos_.begin(), vcos_.end(), [](const ListedVco& a, const ListedVco& b) {
            if (a.key != b.key) return a.key < b.key;
            if (a.q != b.q) return a.q < b.q;
            return a.h > b.h;
        });
        for (std::size_t i = 1; i < vcos_.size(); ++i) {
            const ListedVco &a = vcos_[i - 1], &b = vcos_[i];
            if (exactly(b, a) || (a.key == b.key && !SameVco(a, b))) {
                std::sort(vcos_.begin(), vcos_.end(), exactly);
                break;
            }
        }
        keys_.resize(vcos_.size());
        for (std::size_t i = 0; i < vcos_.size(); ++i) keys_[i] = vcos_[i].key;
        // Buckets of equal width over the keys, each with the first entry at
        // or above its lower end, so that a place is found in a step or two.
        if (keys_.empty()) return;
        std::size_t buckets = 1;
        while (buckets < keys_.size()) buckets *= 2;
        bucketLow_ = keys_.front();
        bucketWidth_ = (keys_.back() - keys_.front()) / static_cast<double>(buckets);
        bucketFirst_.assign(buckets + 1, 0);
        std::size_t k = 0;
        for (std::size_t b = 0; b <= buckets; ++b) {
            const double low = bucketLow_ + bucketWidth_ * static_cast<double>(b);
            while (k < keys_.size() && keys_[k] < low) ++k;
            bucketFirst_[b] = static_cast<std::uint32_t>(k);
        }
    }
    // The first entry whose key is at or above x (the end when none is).
    i64 PlaceInList(double x) const {
        const i64 n = static_cast<i64>(keys_.size());
        if (n == 0 || !(x > keys_.front())) return 0;
        if (x > keys_.back()) return n;
        i64 i = 0;
        if (bucketWidth_ > 0) {
            const double b = std::floor((x - bucketLow_) / bucketWidth_);
            const i64 top = static_cast<i64>(bucketFirst_.size()) - 1;
            i = bucketFirst_[static_cast<std::size_t>(std::clamp<i64>(static_cast<i64>(b), 0, top))];
        }
        while (i > 0 && keys_[i - 1] >= x) --i;
        while (i < n && keys_[i] < x) ++i;
        return i;
    }

    // Step 6 for one triple: the walk of step 4 over the list, from the
    // place of `r` (V* / FIN, when the long double test computed it).
    void WalkVcoList(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2, long double r) {
        const i64 n = static_cast<i64>(vcos_.size());
        auto below = [&](i64 k) { return AtOrBelowStart(static_cast<i64>(vcos_[k].p), vcos_[k].q); };
        auto above = [&](i64 k) { return AtOrAboveStart(static_cast<i64>(vcos_[k].p), vcos_[k].q); };
        i64 i = 0;
        if (quickUsable_) {
            i = PlaceInList(static_cast<double>(r));
            if (0 < i && i < n) {
                const ListedVco &low = vcos_[i - 1], &high = vcos_[i];
                if (NeighboursBeyond(static_cast<long double>(low.p) / low.q,
                                     static_cast<long double>(high.p) / high.q)) {
                    return;
                }
            }
        } else {
            i = std::partition_point(vcos_.begin(), vcos_.end(), [&](const ListedVco& v) {
                    return AtOrBelowStart(static_cast<i64>(v.p), v.q);
                }) - vcos_.begin();
        }
        // Now every entry below i lies at or below the start, every other
        // at or above it.
        const bool clear = quickUsable_ && 0 < i && i < n &&
                           ClearlyAround(r, static_cast<long double>(vcos_[i - 1].p) / vcos_[i - 1].q,
                                         static_cast<long double>(vcos_[i].p) / vcos_[i].q);
        if (!clear) {
            while (i > 0 && !below(i - 1)) --i;
            while (i < n && !above(i)) ++i;
        }

        i64 lo = i - 1, hi = i;
        Frac gLo, gHi;
        bool loAlive = lo >= 0, hiAlive = hi < n;
        if (loAlive) gLo = ErrorAt(static_cast<i64>(vcos_[lo].p), vcos_[lo].q);
        if (hiAlive) gHi = ErrorAt(static_cast<i64>(vcos_[hi].p), vcos_[hi].q);
        while (loAlive || hiAlive) {
            const bool takeLo = !hiAlive || (loAlive && Compare(gLo, gHi) <= 0);
            const Frac& g = takeLo ? gLo : gHi;
            if (const Frac* E = Bound(); E && Compare(g, *E) > 0) {
                (takeLo ? loAlive : hiAlive) = false;
                continue;
            }
            // The run of equal VCOs from here, away from the start.
            i64 first = takeLo ? lo : hi, last = first;
            if (takeLo) {
                while (first > 0 && SameVco(vcos_[first - 1], vcos_[lo])) --first;
            } else {
                while (last + 1 < n && SameVco(vcos_[last + 1], vcos_[hi])) ++last;
            }
            if (includeExact_ || g.n != 0) EmitListed(first, last, g, n1, nc1, nc2);
            if (takeLo) {
                lo = first - 1;
                loAlive = lo >= 0;
                if (loAlive) gLo = ErrorAt(static_cast<i64>(vcos_[lo].p), vcos_[lo].q);
            } else {
                hi = last + 1;
                hiAlive = hi < n;
                if (hiAlive) gHi = ErrorAt(static_cast<i64>(vcos_[hi].p), vcos_[hi].q);
            }
        }
    }
    // Entries first..last, one VCO in ranking order, until one ranks below
    // the worst kept.
    void EmitListed(i64 first, i64 last, const Frac& g, std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2) {
        FixedCandidate c;
        c.error = g;
        c.dist = DistAt(static_cast<i64>(vcos_[first].p), vcos_[first].q);
        c.plan.N1_HS = n1;
        c.plan.NC1_LS = nc1;
        c.plan.NC2_LS = nc2;
        for (i64 k = first; k <= last; ++k) {
            const ListedVco& v = vcos_[k];
            c.p = static_cast<i64>(v.p);
            c.q = v.q;
            c.plan.N31 = v.q;
            c.plan.N2_HS = v.h;
            c.plan.N2_LS = static_cast<std::uint32_t>(v.p / v.h);
            if (!Keep(c)) return;
        }
    }

    // The kept plans. A short list is a heap with the worst on top, and the
    // bound is that worst. A long one (Pooled) is a pool that grows to 1.5
    // times the count and is then cut back to the best `count` by a
    // selection (linear time, where a heap pays a logarithm for every plan
    // that enters); the bound is the count-th best of the last cut. Plans
    // only join the pool, so that plan stays at or below the count-th best
    // of everything kept later: a bound as sound as the heap's, if one that
    // falls in steps.
    bool Pooled() const { return count_ >= 1024; }
    const Candidate* WorstKept() const {
        if (Pooled()) return hasThreshold_ ? &threshold_ : nullptr;
        return heap_.size() == count_ ? &heap_.front() : nullptr;
    }
    void Compact() {
        auto before = [](const Candidate& a, const Candidate& b) { return Before(a, b); };
        const auto cut = heap_.begin() + static_cast<std::ptrdiff_t>(count_ - 1);
        std::nth_element(heap_.begin(), cut, heap_.end(), before);
        for (std::size_t i = count_; i < heap_.size(); ++i) kept_.Erase(heap_[i].plan);
        heap_.resize(count_);
        threshold_ = *cut;
        hasThreshold_ = true;
        ++boundVersion_;
    }

    bool DividersAllowed(const Plan& p) const {
        return limits_.N31.Allows(p.N31) && limits_.N2_HS.Allows(p.N2_HS) && limits_.N2_LS.Allows(p.N2_LS) &&
               limits_.N1_HS.Allows(p.N1_HS) && limits_.NC1_LS.Allows(p.NC1_LS) && limits_.NC2_LS.Allows(p.NC2_LS);
    }

    // Into the kept list when it ranks above the worst there (or the list
    // is not full). Returns false when it does not.
    bool Keep(const Candidate& c) {
        if (limited_ && !DividersAllowed(c.plan)) return true;  // refused: not a reason to stop any walk
        auto before = [](const Candidate& a, const Candidate& b) { return Before(a, b); };
        if (Pooled()) {
            if (hasThreshold_ && !Before(c, threshold_)) return false;
            if (!kept_.Insert(c.plan)) return true;  // met before
            if (heap_.empty() && count_ <= (std::size_t{1} << 20)) {
                heap_.reserve(count_ + count_ / 2);
                kept_.Reserve(count_ + count_ / 2);
            }
            heap_.push_back(c);
            if (heap_.size() == (hasThreshold_ ? count_ + count_ / 2 : count_)) Compact();
            return true;
        }
        const bool full = heap_.size() == count_;
        if (full && !Before(c, heap_.front())) return false;
        if (!kept_.Insert(c.plan)) return true;  // met before
        if (full) {
            std::pop_heap(heap_.begin(), heap_.end(), before);
            kept_.Erase(heap_.back().plan);
            heap_.back() = c;
        } else {
            heap_.push_back(c);
        }
        std::push_heap(heap_.begin(), heap_.end(), before);
        if (heap_.size() == count_) ++boundVersion_;
        return true;
    }

    // A point of the Farey walk: the fraction p/q of FIN, its neighbour on
    // the side the walk comes from, and its error.
    struct Cursor {
        i64 p, q;    // this point
        i64 np, nq;  // its neighbour towards V*
        bool alive;
        Rational V, g;
    };

    // ---- steps 4 to 6 in exact rationals ------------------------------------
    bool SearchVcoRational(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2) {
        if (quickUsable_ && BoundLong()) {
            const Quick quick = QuickTest(n1, nc1, nc2);
            if (quick == Quick::Beyond) return false;
            if (quick == Quick::NoVco) return true;
        }
        Rational t1 = Rational(n1 * nc1) * F1_;
        Rational t2 = Rational(n1 * nc2) * F2_;
        const Rational& tlo = t1 < t2 ? t1 : t2;
        const Rational& thi = t1 < t2 ? t2 : t1;
        finOverTlo_ = FIN_ / tlo;
        finOverThi_ = FIN_ / thi;
        // V*, clamped into the window, and the least error there is.
        Rational vStar = 2 * tlo * thi / (tlo + thi);
        if (vStar < r_.vcoMin) vStar = r_.vcoMin;
        if (vStar > r_.vcoMax) vStar = r_.vcoMax;
        const Rational r = vStar / FIN_;
        if (const Rational* E = Bound(); E && Error(r) > *E) return false;

        if (scanN31_ && !vcos_.empty()) {
            WalkVcoListRational(r, n1, nc1, nc2);
            return true;
        }
        if (scanN31_) {
            ScanN31(vStar, n1, nc1, nc2);
            return true;
        }
        i64 a, b, c, d;
        FareyBracket(Num(r), Den(r), nHi_, a, b, c, d);
        // A point without an input setting offers nothing; it matters only
        // as the place where its side may stop. One clearly inside the
        // window and clearly within the bound of this moment in long double
        // (by the margin of QuickTest; the bound can only fall, so a side
        // may walk on further than it must, never stop short) is passed
        // without its exact error.
        const bool quick = quickUsable_ && BoundLong();
        long double tloL = 0, thiL = 0, withinL = 0;
        if (quick) {
            const long double t1l = static_cast<long double>(n1) * nc1 * F1l_;
            const long double t2l = static_cast<long double>(n1) * nc2 * F2l_;
            tloL = t1l < t2l ? t1l : t2l;
            thiL = t1l < t2l ? t2l : t1l;
            withinL = boundL_ * (1 - 1e-12L) - 1e-16L;
        }
        auto passable = [&](const Cursor& s) {
            if (!quick || s.p <= 0 || HasInputSetting(s.p, s.q)) return false;
            const long double v = FINl_ * (static_cast<long double>(s.p) / s.q);
            if (!(v > vMinl_ * (1 + 1e-15L) && v < vMaxl_ * (1 - 1e-15L))) return false;
            const long double above = v / tloL - 1, below = 1 - v / thiL;
            return (above > below ? above : below) < withinL;
        };
        auto advance = [&](Cursor& s) {
            // The next fraction of the sequence, away from V* (past a run
            // without input settings, as in integers).
            const i64 k = (nHi_ + s.nq) / s.q;
            if (k != 2 || !SkipRun(s)) {
                const i64 p = k * s.p - s.np, q = k * s.q - s.nq;
                s.np = s.p;
                s.nq = s.q;
                s.p = p;
                s.q = q;
            }
        };
        Cursor lower{a, b, c, d, false, {}, {}};
        Cursor upper{c, d, a, b, false, {}, {}};
        Load(lower);
        Load(upper);
        while (lower.alive || upper.alive) {
            Cursor& s = !upper.alive || (lower.alive && lower.g <= upper.g) ? lower : upper;
            if (const Rational* E = Bound(); E && s.g > *E) {
                s.alive = false;
                continue;
            }
            if (includeExact_ || Sign(s.g) != 0) Emit(s, n1, nc1, nc2);
            advance(s);
            while (passable(s)) advance(s);
            Load(s);
        }
        return true;
    }

    // A test in long double that spares most triples the exact walk when
    // the bound is tight. Beyond: even the best VCO of the window misses the
    // bound (as SearchVco returning false). NoVco: no Farey fraction near
    // V* reaches it, so no plan of this triple can. Otherwise the exact walk
    // decides.
    //
    // Why NoVco is safe: the least error over the Farey fractions is at one
    // of the two neighbours of V*/FIN. The neighbours of the rounded value r
    // are the same, or, when a fraction f lies between V*/FIN and r, f is one
    // of them: fractions of order n lie at least 1/n^2 apart, relatively
    // more than 1e-12, and r is within 1e-18 of V*/FIN. The error at f is
    // then within 1e-18 of the least. Each error is computed within 1e-18
    // too, and the margin is 1e-16 plus 1e-12 of the bound.
    enum class Quick { Beyond, NoVco, Exact };
    Quick QuickTest(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2) const {
        const long double t1 = static_cast<long double>(n1) * nc1 * F1l_;
        const long double t2 = static_cast<long double>(n1) * nc2 * F2l_;
        const long double tlo = t1 < t2 ? t1 : t2, thi = t1 < t2 ? t2 : t1;
        auto error = [&](long double v) {
            const long double above = v / tlo - 1, below = 1 - v / thi;
            return above > below ? above : below;
        };
        const long double limit = boundL_ * (1 + 1e-12L) + 1e-16L;
        long double vStar = 2 * tlo * thi / (tlo + thi);
        if (vStar < vMinl_) vStar = vMinl_;
        if (vStar > vMaxl_) vStar = vMaxl_;
        if (error(vStar) > limit) return Quick::Beyond;
        int x = 0;
        const long double f = std::frexp(vStar / FINl_, &x);  // r = f x 2^x, 1/2 <= f < 1
        if (x > 60 || x < -60) return Quick::Exact;
        const i128 P = static_cast<i128>(static_cast<std::uint64_t>(std::ldexp(f, 64)));
        const i128 Q = i128(1) << (64 - x);
        i64 a, b, c, d;
        FareyBracket128(P, Q, nHi_, a, b, c, d);
        if (error(FINl_ * a / b) > limit && error(FINl_ * c / d) > limit) return Quick::NoVco;
        return Quick::Exact;
    }

    // The error at V = FIN x r.
    Rational Error(const Rational& r) const {
        Rational above = finOverTlo_ * r - 1;
        Rational below = 1 - finOverThi_ * r;
        return above > below ? above : below;
    }

    void Load(Cursor& s) {
        s.alive = false;
        if (s.p <= 0) return;
        const Rational r(s.p, s.q);  // already reduced: a Farey fraction
        if (r < vMinOverFin_) return;
        s.V = FIN_ * r;
        if (s.V > r_.vcoMax) return;
        s.g = Error(r);
        s.alive = true;
    }

    // Step 6's list in rationals: the windows's VCOs stay below 2^32 N31
    // over FIN (the list's p and q are then small), so it serves here too.
    bool ListFits() const { return vMaxOverFin_ * Integer(static_cast<u64>(nHi_)) < Rational(Integer(u64{1} << 40)); }

    // The walk of step 6 over the list, from r = V* / FIN clamped into the
    // window, in exact rationals: entries below the place lie below r,
    // the others at or above it, and each side stops at its first VCO past
    // the bound, as in integers.
    void WalkVcoListRational(const Rational& r, std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2) {
        const i64 n = static_cast<i64>(vcos_.size());
        auto value = [&](i64 k) {
            Rational x(Integer(vcos_[k].p), Integer(u64{vcos_[k].q}));
            Canonicalize(x);
            return x;
        };
        i64 i = 0;
        if (quickUsable_) {
            i = PlaceInList(ToDouble(r));
            // Both entries around the place past the bound in long double,
            // by the margin of QuickTest: no VCO of the list reaches it (as
            // NeighboursBeyond says for the integer walk).
            if (0 < i && i < n && BoundLong()) {
                const long double t1 = static_cast<long double>(n1) * nc1 * F1l_;
                const long double t2 = static_cast<long double>(n1) * nc2 * F2l_;
                const long double tlo = t1 < t2 ? t1 : t2, thi = t1 < t2 ? t2 : t1;
                const long double limit = boundL_ * (1 + 1e-12L) + 1e-16L;
                auto beyond = [&](i64 k) {
                    const long double v = FINl_ * (static_cast<long double>(vcos_[k].p) / vcos_[k].q);
                    const long double above = v / tlo - 1, below = 1 - v / thi;
                    return (above > below ? above : below) > limit;
                };
                if (beyond(i - 1) && beyond(i)) return;
            }
            while (i > 0 && !(value(i - 1) < r)) --i;
            while (i < n && value(i) < r) ++i;
        } else {
            i = std::partition_point(vcos_.begin(), vcos_.end(), [&](const ListedVco& v) {
                    Rational x(Integer(v.p), Integer(u64{v.q}));
                    Canonicalize(x);
                    return x < r;
                }) - vcos_.begin();
        }
        i64 lo = i - 1, hi = i;
        Rational gLo, gHi;
        bool loAlive = lo >= 0, hiAlive = hi < n;
        if (loAlive) gLo = Error(value(lo));
        if (hiAlive) gHi = Error(value(hi));
        while (loAlive || hiAlive) {
            const bool takeLo = !hiAlive || (loAlive && gLo <= gHi);
            const Rational& g = takeLo ? gLo : gHi;
            if (const Rational* E = Bound(); E && g > *E) {
                (takeLo ? loAlive : hiAlive) = false;
                continue;
            }
            i64 first = takeLo ? lo : hi, last = first;
            if (takeLo) {
                while (first > 0 && SameVco(vcos_[first - 1], vcos_[lo])) --first;
            } else {
                while (last + 1 < n && SameVco(vcos_[last + 1], vcos_[hi])) ++last;
            }
            if (includeExact_ || Sign(g) != 0) {
                Candidate c;
                c.error = g;
                c.V = FIN_ * value(first);
                c.dist = abs(c.V - r_.vcoMid);
                c.plan.N1_HS = n1;
                c.plan.NC1_LS = nc1;
                c.plan.NC2_LS = nc2;
                for (i64 k = first; k <= last; ++k) {
                    const ListedVco& v = vcos_[k];
                    c.plan.N31 = v.q;
                    c.plan.N2_HS = v.h;
                    c.plan.N2_LS = static_cast<std::uint32_t>(v.p / v.h);
                    if (!Keep(c)) break;
                }
            }
            if (takeLo) {
                lo = first - 1;
                loAlive = lo >= 0;
                if (loAlive) gLo = Error(value(lo));
            } else {
                hi = last + 1;
                hiAlive = hi < n;
                if (hiAlive) gHi = Error(value(hi));
            }
        }
    }

    // Step 6 in rationals: for each N31 and N2_HS, the VCOs FIN x N2_HS x
    // N2_LS / N31 step evenly with N2_LS: walked down and up from the N2_LS
    // nearest V*, each side while g <= E (g is monotone on each side of V*
    // here too).
    void ScanN31(const Rational& vStar, std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2) {
        Candidate c;
        c.plan.N1_HS = n1;
        c.plan.NC1_LS = nc1;
        c.plan.NC2_LS = nc2;
        // In long double first, with the margin of QuickTest: the error
        // grows on each side of V* (clamped into the window), so when the
        // four even values around the one nearest it (wide enough for any
        // rounding) all miss the bound or lie outside the window, every
        // other value does too.
        const bool quick = quickUsable_;
        long double tloL = 0, thiL = 0, limitL = 0, vStarL = 0;
        if (quick) {
            const long double t1 = static_cast<long double>(n1) * nc1 * F1l_;
            const long double t2 = static_cast<long double>(n1) * nc2 * F2l_;
            tloL = t1 < t2 ? t1 : t2;
            thiL = t1 < t2 ? t2 : t1;
            vStarL = ToLong(vStar);
        }
        auto missesInLong = [&](i64 n31, std::uint32_t h) {
            const long double unit = FINl_ * h / static_cast<long double>(n31);  // VCO per unit of N2_LS
            const long double l0 = 2 * std::floor(vStarL / unit / 2);
            for (int k = -2; k <= 4; k += 2) {
                const long double l = l0 + k;
                if (l < 2 || l > r_.N2LsMax) return false;
                const long double v = unit * l, above = v / tloL - 1, below = 1 - v / thiL;
                // Clearly outside the window: no plan (and every value
                // further out on that side lies outside too).
                if (v < vMinl_ * (1 - 1e-15L) || v > vMaxl_ * (1 + 1e-15L)) continue;
                if (!((above > below ? above : below) > limitL)) return false;
            }
            return true;
        };
        for (i64 n31 = nLo_; n31 <= nHi_; ++n31) {
            for (std::uint32_t h = r_.HsMax; h >= r_.HsMin; --h) {
                if (quick && BoundLong()) {
                    limitL = boundL_ * (1 + 1e-12L) + 1e-16L;
                    if (missesInLong(n31, h)) continue;
                }
                Rational step(h, n31);  // VCO / FIN per unit of N2_LS
                Canonicalize(step);
                const Rational lStar = vStar / (FIN_ * step);
                i64 start = 0;
                const Integer whole = Num(lStar) / Den(lStar);
                start = whole > r_.N2LsMax ? i64{r_.N2LsMax} : static_cast<i64>(ToI64(whole));
                start -= start % 2;
                for (int side = 0; side < 2; ++side) {
                    for (i64 l = side == 0 ? start : start + 2; l >= 2 && l <= r_.N2LsMax; l += side == 0 ? -2 : 2) {
                        const Rational ratio = step * l;
                        if (ratio < vMinOverFin_ && side == 0) break;
                        if (ratio < vMinOverFin_) continue;
                        c.V = FIN_ * ratio;
                        if (c.V > r_.vcoMax) {
                            if (side == 1) break;
                            continue;
                        }
                        c.error = Error(ratio);
                        if (const Rational* E = Bound(); E && c.error > *E) break;
                        if (!includeExact_ && Sign(c.error) == 0) continue;
                        c.dist = abs(c.V - r_.vcoMid);
                        c.plan.N31 = static_cast<std::uint32_t>(n31);
                        c.plan.N2_HS = h;
                        c.plan.N2_LS = static_cast<std::uint32_t>(l);
                        Keep(c);
                    }
                }
            }
        }
    }

    // Every input setting of the VCO FIN x p/q, in ranking order, into the
    // kept list until one ranks below its worst.
    void Emit(const Cursor& s, std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2) {
        Candidate c;
        c.error = s.g;
        c.V = s.V;
        c.dist = abs(s.V - r_.vcoMid);
        c.plan.N1_HS = n1;
        c.plan.NC1_LS = nc1;
        c.plan.NC2_LS = nc2;
        for (i64 j = (nLo_ + s.q - 1) / s.q; j * s.q <= nHi_; ++j) {
            const i64 m = j * s.p;  // N2_HS x N2_LS
            for (std::uint32_t h = r_.HsMax; h >= r_.HsMin; --h) {
                if (m % h != 0) continue;
                const i64 l = m / h;
                if (l > r_.N2LsMax || !IsFeedbackLs(static_cast<std::uint32_t>(l), r_.N2LsMax)) continue;
                c.plan.N31 = static_cast<std::uint32_t>(j * s.q);
                c.plan.N2_HS = h;
                c.plan.N2_LS = static_cast<std::uint32_t>(l);
                if (!Keep(c)) return;
            }
        }
    }


    static constexpr double kMargin = 1e-9;

    const Rational F1_;
    const Rational F2_;
    const Rational FIN_;
    SearchRanges r_;  // the VCO window narrowed by Prepare
    const std::size_t count_;
    const std::optional<Rational> maxError_;
    const bool includeExact_;
    // The user's limits on the dividers. The bands of f3 and of the VCO are
    // in r_ already (LimitedRanges); a plan with a divider they refuse is
    // never kept, and the walks pass such dividers without searching them.
    const PlanLimits limits_;
    const bool limited_;

    i64 nLo_ = 0, nHi_ = 0;      // N31 with f3 in range
    std::uint32_t ncTop_ = 0;    // the largest NC index
    Rational vMinOverFin_, vMaxOverFin_;
    bool doublesUsable_ = false;
    double F1d_ = 0, F2d_ = 0, vMind_ = 0, vMaxd_ = 0;
    std::uint64_t boundVersion_ = 0, doubleVersion_ = ~std::uint64_t{0};
    double boundD_ = 0;
    long double boundL_ = 0;  // the same bound in long double
    bool quickUsable_ = false;
    bool scanN31_ = false;  // step 6
    long double F1l_ = 0, F2l_ = 0, FINl_ = 0, vMinl_ = 0, vMaxl_ = 0;
    Rational finOverTlo_, finOverThi_;
    std::vector<Candidate> heap_;  // the best plans so far, worst on top
    PlanSet kept_;                 // the plans in heap_
    Candidate threshold_{};        // Pooled: the count-th best at the last cut
    bool hasThreshold_ = false;

    // The fixed-width search's own.
    FixedTerms t_;
    Frac maxErrorFixed_;
    u64 d1_ = 0, d2_ = 0;  // N1_HS x NC1_LS, N1_HS x NC2_LS of the triple of the moment
    bool ratioFits_ = false;
    u128 ratioN_ = 0, ratioD_ = 1;  // F1 / F2, when NC_LS x its numerator fits
    Rational boundQ_;      // the bound as a rational, of rationalVersion_
    std::uint64_t rationalVersion_ = ~std::uint64_t{0};
    std::vector<ListedVco> vcos_;  // step 6
    std::vector<double> keys_;     // their values, to find a place
    std::vector<std::uint32_t> bucketFirst_;
    double bucketLow_ = 0, bucketWidth_ = 0;
    long double finOverTloL_ = 0, finOverThiL_ = 0, limitL_ = 0;  // of the last BeyondInLongDouble
    long double invFinL_ = 0;                                     // 1 / FIN
    bool haveLimit_ = false;
    std::vector<bool> edgeDone_;  // by N1_HS: covered by EdgeSearch
    long double wMinL_ = 0, wMaxL_ = 0;  // the window / FIN in long double
    bool edgeVcoSought_[2] = {false, false}, edgeVcoFound_[2] = {false, false};
    Rational edgeVco_[2];    // FindEdgeVco's, from below and from above
    Rational plateauError_;  // EdgePlateau's
    Rational miss1_;  // SearchNc2's, kept to spare an allocation per NC1_LS
    int shift64_ = 0;  // see UseTerms; 0 when the bracket needs 128 bits
    long double shiftScale64_ = 1;  // 2^shift64_
    std::vector<Rational> leastMiss_;  // by 2 N1_HS (F1) and 2 N1_HS + 1 (F2): LeastMiss
};

// The search in integers where the inputs allow, otherwise in rationals.
std::vector<NearPlan> Search(const Rational& F1, const Rational& F2, const Rational& FIN, std::size_t count,
                             const std::optional<Rational>& maxError, const SearchRanges& ranges,
                             bool includeExact, const PlanLimits& limits) {
    if (!ranges.rationalArithmetic) {
        NearSearch<true> fixed(F1, F2, FIN, count, maxError, ranges, includeExact, limits);
        if (!fixed.Prepare()) return {};
        u64 pMax = 0, qMax = 0, dMax = 0, hMax = 0;
        fixed.Extents(pMax, qMax, dMax, hMax);
        const std::optional<Rational> maxQ =
            maxError ? std::optional<Rational>(Canonical(*maxError)) : std::nullopt;
        if (const std::optional<FixedTerms> terms =
                FixedTermsOf(Canonical(F1), Canonical(F2), Canonical(FIN), fixed.Ranges(), maxQ, pMax, qMax, dMax,
                             hMax)) {
            fixed.UseTerms(*terms);
            return fixed.Run();
        }
    }
    NearSearch<false> exact(F1, F2, FIN, count, maxError, ranges, includeExact, limits);
    if (!exact.Prepare()) return {};
    return exact.Run();
}

// The ranges narrowed by the bands of the limits: f3 (and N31's bounds,
// through f3 = FIN / N31) and the VCO. Only the dividers' own values are
// left to the search to refuse.
SearchRanges LimitedRanges(SearchRanges r, const Rational& FIN, const PlanLimits& limits) {
    if (limits.f3Min && *limits.f3Min > r.f3Min) r.f3Min = *limits.f3Min;
    if (limits.f3Max && *limits.f3Max < r.f3Max) r.f3Max = *limits.f3Max;
    if (limits.N31.Most() < r.N31Max) r.N31Max = limits.N31.Most();
    if (limits.N31.Least() > 1 && Sign(FIN) > 0) {
        const Rational most = FIN / Integer(u64{limits.N31.Least()});
        if (most < r.f3Max) r.f3Max = most;
    }
    if (limits.vcoMin && *limits.vcoMin > r.vcoMin) r.vcoMin = *limits.vcoMin;
    if (limits.vcoMax && *limits.vcoMax < r.vcoMax) r.vcoMax = *limits.vcoMax;
    return r;
}

}  // namespace

std::vector<NearPlan> FindNearestPlansWithin(const Rational& F1, const Rational& F2,
                                             const Rational& FIN, std::size_t count,
                                             const std::optional<Rational>& maxError,
                                             const SearchRanges& ranges) {
    return Search(F1, F2, FIN, count, maxError, ranges, true, PlanLimits{});
}

std::vector<NearPlan> FindNearestPlansWithin(const Rational& F1, const Rational& F2,
                                             const Rational& FIN, std::size_t count,
                                             const std::optional<Rational>& maxError,
                                             const SearchRanges& ranges, const PlanLimits& limits) {
    const Rational fin = Canonical(FIN);
    return Search(F1, F2, fin, count, maxError, LimitedRanges(ranges, fin, limits), true, limits);
}

std::vector<NearPlan> FindNearestPlans(const Rational& F1In, const Rational& F2In, const Rational& FINIn,
                                       std::size_t count, const std::optional<Rational>& maxError,
                                       const ExactSearchResult& exact) {
    return FindNearestPlans(F1In, F2In, FINIn, count, maxError, exact, PlanLimits{});
}

std::vector<NearPlan> FindNearestPlans(const Rational& F1In, const Rational& F2In, const Rational& FINIn,
                                       std::size_t count, const std::optional<Rational>& maxError,
                                       const ExactSearchResult& exact, const PlanLimits& limits) {
    const Rational F1 = Canonical(F1In), F2 = Canonical(F2In), FIN = Canonical(FINIn);
    if (count == 0 || Sign(F1) <= 0 || Sign(F2) <= 0 || Sign(FIN) <= 0) return {};
    if (maxError && Sign(Canonical(*maxError)) < 0) return {};
    if (exact.best.size() < count && exact.best.size() < exact.exactPlans) {
        return FindNearestPlans(F1, F2, FIN, count, maxError,
                                FindExactPlans(F1, F2, FIN, count, 0, limits), limits);  // too few listed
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
    std::vector<NearPlan> rest = Search(F1, F2, FIN, count - out.size(), maxError,
                                        LimitedRanges(SearchRanges{}, FIN, limits), false, limits);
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

}  // namespace search
