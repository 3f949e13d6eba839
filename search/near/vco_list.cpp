// Step 6 of the argument (near_search.cpp): with few N31, all above half
// the largest, every VCO FIN x N2_HS x N2_LS / N31 of the window listed
// once, sorted, and the walk of step 4 over that list for each triple.
#include "search/near/search.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace search::near {

// The N2_LS that put FIN x h x N2_LS / N31 in the window, within the
// range and the bounds of the limits: even, from lo to hi (lo > hi when
// none is, or when the limits refuse this N31 or N2_HS).
template <class A>
void NearSearch<A>::LsWithin(i64 n31, std::uint32_t h, u128& lo, u128& hi) const {
    if constexpr (A::kFixed) {
        const u128 num0 = t_.wn0 * u128(n31), den0 = t_.wd0 * h;
        const u128 num1 = t_.wn1 * u128(n31), den1 = t_.wd1 * h;
        lo = (num0 + den0 - 1) / den0;
        hi = num1 / den1;
    } else {
        // In exact integers, clamped to the N2_LS range before they are
        // narrowed.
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
    if (limits_ != nullptr) {
        if (lo < limits_->N2_LS.Least()) lo = limits_->N2_LS.Least();
        if (hi > limits_->N2_LS.Most()) hi = limits_->N2_LS.Most();
        if (!InputAllowedN31H(n31, h)) hi = 0;
    }
    lo += lo & 1;
}

template <class A>
void NearSearch<A>::BuildVcoList() {
    constexpr u128 kMostListed = u128{1} << 24;
    // wmin <= h l / N31 <= wmax, l even from 2 to N2LsMax (LsWithin):
    // counted first, so that the list is allocated once.
    // Only the N31 whose N2_LS there can meet those the range and the
    // limits leave (N31Span; the others have lo > hi): under a bound
    // from below on N2_LS, a few thousand of the 2^19, each of which
    // costs divisions in exact integers on long inputs.
    const N31Spans spans = SpansOfN31();
    const i64 nFirst = spans.first, nLast = spans.last;
    auto within = [&](i64 n31, std::uint32_t h) { return spans.Within(n31, h); };
    u128 total = 0;
    for (i64 n31 = nFirst; n31 <= nLast; ++n31) {
        for (std::uint32_t h = r_.HsMax; h >= r_.HsMin; --h) {
            if (!within(n31, h)) continue;
            u128 lo, hi;
            LsWithin(n31, h, lo, hi);
            if (lo <= hi) total += (hi - lo) / 2 + 1;
        }
    }
    if (total > kMostListed) throw std::invalid_argument("search ranges too wide for the nearest-plan search");
    vcos_.reserve(static_cast<std::size_t>(total));
    for (i64 n31 = nFirst; n31 <= nLast; ++n31) {
        for (std::uint32_t h = r_.HsMax; h >= r_.HsMin; --h) {
            if (!within(n31, h)) continue;
            u128 lo, hi;
            LsWithin(n31, h, lo, hi);
            for (u128 l = lo; l <= hi; l += 2) {
                if (limits_ != nullptr && !limits_->N2_LS.Allows(static_cast<std::uint32_t>(l))) continue;
                const u64 m = static_cast<u64>(h * l);
                vcos_.push_back(ListedVco{static_cast<double>(m) / static_cast<double>(n31), m,
                                          static_cast<std::uint32_t>(n31), h});
            }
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
template <class A>
i64 NearSearch<A>::PlaceInList(double x) const {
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
template <class A>
void NearSearch<A>::WalkVcoList(std::uint32_t n1, std::uint32_t nc1, std::uint32_t nc2, long double r) {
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
    Err gLo, gHi;
    bool loAlive = lo >= 0, hiAlive = hi < n;
    if (loAlive) gLo = ErrorAt(static_cast<i64>(vcos_[lo].p), vcos_[lo].q);
    if (hiAlive) gHi = ErrorAt(static_cast<i64>(vcos_[hi].p), vcos_[hi].q);
    while (loAlive || hiAlive) {
        const bool takeLo = !hiAlive || (loAlive && Compare(gLo, gHi) <= 0);
        const Err& g = takeLo ? gLo : gHi;
        if (const Err* E = Bound(); E && Compare(g, *E) > 0) {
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
        if (includeExact_ || !IsZero(g.n)) EmitListed(&vcos_[first], &vcos_[last] + 1, g, n1, nc1, nc2);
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

// The settings from `first` to before `last`, of one VCO and in ranking
// order, until one ranks below the worst kept.
template <class A>
void NearSearch<A>::EmitListed(const ListedVco* first, const ListedVco* last, const Err& g, std::uint32_t n1,
                               std::uint32_t nc1, std::uint32_t nc2) {
    Candidate<A> c;
    c.error = g;
    c.dist = DistAt(static_cast<i64>(first->p), first->q);
    c.plan.N1_HS = n1;
    c.plan.NC1_LS = nc1;
    c.plan.NC2_LS = nc2;
    for (const ListedVco* k = first; k != last; ++k) {
        const ListedVco& v = *k;
        c.p = static_cast<i64>(v.p);
        c.q = v.q;
        c.plan.N31 = v.q;
        c.plan.N2_HS = v.h;
        c.plan.N2_LS = static_cast<std::uint32_t>(v.p / v.h);
        if (!InputAllowed(c.plan.N31, c.plan.N2_HS, c.plan.N2_LS)) continue;
        if (!Keep(c)) return;
    }
}
#define GPSDO_NEAR_VCO_LIST(A)                                                                        \
    template void NearSearch<A>::BuildVcoList();                                                         \
    template i64 NearSearch<A>::PlaceInList(double) const;                                               \
    template void NearSearch<A>::WalkVcoList(std::uint32_t, std::uint32_t, std::uint32_t, long double); \
    template void NearSearch<A>::LsWithin(i64, std::uint32_t, u128&, u128&) const;                     \
    template void NearSearch<A>::EmitListed(const ListedVco*, const ListedVco*, const Err&, std::uint32_t,  \
                                            std::uint32_t, std::uint32_t);
GPSDO_NEAR_VCO_LIST(FixedArithmetic)
GPSDO_NEAR_VCO_LIST(ExactArithmetic)
#undef GPSDO_NEAR_VCO_LIST

}  // namespace search::near
