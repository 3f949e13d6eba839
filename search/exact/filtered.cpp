// The input settings of one output setting under a bound or a list on N2_LS
// (or, walking, a list of N31), which the plain count cannot tell: the k
// of each N2_HS narrowed to those whose N2_LS the limits allow.
#include "search/exact/search.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace search::exact {
namespace {

// The k of one setting whose N2_LS = k p / h lies within lo..hi, by h: from
// max(kLo, ceil(lo h / p)) to min(kMax, floor(hi h / p)), each quotient one
// multiplication by a fixed-point ratio made once per setting. With
// hiRatio = ceil(hi 2^32 / p), h hiRatio / 2^32 exceeds hi h / p by less
// than h / 2^32 < 1 / p (p <= 11 x 2^20), too little to reach the next whole
// number, which lies at least 1 / p above; with loRatio = floor(lo 2^32 / p),
// h loRatio / 2^32 lies below lo h / p by less than that, so not at or
// below the whole number under it. The bounds are first brought within
// N2_LS's range (a bound beyond 2^20 binds as 2^20 or 2^20 + 1 would), so
// the products fit 64 bits.
struct LsWindow {
    u64 kLo = 0, kMax = 0, hiRatio = 0, loRatio = 0;
    LsWindow(u64 p, u64 kLo_, u64 kMax_, u32 lo, u32 hi)
        : kLo(kLo_),
          kMax(kMax_),
          hiRatio(((u64{std::min(hi, kLsMax)} << 32) + p - 1) / p),
          loRatio((u64{std::min(lo, kLsMax + 1)} << 32) / p) {}
    // min(kMax, floor(hi h / p)): it falls with h, and once it is below kLo
    // no lower h has any k either.
    u64 Top(u32 h) const { return std::min(kMax, (h * hiRatio) >> 32); }
    // max(kLo, ceil(lo h / p)), at most kMax + 1.
    u64 Bottom(u32 h) const { return std::clamp((h * loRatio + 0xffffffff) >> 32, kLo, kMax + 1); }
    // None at any h.
    bool Empty() const { return Top(kHsMax) < kLo || Bottom(kHsMin) > kMax; }
};

}  // namespace

bool ExactSearch::ValidFiltered(const Setting& s, u32 k, u32 h) const {
    const u32 d = s.d[h - kHsMin];
    if (k > s.kMax || d == 0 || k % d != 0) return false;
    return limits_.N31.Allows(k * s.q) && limits_.N2_LS.Allows(static_cast<u32>(u64{k} * s.p / h));
}

u32 ExactSearch::NextFiltered(const Setting& s, u32 h, u32 from) const {
    const u64 d = s.d[h - kHsMin];
    if (d == 0) return 0;
    // N2_LS = k p / h within its bounds: k from ceil(lo h / p) to floor(hi h / p).
    u64 lo = std::max<u64>({from, KLo(s), (u64{limits_.N2_LS.lo} * h + s.p - 1) / s.p});
    const u64 hi = std::min<u64>(s.kMax, u64{limits_.N2_LS.hi} * h / s.p);
    if (lo > hi) return 0;
    if (!limits_.N31.only.empty()) {
        const ListedK& e = Listed(s.q);
        const u32* ks = listedKs_.data();
        for (const u32* k = std::lower_bound(ks + e.begin, ks + e.end, lo); k != ks + e.end && *k <= hi; ++k) {
            if (*k % d == 0 && limits_.N2_LS.Allows(static_cast<u32>(u64{*k} * s.p / h))) return *k;
        }
        return 0;
    }
    if (!limits_.N2_LS.only.empty()) {
        const auto& only = limits_.N2_LS.only;
        for (auto it = std::lower_bound(only.begin(), only.end(), (lo * s.p + h - 1) / h); it != only.end(); ++it) {
            if (u64{*it} * h % s.p != 0) continue;
            const u64 k = u64{*it} * h / s.p;
            if (k > hi) break;
            if (k % d == 0) return static_cast<u32>(k);
        }
        return 0;
    }
    const u64 k = (lo + d - 1) / d * d;
    return k <= hi ? static_cast<u32>(k) : 0;
}

void ExactSearch::CountFiltered(Setting& s, u64 kLo) const {
    u32 plans = 0, k0 = std::numeric_limits<u32>::max(), h0 = 0;
    if (limits_.N2_LS.only.empty()) {
        // N2_LS bounded. h from 11 down, each a constant (as in Count), its k
        // those of the window; an h with none keeps d = 0. No branch but the
        // one on a new best: which h the bounds cut differs from one setting
        // to the next.
        const LsWindow w(s.p, kLo, s.kMax, limits_.N2_LS.lo, limits_.N2_LS.hi);
        if (w.Empty()) return;
        auto one = [&]<u32 h>() {
            const u32 d = (hsAllowed_ >> h) & 1 ? kSmall.d[h][s.p % (2 * h)] : 0;
            const u32 below = DivSmall(static_cast<u32>(w.Bottom(h)) - 1, d);  // Bottom >= kLo >= 1
            const u32 upTo = DivSmall(static_cast<u32>(w.Top(h)), d);
            const u32 n = upTo > below ? upTo - below : 0;  // d = 0 counts nothing
            s.d[h - kHsMin] = static_cast<std::uint8_t>(n != 0 ? d : 0);
            plans += n;
            const u32 first = (below + 1) * d;
            if (n != 0 && first < k0) {
                k0 = first;
                h0 = h;
            }
        };
        ForEachHsDown(one);
        s.Counted(plans, k0, h0);
        return;
    }
    // N2_LS listed (N31 listed is CountListed's): the k one after the other.
    for (u32 h = kHsMax; h >= kHsMin; --h) {
        const u32 d = (hsAllowed_ >> h) & 1 ? kSmall.d[h][s.p % (2 * h)] : 0;
        s.d[h - kHsMin] = static_cast<std::uint8_t>(d);
        const u32 first = NextFiltered(s, h, 0);
        if (first == 0) continue;
        if (first < k0) {
            k0 = first;
            h0 = h;
        }
        for (u32 k = first; k != 0; k = NextFiltered(s, h, k + 1)) ++plans;
    }
    s.Counted(plans, k0, h0);
}

}  // namespace search::exact
