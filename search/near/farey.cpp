#include "search/near/farey.h"

namespace search::near {

namespace {

inline i64 SmallOf(i64 x) { return x; }
inline i64 SmallOf(i128 x) { return static_cast<i64>(x); }
inline i64 SmallOf(const Integer& x) { return ToI64(x); }
inline i64 Wide(i64, i64 x) { return x; }
inline i128 Wide(i128, i64 x) { return x; }
inline Integer Wide(const Integer&, i64 x) { return Integer(static_cast<long>(x)); }

}  // namespace

template <class T>
void FareyBracket(const T& P, const T& Q, i64 n, i64& a, i64& b, i64& c, i64& d) {
    auto w = [&](i64 x) { return Wide(P, x); };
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
            i64 step = room / b;
            if (den != 0) {
                const T k = (num - 1) / den;
                if (k < w(step)) step = SmallOf(k);
            }
            c += step * a;
            d += step * b;
        }
    }
}

template void FareyBracket<i64>(const i64&, const i64&, i64, i64&, i64&, i64&, i64&);
template void FareyBracket<i128>(const i128&, const i128&, i64, i64&, i64&, i64&, i64&);
template void FareyBracket<Integer>(const Integer&, const Integer&, i64, i64&, i64&, i64&, i64&);

bool SkipRun(FareyStep& s, const RunRule& rule) {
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

}  // namespace search::near
