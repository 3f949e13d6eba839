/*
 * Works out plans by exhaustive loops in exact rational arithmetic, as a reference for the tests.
 * Exact plans are made in two steps: BruteUnlimited collects output settings and the input
 * dividers that reach their VCO, then BruteExactPlans filters that result by limits, sorts it and
 * credits each output setting with its plans. Nearest plans come from BruteForceEach, which walks
 * the ranges once and keeps a bounded queue for each set of limits. Plans refer to their output
 * setting by index, so the filter step has to renumber them.
 */
#include "search/tests/brute_force.h"

#include <algorithm>
#include <limits>
#include <queue>
#include <tuple>
#include <utility>

#include "search/frequency_text.h"

namespace search::brute {

// Takes a whole number or "n/d", with no decimal point: 74.25 MHz is written Hz("74250000").
Rational Hz(const char* text) { return RationalFromText(text); }
Rational MHz(const char* text) { return Hz(text) * 1'000'000; }

std::string Show(const Plan& p) {
    return "N31 " + std::to_string(p.N31) + " N2_HS " + std::to_string(p.N2_HS) + " N2_LS " +
           std::to_string(p.N2_LS) + " N1_HS " + std::to_string(p.N1_HS) + " NC1_LS " + std::to_string(p.NC1_LS) +
           " NC2_LS " + std::to_string(p.NC2_LS);
}

bool Same(const Plan& a, const Plan& b) {
    return std::tie(a.N31, a.N2_HS, a.N2_LS, a.N1_HS, a.NC1_LS, a.NC2_LS) ==
           std::tie(b.N31, b.N2_HS, b.N2_LS, b.N1_HS, b.NC1_LS, b.NC2_LS);
}

// Relies on the reduced form: 4/2 must arrive as 2/1 for the denominator test to accept it.
bool LsValid(const Rational& value) {
    if (Den(value) != 1) return false;
    // Num gives a reference on one back end and a value on the other; a const reference serves
    // both, since it keeps a returned value alive.
    const Integer& n = Num(value);
    // The n >= 2 test keeps out zero and negative numbers, which would pass as even.
    return n == 1 || (n >= 2 && n <= kLsMax && DivisibleBy(n, 2));
}

// ---- the exact plans ------------------------------------------------------------
// Every exact plan by trying the dividers one by one. Only the last divider of
// each side is worked out, by an exact division whose result must be a valid
// divider: NC2_LS from the VCO that N1_HS and NC1_LS give, N2_LS from the
// VCO, N31 and N2_HS.
Unlimited BruteUnlimited(const Rational& F1, const Rational& F2, const Rational& FIN) {
    Unlimited result;
    const Rational vcoMin{Integer(kVcoMinHz)}, vcoMax{Integer(kVcoMaxHz)}, mid{Integer(kVcoMidHz)};
    for (std::uint32_t n1 = 4; n1 <= 11; ++n1) {
        for (std::uint32_t nc1 = 1; nc1 <= kLsMax; nc1 = nc1 == 1 ? 2 : nc1 + 2) {
            const Rational vco = F1 * Integer(std::uint64_t{n1} * nc1);
            // For a positive F1 the VCO grows with NC1_LS, so no later value can come back into
            // the window.
            if (vco > vcoMax) break;
            if (vco < vcoMin) continue;
            // F1 is exact by construction here, so only F2 needs solving. For 10 MHz and 125 MHz
            // with N1_HS 11 and NC1_LS 50, the VCO is 5.5 GHz and NC2_LS = 5500 / (125 * 11) = 4.
            const Rational nc2 = vco / (F2 * n1);
            if (!LsValid(nc2)) continue;
            // The plan count and the best plan start empty; BruteExactPlans fills them in after
            // ranking.
            result.outputs.push_back(
                {n1, nc1, static_cast<std::uint32_t>(ToU64(Num(nc2))), vco, abs(vco - mid), 0, std::nullopt});
        }
    }
    for (std::size_t o = 0; o < result.outputs.size(); ++o) {
        const BruteOutput& out = result.outputs[o];
        // N2_LS = VCO N31 / (FIN N2_HS) = P N31 / (Q N2_HS) with VCO / FIN = P / Q.
        const Rational ratio = out.vco / FIN;
        const Integer& P = Num(ratio);
        const Integer& Q = Den(ratio);
        Integer bottom[12];
        // Q N2_HS does not depend on N31, so the eight products are made once for each output
        // setting.
        for (std::uint32_t h = 4; h <= 11; ++h) bottom[h] = Q * h;
        Integer top, ls;
        for (std::uint32_t n31 = 1; n31 <= kN31Max; ++n31) {
            if (FIN > Integer(2'000'000) * n31) continue;  // f3 above 2 MHz
            if (FIN < Integer(2'000) * n31) break;         // f3 below 2 kHz
            top = P * n31;
            for (std::uint32_t h = 4; h <= 11; ++h) {
                // With VCO 5.5 GHz and FIN 10 MHz, P / Q is 550 / 1; N31 5 and N2_HS 11 give 2750
                // / 11 = 250, a valid N2_LS. N2_HS 4 leaves a remainder and is skipped.
                if (top % bottom[h] != 0) continue;
                ls = top / bottom[h];
                if (ls < 2 || ls > kLsMax || !DivisibleBy(ls, 2)) continue;
                result.found.push_back({{n31, h, static_cast<std::uint32_t>(ToU64(ls)), out.n1, out.nc1, out.nc2}, o});
            }
        }
    }
    return result;
}

BruteExact BruteExactPlans(Unlimited all, const Rational& FIN, const PlanLimits& l) {
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    BruteExact r;
    // Maps an old output index to its place in the filtered list, or kNone when the limits refuse
    // it.
    std::vector<std::size_t> index(all.outputs.size(), kNone);
    for (std::size_t o = 0; o < all.outputs.size(); ++o) {
        BruteOutput& out = all.outputs[o];
        if (!l.AllowsOutput(out.n1, out.nc1, out.nc2, out.vco)) continue;
        index[o] = r.outputs.size();
        // The entry in `all` is moved from and not read again; the plans below go through `index`
        // instead.
        r.outputs.push_back(std::move(out));
    }
    // The output side and the VCO are those of the output setting, allowed or not above.
    std::vector<Found> found;
    for (const Found& f : all.found) {
        if (index[f.output] == kNone) continue;
        if (l.AllowsInput(InputSetting{f.plan.N31, f.plan.N2_HS, f.plan.N2_LS}, FIN)) {
            found.push_back({f.plan, index[f.output]});
        }
    }
    // The ranking as defined: f3 highest, N1_HS highest, the VCO nearest the
    // middle, N2_HS highest, the lower VCO.
    std::sort(found.begin(), found.end(), [&](const Found& x, const Found& y) {
        const BruteOutput& ox = r.outputs[x.output];
        const BruteOutput& oy = r.outputs[y.output];
        // No two exact plans tie, so the unstable sort has one possible result: N1_HS and the VCO
        // fix NC1_LS and NC2_LS for given F1 and F2, and N31, N2_HS and the VCO fix N2_LS.
        if (x.plan.N31 != y.plan.N31) return x.plan.N31 < y.plan.N31;  // f3 = FIN / N31
        if (ox.n1 != oy.n1) return ox.n1 > oy.n1;
        if (ox.distance != oy.distance) return ox.distance < oy.distance;
        if (x.plan.N2_HS != y.plan.N2_HS) return x.plan.N2_HS > y.plan.N2_HS;
        return ox.vco < oy.vco;
    });
    for (const Found& f : found) {
        BruteOutput& out = r.outputs[f.output];
        // The plans come in ranked order, so the first one met for an output setting is its best,
        // and `ranked` ends up ordered by best plan.
        if (out.plans++ == 0) {
            out.best = f.plan;
            r.ranked.push_back(f.output);
        }
        r.plans.push_back(f.plan);
    }
    return r;
}

BruteExact BruteExactPlans(const Rational& F1, const Rational& F2, const Rational& FIN) {
    return BruteExactPlans(BruteUnlimited(F1, F2, FIN), FIN, PlanLimits{});
}

// ---- the nearest plans ----------------------------------------------------------
bool RanksBefore(const Ranked& a, const Ranked& b) {
    // Near plans can share a VCO yet differ in NC1_LS or NC2_LS, hence the two last keys. N2_LS
    // needs none: for one FIN it follows from V, N31 and N2_HS.
    if (a.error != b.error) return a.error < b.error;
    if (a.plan.N31 != b.plan.N31) return a.plan.N31 < b.plan.N31;
    if (a.plan.N1_HS != b.plan.N1_HS) return a.plan.N1_HS > b.plan.N1_HS;
    if (a.dist != b.dist) return a.dist < b.dist;
    if (a.plan.N2_HS != b.plan.N2_HS) return a.plan.N2_HS > b.plan.N2_HS;
    if (a.V != b.V) return a.V < b.V;
    if (a.plan.NC1_LS != b.plan.NC1_LS) return a.plan.NC1_LS < b.plan.NC1_LS;
    return a.plan.NC2_LS < b.plan.NC2_LS;
}

std::vector<std::vector<Ranked>> BruteForceEach(const Rational& F1, const Rational& F2, const Rational& FIN,
                                                std::size_t count, const std::optional<Rational>& maxError,
                                                const SearchRanges& r, const std::vector<const PlanLimits*>& limits) {
    using Queue = std::priority_queue<Ranked, std::vector<Ranked>, decltype(&RanksBefore)>;
    const std::size_t sets = limits.size();
    // Must come before the loops: with count 0 an empty queue would look full, and top() would be
    // called on it.
    if (count == 0) return std::vector<std::vector<Ranked>>(sets);
    // RanksBefore acts as "less", so the top of each queue is its worst kept plan, the one to drop
    // next.
    std::vector<Queue> queues(sets, Queue(&RanksBefore));
    // Which sets of limits allow the dividers chosen so far: the input side
    // and the VCO, then N1_HS, then NC1_LS. narrow() keeps, of the sets that
    // allowed the dividers before, those that pass `test` (a null set passes
    // every one), and tells whether any is left.
    const std::vector<char> every(sets, 1);
    std::vector<char> input(sets), n1Allowed(sets), nc1Allowed(sets);
    auto narrow = [&](std::vector<char>& allowed, const std::vector<char>& before, auto&& test) {
        bool some = false;
        for (std::size_t k = 0; k < sets; ++k) {
            allowed[k] = before[k] && (!limits[k] || test(*limits[k]));
            some = some || allowed[k];
        }
        return some;
    };
    std::vector<std::uint32_t> nc{1};
    for (std::uint32_t v = 2; v <= r.NcLsMax; v += 2) nc.push_back(v);
    // Each output's error depends on its own divider alone. With 9 values of NC_LS, 18 errors
    // serve all 81 pairs.
    std::vector<Rational> e1(nc.size()), e2(nc.size());
    for (std::uint32_t n31 = 1; n31 <= r.N31Max; ++n31) {
        const Rational f3 = FIN / n31;
        if (f3 < r.f3Min || f3 > r.f3Max) continue;
        for (std::uint32_t n2hs = r.HsMin; n2hs <= r.HsMax; ++n2hs) {
            for (std::uint32_t n2ls = 2; n2ls <= r.N2LsMax; n2ls += 2) {
                const Rational V = f3 * n2hs * n2ls;
                if (V < r.vcoMin || V > r.vcoMax) continue;
                if (!narrow(input, every, [&](const PlanLimits& l) {
                        return l.AllowsInput(InputSetting{n31, n2hs, n2ls}, FIN) && !(l.vcoMin && V < *l.vcoMin) &&
                               !(l.vcoMax && V > *l.vcoMax);
                    })) {
                    continue;
                }
                const Rational dist = abs(V - r.vcoMid);
                for (std::uint32_t n1 = r.HsMin; n1 <= r.HsMax; ++n1) {
                    if (!narrow(n1Allowed, input, [&](const PlanLimits& l) { return l.N1_HS.Allows(n1); })) continue;
                    for (std::size_t i = 0; i < nc.size(); ++i) {
                        // Relative error, so F1 and F2 must not be zero. An output of 500 Hz
                        // against a wanted 499 Hz gives 1/499.
                        e1[i] = abs(V / (n1 * nc[i]) - F1) / F1;
                        e2[i] = abs(V / (n1 * nc[i]) - F2) / F2;
                    }
                    for (std::size_t i1 = 0; i1 < nc.size(); ++i1) {
                        const std::uint32_t nc1 = nc[i1];
                        if (!narrow(nc1Allowed, n1Allowed, [&](const PlanLimits& l) { return l.NC1_LS.Allows(nc1); })) {
                            continue;
                        }
                        for (std::size_t i2 = 0; i2 < nc.size(); ++i2) {
                            const std::uint32_t nc2 = nc[i2];
                            // A plan is judged by the worse of its two outputs; an error equal to
                            // maxError is still accepted.
                            const Rational& worse = e1[i1] > e2[i2] ? e1[i1] : e2[i2];
                            if (maxError && worse > *maxError) continue;
                            const Ranked p{worse, V, dist, Plan{n31, n2hs, n2ls, n1, nc1, nc2}};
                            for (std::size_t k = 0; k < sets; ++k) {
                                if (!nc1Allowed[k] || (limits[k] && !limits[k]->NC2_LS.Allows(nc2))) continue;
                                Queue& best = queues[k];
                                // A full queue takes a plan only if it beats the worst one held,
                                // so no queue grows beyond `count`.
                                if (best.size() == count && !RanksBefore(p, best.top())) continue;
                                if (best.size() == count) best.pop();
                                best.push(p);
                            }
                        }
                    }
                }
            }
        }
    }
    std::vector<std::vector<Ranked>> lists;
    for (Queue& best : queues) {
        std::vector<Ranked> out(best.size());
        // The queue gives up its worst plan first, so the list is filled from the back to put the
        // best at index 0.
        for (std::size_t i = out.size(); i-- > 0;) {
            out[i] = best.top();
            best.pop();
        }
        lists.push_back(std::move(out));
    }
    return lists;
}

std::vector<Ranked> BruteForce(const Rational& F1, const Rational& F2, const Rational& FIN, std::size_t count,
                               const std::optional<Rational>& maxError, const SearchRanges& r,
                               const PlanLimits* limits) {
    // A null pointer still makes a list of one set, which allows every plan, so front() exists.
    return BruteForceEach(F1, F2, FIN, count, maxError, r, {limits}).front();
}

SearchRanges Small() {
    SearchRanges r;
    // Which bound stops N31 depends on FIN: at 1000 Hz, N31 40 still gives f3 25 Hz and this limit
    // stops it; at 400 Hz, f3 reaches its 20 Hz minimum at N31 20.
    r.N31Max = 40;
    r.N2LsMax = 64;
    r.NcLsMax = 16;
    r.f3Min = 20;
    r.f3Max = 250;
    r.vcoMin = 4850;
    r.vcoMax = 5670;
    // The midpoint of the window: (4850 + 5670) / 2.
    r.vcoMid = 5260;
    return r;
}

DividerLimit Between(std::uint32_t lo, std::uint32_t hi) {
    DividerLimit d;
    d.lo = lo;
    d.hi = hi;
    return d;
}
DividerLimit AtLeast(std::uint32_t lo) { return Between(lo, std::numeric_limits<std::uint32_t>::max()); }
DividerLimit AtMost(std::uint32_t hi) { return Between(0, hi); }
// The values may be given in any order; they are sorted before being stored.
DividerLimit Only(std::vector<std::uint32_t> values) {
    DividerLimit d;
    std::sort(values.begin(), values.end());
    d.only = std::move(values);
    return d;
}

}  // namespace search::brute
