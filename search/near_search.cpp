// The nearest plans: a search that is exhaustive by construction, pruned by
// bounds that can only drop plans worse than those already kept.
//
// Notation. For output dividers N1 = N1_HS, NC1 = NC1_LS, NC2 = NC2_LS let
//   T1 = N1 x NC1 x F1,   T2 = N1 x NC2 x F2
// be the VCOs that would make each output exact. A plan with VCO V gives
// F1' = V / (N1 x NC1), so |F1' - F1| / F1 = |V / T1 - 1|, and its error is
//   g(V) = max(|V/T1 - 1|, |V/T2 - 1|) = max(V/Tlo - 1, 1 - V/Thi)
// with Tlo <= Thi the two of T1, T2. g is convex in V, falls until
// V* = 2 Tlo Thi / (Tlo + Thi) and rises after it.
//
// Why no better plan is missed. The search keeps the best `count` plans
// found so far; E is the error of the worst of them once there are `count`
// (before that, maxError or no bound). A plan with error above E can never
// enter the final list, and E only falls. Every skip below drops only plans
// whose error is provably above the E of that moment:
//  1. N1_HS: all of them, each skipped only when no NC1_LS (or no NC2_LS)
//     can bring its T within E of the VCO window at all.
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
//     of that sequence around V* (clamped into the window) by the
//     Stern-Brocot descent and walks the sequence down and up from there,
//     one neighbour at a time (none is skipped), each side until it leaves
//     the window or g exceeds E; g is monotone on each side of V*, so no
//     point further out can come back under E.
//  5. The input dividers of a VCO p/q: N31 = j x q for every j with N31 in
//     range, N2_HS x N2_LS = j x p, split every way the ranges allow. They
//     are tried in ranking order (N31 up, N2_HS down), and once one ranks
//     below the worst kept plan, all later ones do too. (When N31 has few
//     values, all above half the largest, ScanN31 replaces steps 4 and 5:
//     every N31 and N2_HS, N2_LS walked outward from V*.)
// Plans of error exactly E are never skipped (the comparisons are strict),
// so ties are ranked by the other keys as the order says, with two cuts
// that drop only plans `count` others outrank (Nc1Plateau, Nc2Plateau):
// when one output cannot reach the window and E is its least error, the
// plans of that error differ in the other output's divider alone.
//
// Order of work, for speed only: N1_HS by the least error it allows; a
// first pass with the two NC2_LS nearest the ideal one for each NC1_LS
// (for any VCO no other NC2_LS gives a smaller error, so this pass already
// finds the least error and brings E down to it); then a second pass over
// everything. A plan met twice is kept once.
//
// Arithmetic. Every plan kept is ranked in exact rationals (GMP). The walks
// of steps 2 and 3 first test in doubles, but
// stop only when the double says "outside" by a relative margin of 1e-9,
// millions of times the rounding of the few products involved; those tests
// are used only while every value is a normal double and E <= 1/2, so that
// no subtraction loses digits. QuickTest skips a triple in long double only
// with a margin (its comment says why that is safe). The Farey walk runs
// in 64-bit integers: p <= VCOmax / f3min (2,835,000 for the chip) and
// q <= 2^19.
#include "search/near_search.h"

#include "search/exact_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

