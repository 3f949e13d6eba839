// The Farey sequence of order n (the fractions p/q >= 0 in lowest terms
// with q <= n, in increasing order) as the nearest-plan search walks it:
// every VCO a plan can have is FIN x p/q with q a divisor of its N31.
#pragma once

#include <cstdint>

#include "search/near/fractions.h"

namespace search::near {

// Adjacent fractions a/b <= P/Q < c/d of the sequence of order n, for
// P >= 0 and Q > 0: a Stern-Brocot descent that moves each bound as far as
// it can at once, so it takes as many steps as P/Q has partial quotients
// below n. T is i64, i128 or Integer; in i64 the products stay below 2^63
// when P x 2n does (a + c <= P/Q (b + d) + 1), in i128 likewise.
// (Defined at the end of this file.)
template <class T>
inline void FareyBracket(const T& P, const T& Q, i64 n, i64& a, i64& b, i64& c, i64& d);

// A point of a walk along the sequence: the fraction p/q and its
// neighbour np/nq on the side the walk comes from.
struct FareyStep {
    i64 p, q;
    i64 np, nq;
};

// The neighbour of p/q away from np/nq, in the sequence of order n: with
// k = (n + nq) / q it is (k p - np) / (k q - nq). The same formula gives the
// fraction before a/b from its successor c/d.
inline void StepOn(FareyStep& s, i64 n) {
    const i64 k = (n + s.nq) / s.q;
    const i64 p = k * s.p - s.np, q = k * s.q - s.nq;
    s.np = s.p;
    s.nq = s.q;
    s.p = p;
    s.q = q;
}

// What the run skip needs to know of the input settings: N31 from nLo to
// nHi (the order of the sequence), N2_HS from hsMin to hsMax.
struct RunRule {
    i64 nLo = 1, nHi = 1;
    std::uint32_t hsMin = 4, hsMax = 11;
};

// The walk often meets a run of fractions in arithmetic progression: when
// the next fraction is (2p - np) / (2q - nq), the step C/D = (p - np) /
// (q - nq) with D > 0 repeats while the denominator stays within nHi,
// t = 1..T, T = (nHi - q) / D (each next multiplier (nHi + q_t - D) / q_t
// is 2 again: q_t + D <= nHi for t < T, and nHi < 2 q_t + D holds at t = 0
// and the more so after). When every q_t is above nHi / 2, a fraction of
// the run has input settings only with N31 = q_t (so q_t >= nLo) and
// N2_HS x N2_LS = p_t, an even multiple of N2_HS: p_t divisible by 2 N2_HS
// for some N2_HS. The fractions before the first such t have no plan at
// all, so the walk moves straight to it (or to the run's end): the same
// walk, without the points that hold nothing. True when it moved s.
inline bool SkipRun(FareyStep& s, const RunRule& rule) {
    const i64 C = s.p - s.np, D = s.q - s.nq;
    if (D <= 0) return false;
    const i64 T = (rule.nHi - s.q) / D;
    if (T < 3 || 2 * (s.q + D) <= rule.nHi) return false;
    const i64 tMin = s.q + D >= rule.nLo ? 1 : (rule.nLo - s.q + D - 1) / D;
    i64 best = T;
    for (std::uint32_t h = rule.hsMin; h <= rule.hsMax; ++h) {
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

// The next fraction of the walk away from where it came from, past a run
// without input settings.
inline void Advance(FareyStep& s, const RunRule& rule) {
    const i64 k = (rule.nHi + s.nq) / s.q;
    if (k != 2 || !SkipRun(s, rule)) StepOn(s, rule.nHi);
}

// ---- the bracket, inline: the walk asks for one per triple -----------------------
namespace farey_detail {

inline i64 SmallOf(i64 x) { return x; }
inline i64 SmallOf(i128 x) { return static_cast<i64>(x); }
inline i64 SmallOf(const Integer& x) { return ToI64(x); }
inline i64 Wide(i64, i64 x) { return x; }
inline i128 Wide(i128, i64 x) { return x; }
inline Integer Wide(const Integer&, i64 x) { return Integer(static_cast<long>(x)); }

}  // namespace farey_detail

template <class T>
inline void FareyBracket(const T& P, const T& Q, i64 n, i64& a, i64& b, i64& c, i64& d) {
    using farey_detail::SmallOf;
    auto w = [&](i64 x) { return farey_detail::Wide(P, x); };
    a = SmallOf(T(P / Q));
    b = 1;
    c = a + 1;
    d = 1;
    while (b + d <= n) {
        if (w(a + c) * Q <= P * w(b + d)) {
            // Move a/b towards c/d: the largest k with (a + kc)/(b + kd) <=
            // P/Q, held to denominators up to n (k d <= n - b).
            const T k = (P * w(b) - Q * w(a)) / (Q * w(c) - P * w(d));
            const i64 room = n - b;
            const i64 step = k > w(room) || k * w(d) > w(room) ? room / d : SmallOf(k);
            a += step * c;
            b += step * d;
        } else {
            // Move c/d towards a/b: the largest k with (c + ka)/(d + kb) > P/Q.
            const T num = Q * w(c) - P * w(d), den = P * w(b) - Q * w(a);
            const i64 room = n - d;
            i64 step;
            if (den == 0) {
                step = room / b;
            } else {
                const T k = (num - 1) / den;
                step = k > w(room) || k * w(b) > w(room) ? room / b : SmallOf(k);
            }
            c += step * a;
            d += step * b;
        }
    }
}

}  // namespace search::near
