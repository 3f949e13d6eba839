// The input settings of one output setting under a list of N31: the k of
// each q met are found once, with the d that divide each, and counted by d
// as without limits; under an N2_LS bound too, each k tested as k p.
#include "search/exact/search.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace search::exact {

const ExactSearch::ListedK& ExactSearch::ListedFor(u32 q) {
    u32& slot = listedIndex_[q];
    if (slot != 0) return listed_[slot - 1];
    ListedK e;
    e.begin = static_cast<u32>(listedKs_.size());
    const auto& only = limits_.N31.only;
    const auto from = std::lower_bound(only.begin(), only.end(), nLo_);
    const auto to = std::upper_bound(from, only.end(), nHi_);
    const u32 kLo = (nLo_ + q - 1) / q, kMax = nHi_ / q;
    // The shorter way: through the list, or through the multiples of q.
    if (static_cast<u64>(to - from) <= u64{kMax} - kLo + 1) {
        for (auto it = from; it != to; ++it) {
            if (*it % q == 0) listedKs_.push_back(*it / q);
        }
    } else {
        for (u32 k = kLo; k <= kMax; ++k) {
            if (std::binary_search(from, to, k * q)) listedKs_.push_back(k);
        }
    }
    e.end = static_cast<u32>(listedKs_.size());
    listedDivisors_.resize(e.end);
    for (u32 i = e.begin; i < e.end; ++i) {
        const u32 k = listedKs_[i];
        for (u32 d = 1; d <= 2 * kHsMax; ++d) {
            if (!IsMultiple(k, d)) continue;
            listedDivisors_[i] |= u32{1} << d;
            if (e.count[d]++ == 0) e.first[d] = k;
        }
    }
    listed_.push_back(e);
    slot = static_cast<u32>(listed_.size());
    return listed_.back();
}

// N31 listed: the setting's input settings from the k of its q alone.
void ExactSearch::CountListed(Setting& s) {
    const ListedK& e = ListedFor(s.q);
    if (e.begin == e.end) return;
    u32 plans = 0, k0 = std::numeric_limits<u32>::max(), h0 = 0;
    const u32* ks = listedKs_.data();
    auto take = [&](u32 k, u32 h) {
        ++plans;
        if (k < k0) {
            k0 = k;
            h0 = h;
        }
    };
    // Every k of h by the table of its d.
    auto all = [&](u32 d, u32 h) {
        plans += e.count[d];
        if (e.count[d] != 0 && e.first[d] < k0) {
            k0 = e.first[d];
            h0 = h;
        }
    };
    const bool lsFree = limits_.N2_LS.Free(), lsListed = !limits_.N2_LS.only.empty();
    // h from 11 down, each a constant (as in Count); d = 0 counts nothing.
    if (lsFree) {
        auto free = [&]<u32 h>() {
            const u32 d = (hsAllowed_ >> h) & 1 ? kSmall.d[h][s.p % (2 * h)] : 0;
            s.d[h - kHsMin] = static_cast<std::uint8_t>(d);
            all(d, h);
        };
        ForEachHsDown(free);
        s.Counted(plans, k0, h0);
        return;
    }
    // Under an N2_LS bound: N2_LS = k p / h lies within lo..hi exactly when
    // k p does within lo h..hi h, tested on the k themselves, without a
    // quotient. Once the least k is past the bound at h, the lower h have
    // none either and keep d = 0.
    const u64 lo = limits_.N2_LS.lo, hi = limits_.N2_LS.hi, p = s.p;
    const u64 leastKp = u64{ks[e.begin]} * p, mostKp = u64{ks[e.end - 1]} * p;
    if (!lsListed && (leastKp > hi * kHsMax || mostKp < lo * kHsMin)) return;
    const u32* divisors = listedDivisors_.data();
    auto one = [&]<u32 h>() {
        if (!lsListed && leastKp > hi * h) return false;
        const u32 d = (hsAllowed_ >> h) & 1 ? kSmall.d[h][s.p % (2 * h)] : 0;
        s.d[h - kHsMin] = static_cast<std::uint8_t>(d);
        if (d == 0) return true;
        if (lsListed) {
            for (u32 i = e.begin; i < e.end; ++i) {
                const u32 k = ks[i];
                if (IsMultiple(k, d) && limits_.N2_LS.Allows(static_cast<u32>(u64{k} * s.p / h))) take(k, h);
            }
            return true;
        }
        if (leastKp >= lo * h && mostKp <= hi * h) {
            all(d, h);
            return true;
        }
        // The k within the bound that d divides, the least of them first
        // (the k ascend), without a branch on each.
        u32 n = 0, least = std::numeric_limits<u32>::max();
        for (u32 i = e.begin; i < e.end; ++i) {
            const u64 kp = u64{ks[i]} * p;
            if (kp > hi * h) break;
            const u32 hit = static_cast<u32>(kp >= lo * h) & (divisors[i] >> d);
            n += hit;
            least = std::min(least, hit != 0 ? ks[i] : std::numeric_limits<u32>::max());
        }
        plans += n;
        if (least < k0) {
            k0 = least;
            h0 = h;
        }
        return true;
    };
    ForEachHsDownWhile(one);
    s.Counted(plans, k0, h0);
}

}  // namespace search::exact