namespace search {

namespace {

using i64 = std::int64_t;

// One plan and what ranks it.
struct Candidate {
    Rational error;
    Rational V;
    Rational dist;  // |V - the middle of the window|
    Plan plan;
};

// True when a ranks before b.
bool Before(const Candidate& a, const Candidate& b) {
    if (int c = Compare(a.error, b.error)) return c < 0;
    if (a.plan.N31 != b.plan.N31) return a.plan.N31 < b.plan.N31;
    if (a.plan.N1_HS != b.plan.N1_HS) return a.plan.N1_HS > b.plan.N1_HS;
    if (int c = Compare(a.dist, b.dist)) return c < 0;
    if (a.plan.N2_HS != b.plan.N2_HS) return a.plan.N2_HS > b.plan.N2_HS;
    if (int c = Compare(a.V, b.V)) return c < 0;
    if (a.plan.NC1_LS != b.plan.NC1_LS) return a.plan.NC1_LS < b.plan.NC1_LS;
    return a.plan.NC2_LS < b.plan.NC2_LS;
}

// A rational in the reduced form GMP's arithmetic needs: the caller's may
// have been built from two integers without it.
Rational Canonical(const Rational& q) {
    Rational c(q);
    Canonicalize(c);
    return c;
}

// The output low-speed dividers, 1 or even, by index: 0 -> 1, i -> 2i.
std::uint32_t NcValue(std::uint32_t index) { return index == 0 ? 1 : 2 * index; }

// The index of the largest divider value <= x, or -1 when x < 1; at most
// `top`.
i64 NcIndexAtOrBelow(const Rational& x, std::uint32_t top) {
    if (x < 1) return -1;
    const Integer half = Integer(Num(x) / Den(x)) / 2;  // floor(x) / 2
    if (half > top) return top;
    return static_cast<i64>(ToU64(half));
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

// The same for P/Q = M x 2^-k held in 128 bits, for the quick test of
// QuickMiss: P < 2^64, Q <= 2^80 and the fractions' terms below 2^42 keep
// every product below 2^125.
using i128 = __int128;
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

class NearSearch {
public:
    NearSearch(const Rational& F1, const Rational& F2, const Rational& FIN, std::size_t count,
               const std::optional<Rational>& maxError, const SearchRanges& ranges, bool includeExact)
        : F1_(Canonical(F1)), F2_(Canonical(F2)), FIN_(Canonical(FIN)), r_(ranges), count_(count),
          maxError_(maxError ? std::optional<Rational>(Canonical(*maxError)) : std::nullopt),
          includeExact_(includeExact) {}

    std::vector<NearPlan> Run() {
        if (count_ == 0 || Sign(F1_) <= 0 || Sign(F2_) <= 0 || Sign(FIN_) <= 0) return {};
        if (maxError_ && Sign(*maxError_) < 0) return {};
        if (r_.HsMin > r_.HsMax || r_.HsMin == 0 || r_.N2LsMax < 2 || r_.NcLsMax < 1) return {};
        if (Sign(r_.vcoMin) <= 0 || r_.vcoMin > r_.vcoMax || Sign(r_.f3Min) <= 0 || r_.f3Min > r_.f3Max) {
            return {};
        }
        // N31 with f3 = FIN / N31 in range.
        {
            const Rational lo = FIN_ / r_.f3Max;
            const Integer loInt = (Num(lo) + Den(lo) - 1) / Den(lo);
            const Rational hi = FIN_ / r_.f3Min;
            const Integer hiInt = Num(hi) / Den(hi);
            if (loInt > r_.N31Max || hiInt < 1 || loInt > hiInt) return {};
            nLo_ = loInt < 1 ? 1 : static_cast<i64>(ToU64(loInt));
            nHi_ = hiInt > r_.N31Max ? r_.N31Max : static_cast<i64>(ToU64(hiInt));
            if (nLo_ > nHi_) return {};
        }
        // The Farey walk's numerators stay below VCOmax / f3min; keep its
        // products well inside 64 bits.
        if (r_.vcoMax / r_.f3Min > Rational(Integer(1) << 40)) {
            throw std::invalid_argument("search ranges too wide for the nearest-plan search");
        }
        ncTop_ = r_.NcLsMax / 2;
        scanN31_ = nHi_ < 2 * nLo_ && nHi_ - nLo_ < 1024;
        vMinOverFin_ = r_.vcoMin / FIN_;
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

        // N1_HS in the order of the least error each can have, so that the
        // bound falls early; then the two passes (see Pass).
        std::vector<std::pair<Rational, std::uint32_t>> n1s;
        const Rational top(Integer(NcValue(ncTop_)));
        for (std::uint32_t n1 = r_.HsMax; n1 >= r_.HsMin; --n1) {
            Rational m1 = RangeMiss(n1 * F1_, n1 * top * F1_);
            Rational m2 = RangeMiss(n1 * F2_, n1 * top * F2_);
            n1s.emplace_back(m1 > m2 ? m1 : m2, n1);
        }
        std::stable_sort(n1s.begin(), n1s.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (Pass pass : {Pass::NearestNc2, Pass::Every}) {
            for (const auto& [least, n1] : n1s) {
                if (const Rational* E = Bound(); E && least > *E) break;
                SearchN1(n1, pass);
            }
        }

        std::sort_heap(heap_.begin(), heap_.end(), Before);
        std::vector<NearPlan> out;
        out.reserve(heap_.size());
        for (Candidate& c : heap_) {
            NearPlan p;
            p.plan = c.plan;
            p.F1_actual = c.V / Integer(std::uint64_t{c.plan.N1_HS} * c.plan.NC1_LS);
            p.F2_actual = c.V / Integer(std::uint64_t{c.plan.N1_HS} * c.plan.NC2_LS);
            p.error = c.error;
            out.push_back(std::move(p));
        }
        return out;
    }

private:
    // The first pass takes for each (N1_HS, NC1_LS) only the two NC2_LS
    // nearest the ideal one: enough for the least error (see step 3), and it
    // brings the bound down before the second pass takes every NC2_LS. A
    // plan met twice is kept once.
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
    const Rational* Bound() const {
        if (heap_.size() == count_) return &heap_.front().error;
        return maxError_ ? &*maxError_ : nullptr;
    }
    // The bound as a double, when the double tests may be used with it.
    bool BoundDouble(double& e) {
        const Rational* E = Bound();
        if (!doublesUsable_ || E == nullptr || *E > Rational(1, 2)) return false;
        if (boundVersion_ != doubleVersion_) {
            boundD_ = ToDouble(*E);
            boundL_ = ToLong(*E);
            doubleVersion_ = boundVersion_;
        }
        e = boundD_;
        return true;
    }
    // True when the list is full and its worst error is exactly `e`.
    bool BoundIs(const Rational& e) const {
        return heap_.size() == count_ && heap_.front().error == e;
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
        // Step 1: some output divider of this N1_HS must come within E.
        const Rational top(Integer(NcValue(ncTop_)));
        const Rational miss2 = RangeMiss(n1 * F2_, n1 * top * F2_);
        if (const Rational* E = Bound()) {
            if (RangeMiss(n1 * F1_, n1 * top * F1_) > *E || miss2 > *E) return;
        }
        // Step 2: NC1_LS outward from the middle of the window.
        const Rational centre = r_.vcoMid / (n1 * F1_);
        i64 down = NcIndexAtOrBelow(centre, ncTop_);
        i64 up = down + 1;
        bool downAlive = down >= 0, upAlive = up <= ncTop_;
        bool fromDown = true;
        while (downAlive || upAlive) {
            if (Sign(miss2) > 0 && BoundIs(miss2)) {
                Nc1Plateau(n1, miss2);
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
            SearchNc2(n1, nc1, pass);
            if (takeDown) {
                downAlive = --down >= 0;
            } else {
                upAlive = ++up <= ncTop_;
            }
        }
    }

    // No NC2_LS brings T2 into the window with this N1_HS, and the worst
    // kept error is exactly the least F2 error there is, `miss2`: that of
    // the NC2_LS nearest the window at the window's edge. A plan of this
    // N1_HS can then enter the list only with that error, so at that edge
    // VCO and with that NC2_LS, and only if F1 is within `miss2` there.
    // Those plans differ in NC1_LS alone, which ranks the lower first: the
    // first `count` such NC1_LS are all that can be listed.
    void Nc1Plateau(std::uint32_t n1, const Rational& miss2) {
        const bool below = n1 * F2_ < r_.vcoMin;
        const Rational& edge = below ? r_.vcoMin : r_.vcoMax;
        const std::uint32_t nc2 = below ? NcValue(ncTop_) : 1;
        const Rational unit = n1 * F1_;
        std::size_t taken = 0;
        for (i64 i = FirstIndexReaching(edge / (1 + miss2), unit); i <= ncTop_ && taken < count_; ++i) {
            const std::uint32_t nc1 = NcValue(static_cast<std::uint32_t>(i));
            if (miss2 < 1 && unit * nc1 * (1 - miss2) > edge) break;
            if (abs(edge / (unit * nc1) - 1) > miss2) continue;
            SearchVco(n1, nc1, nc2);
            ++taken;
        }
    }

    // Step 2's test: T1 in [VCOmin / (1 + E), VCOmax / (1 - E)].
    bool Nc1WithinBound(std::uint32_t n1, std::uint32_t nc1) {
        double e;
        if (BoundDouble(e)) {
            const double t1 = double(n1) * double(nc1) * F1d_;
            if (t1 * (1 + kMargin) < vMind_ / (1 + e)) return false;
            if (t1 * (1 - kMargin) > vMaxd_ / (1 - e)) return false;
            return true;
        }
        const Rational* E = Bound();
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
            if (t2 * (1 - kMargin) > jhi / (1 - e)) return false;
            return true;
        }
        const Rational* E = Bound();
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
        Rational miss1;
        const double t1d = double(n1) * double(nc1) * F1d_;
        if (!doublesUsable_ || t1d * (1 - kMargin) < vMind_ || t1d * (1 + kMargin) > vMaxd_) {
            miss1 = WindowMiss(Rational(n1 * nc1) * F1_);
        }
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
        if (down == -2) down = NcIndexAtOrBelow(Rational(nc1) * F1_ / F2_, ncTop_);
        i64 up = down + 1;
        bool downAlive = down >= 0, upAlive = up <= ncTop_;
        bool fromDown = true;
        while (downAlive || upAlive) {
            if (Sign(miss1) > 0 && BoundIs(miss1)) {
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
            if (abs(edge / (unit * nc2) - 1) > miss1) continue;
            SearchVco(n1, nc1, nc2);
            ++taken;
        }
    }

    // A point of the Farey walk: the fraction p/q of FIN, its neighbour on
    // the side the walk comes from, and its error.
    struct Cursor {
        i64 p, q;    // this point
        i64 np, nq;  // its neighbour towards V*
        bool alive;
        Rational V, g;
    };

    // Steps 4 and 5 for one triple. Returns false when no VCO of the window
    // brings it within the bound.
    bool SearchVco(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2) {
        double e;
        if (quickUsable_ && BoundDouble(e)) {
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

        if (scanN31_) {
            ScanN31(vStar, n1, nc1, nc2);
            return true;
        }
        i64 a, b, c, d;
        FareyBracket(Num(r), Den(r), nHi_, a, b, c, d);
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
            // The next fraction of the sequence, away from V*.
            const i64 k = (nHi_ + s.nq) / s.q;
            const i64 p = k * s.p - s.np, q = k * s.q - s.nq;
            s.np = s.p;
            s.nq = s.q;
            s.p = p;
            s.q = q;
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

    // Step 4 when N31 has few values, all above half the largest (a
    // reference above 1.05 GHz): most Farey fractions then have no multiple
    // of their denominator among them, and the walk would pass millions of
    // them. Instead, for each N31 and N2_HS, the VCOs FIN x N2_HS x N2_LS /
    // N31 step evenly with N2_LS: walked down and up from the N2_LS nearest
    // V*, each side while g <= E (g is monotone on each side of V* here
    // too).
    void ScanN31(const Rational& vStar, std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2) {
        Candidate c;
        c.plan.N1_HS = n1;
        c.plan.NC1_LS = nc1;
        c.plan.NC2_LS = nc2;
        for (i64 n31 = nLo_; n31 <= nHi_; ++n31) {
            for (std::uint32_t h = r_.HsMax; h >= r_.HsMin; --h) {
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

    // Into the kept list when it ranks above the worst there (or the list
    // is not full). Returns false when it does not.
    bool Keep(const Candidate& c) {
        const bool full = heap_.size() == count_;
        if (full && !Before(c, heap_.front())) return false;
        if (!kept_.insert(Key(c.plan)).second) return true;  // met before
        if (full) {
            std::pop_heap(heap_.begin(), heap_.end(), Before);
            kept_.erase(Key(heap_.back().plan));
            heap_.back() = c;
        } else {
            heap_.push_back(c);
        }
        std::push_heap(heap_.begin(), heap_.end(), Before);
        if (heap_.size() == count_) ++boundVersion_;
        return true;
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
                if (l % 2 != 0 || l < 2 || l > r_.N2LsMax) continue;
                c.plan.N31 = static_cast<std::uint32_t>(j * s.q);
                c.plan.N2_HS = h;
                c.plan.N2_LS = static_cast<std::uint32_t>(l);
                if (!Keep(c)) return;
            }
        }
    }

    using PlanKey = std::array<std::uint32_t, 6>;
    static PlanKey Key(const Plan& p) { return {p.N31, p.N2_HS, p.N2_LS, p.N1_HS, p.NC1_LS, p.NC2_LS}; }

    static constexpr double kMargin = 1e-9;

    const Rational F1_;
    const Rational F2_;
    const Rational FIN_;
    const SearchRanges& r_;
    const std::size_t count_;
    const std::optional<Rational> maxError_;
    const bool includeExact_;

    i64 nLo_ = 0, nHi_ = 0;      // N31 with f3 in range
    std::uint32_t ncTop_ = 0;    // the largest NC index
    Rational vMinOverFin_;
    bool doublesUsable_ = false;
    double F1d_ = 0, F2d_ = 0, vMind_ = 0, vMaxd_ = 0;
    std::uint64_t boundVersion_ = 0, doubleVersion_ = ~std::uint64_t{0};
    double boundD_ = 0;
    long double boundL_ = 0;  // the same bound in long double
    bool quickUsable_ = false;
    bool scanN31_ = false;  // step 4 by ScanN31
    long double F1l_ = 0, F2l_ = 0, FINl_ = 0, vMinl_ = 0, vMaxl_ = 0;
    Rational finOverTlo_, finOverThi_;
    std::vector<Candidate> heap_;  // the best plans so far, worst on top
    std::set<PlanKey> kept_;       // the plans in heap_
};

}  // namespace

std::vector<NearPlan> FindNearestPlansWithin(const Rational& F1, const Rational& F2,
                                             const Rational& FIN, std::size_t count,
                                             const std::optional<Rational>& maxError,
                                             const SearchRanges& ranges) {
    return NearSearch(F1, F2, FIN, count, maxError, ranges, true).Run();
}

std::vector<NearPlan> FindNearestPlans(const Rational& F1In, const Rational& F2In, const Rational& FINIn,
                                       std::size_t count, const std::optional<Rational>& maxError) {
    const Rational F1 = Canonical(F1In), F2 = Canonical(F2In), FIN = Canonical(FINIn);
    if (count == 0 || Sign(F1) <= 0 || Sign(F2) <= 0 || Sign(FIN) <= 0) return {};
    if (maxError && Sign(Canonical(*maxError)) < 0) return {};
    // The exact plans (error 0) come first, in the exact search's order,
    // which is this ranking for them; the nearest-plan search then fills
    // the rest of the list with plans of error above 0 only.
    const ExactSearchResult exact = FindExactPlans(F1, F2, FIN, count, 0);
    std::vector<NearPlan> out;
    out.reserve(exact.best.size());
    for (const Plan& p : exact.best) out.push_back(NearPlan{p, F1Of(p, FIN), F2Of(p, FIN), Rational(0)});
    if (exact.exactPlans >= count) return out;
    std::vector<NearPlan> rest =
        NearSearch(F1, F2, FIN, count - out.size(), maxError, SearchRanges{}, false).Run();
    for (NearPlan& p : rest) out.push_back(std::move(p));
    return out;
}

}  // namespace search
