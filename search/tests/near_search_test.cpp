// The nearest plans: a plain enumeration of every plan over reduced ranges
// must give the same list, plan for plan; on the chip's own ranges, an
// independent search over N31 must find the same least error.
#include "search/near_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace search {
namespace {

struct Ranked {
    mpq_class error, V, dist;
    Plan plan;
};

// The ranking: error, then N31 up, N1_HS down, |VCO - middle| up, N2_HS
// down, VCO up, NC1_LS up, NC2_LS up.
bool RanksBefore(const Ranked& a, const Ranked& b) {
    if (a.error != b.error) return a.error < b.error;
    if (a.plan.N31 != b.plan.N31) return a.plan.N31 < b.plan.N31;
    if (a.plan.N1_HS != b.plan.N1_HS) return a.plan.N1_HS > b.plan.N1_HS;
    if (a.dist != b.dist) return a.dist < b.dist;
    if (a.plan.N2_HS != b.plan.N2_HS) return a.plan.N2_HS > b.plan.N2_HS;
    if (a.V != b.V) return a.V < b.V;
    if (a.plan.NC1_LS != b.plan.NC1_LS) return a.plan.NC1_LS < b.plan.NC1_LS;
    return a.plan.NC2_LS < b.plan.NC2_LS;
}

// Every plan within the ranges, the best `count` kept.
std::vector<Ranked> BruteForce(const mpq_class& F1, const mpq_class& F2, const mpq_class& FIN,
                               std::size_t count, const std::optional<mpq_class>& maxError,
                               const SearchRanges& r) {
    std::priority_queue<Ranked, std::vector<Ranked>, decltype(&RanksBefore)> best(&RanksBefore);
    std::vector<std::uint32_t> nc{1};
    for (std::uint32_t v = 2; v <= r.NcLsMax; v += 2) nc.push_back(v);
    for (std::uint32_t n31 = 1; n31 <= r.N31Max; ++n31) {
        const mpq_class f3 = FIN / n31;
        if (f3 < r.f3Min || f3 > r.f3Max) continue;
        for (std::uint32_t n2hs = r.HsMin; n2hs <= r.HsMax; ++n2hs) {
            for (std::uint32_t n2ls = 2; n2ls <= r.N2LsMax; n2ls += 2) {
                const mpq_class V = f3 * n2hs * n2ls;
                if (V < r.vcoMin || V > r.vcoMax) continue;
                for (std::uint32_t n1 = r.HsMin; n1 <= r.HsMax; ++n1) {
                    for (std::uint32_t nc1 : nc) {
                        const mpq_class e1 = abs(V / (n1 * nc1) - F1) / F1;
                        for (std::uint32_t nc2 : nc) {
                            const mpq_class e2 = abs(V / (n1 * nc2) - F2) / F2;
                            Ranked p{e1 > e2 ? e1 : e2, V, abs(V - r.vcoMid), Plan{n31, n2hs, n2ls, n1, nc1, nc2}};
                            if (maxError && p.error > *maxError) continue;
                            if (best.size() < count) {
                                best.push(p);
                            } else if (RanksBefore(p, best.top())) {
                                best.pop();
                                best.push(p);
                            }
                        }
                    }
                }
            }
        }
    }
    std::vector<Ranked> out(best.size());
    for (std::size_t i = out.size(); i-- > 0;) {
        out[i] = best.top();
        best.pop();
    }
    return out;
}

std::string Describe(const Plan& p) {
    return "N31 " + std::to_string(p.N31) + " N2 " + std::to_string(p.N2_HS) + "x" + std::to_string(p.N2_LS) +
           " N1 " + std::to_string(p.N1_HS) + " NC " + std::to_string(p.NC1_LS) + "/" + std::to_string(p.NC2_LS);
}

// Small enough to enumerate every plan: N31 up to 40, f3 20..250 Hz, N2_LS
// up to 64, NC_LS up to 16, the VCO 4,850..5,670 Hz. Every range still binds
// somewhere: N31 both by f3 and by its limit.
SearchRanges Small() {
    SearchRanges r;
    r.N31Max = 40;
    r.N2LsMax = 64;
    r.NcLsMax = 16;
    r.f3Min = 20;
    r.f3Max = 250;
    r.vcoMin = 4850;
    r.vcoMax = 5670;
    r.vcoMid = 5260;
    return r;
}

void ExpectSameList(const mpq_class& F1, const mpq_class& F2, const mpq_class& FIN, std::size_t count,
                    const std::optional<mpq_class>& maxError, const SearchRanges& r) {
    const std::vector<Ranked> expected = BruteForce(F1, F2, FIN, count, maxError, r);
    const std::vector<NearPlan> got = FindNearestPlansWithin(F1, F2, FIN, count, maxError, r);
    const std::string what = "F1 " + F1.get_str() + " F2 " + F2.get_str() + " FIN " + FIN.get_str() +
                             " count " + std::to_string(count) +
                             (maxError ? " max " + maxError->get_str() : std::string());
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const Plan& g = got[i].plan;
        const Plan& e = expected[i].plan;
        const bool same = g.N31 == e.N31 && g.N2_HS == e.N2_HS && g.N2_LS == e.N2_LS && g.N1_HS == e.N1_HS &&
                          g.NC1_LS == e.NC1_LS && g.NC2_LS == e.NC2_LS;
        ASSERT_TRUE(same) << what << ", place " << i << ": " << Describe(g) << " instead of " << Describe(e);
        ASSERT_EQ(got[i].error, expected[i].error) << what << ", place " << i;
        const mpq_class V = FIN * g.N2_HS * g.N2_LS / g.N31;
        EXPECT_EQ(got[i].F1_actual, V / (g.N1_HS * g.NC1_LS)) << what;
        EXPECT_EQ(got[i].F2_actual, V / (g.N1_HS * g.NC2_LS)) << what;
    }
}

TEST(NearestPlans, AgreeWithEveryPlanEnumerated) {
    struct Case {
        mpq_class F1, F2, FIN;
        std::size_t count;
        std::optional<mpq_class> maxError;
    };
    const mpq_class k1000(1000);
    const Case cases[] = {
        {mpq_class(100), mpq_class(77), k1000, 10, {}},
        {mpq_class(333), mpq_class(1000, 7), k1000, 25, {}},
        {mpq_class(1400), mpq_class(30), k1000, 10, {}},
        {mpq_class(250), mpq_class(250), k1000, 40, {}},            // many exact plans, ties at 0
        {mpq_class(60), mpq_class(121, 2), mpq_class(997), 15, {}},
        {mpq_class(10), mpq_class(500), k1000, 30, {}},             // F1 out of reach below
        {mpq_class(500), mpq_class(10), k1000, 30, {}},             // F2 out of reach below
        {mpq_class(2000), mpq_class(100), k1000, 30, {}},           // F1 out of reach above
        {mpq_class(100), mpq_class(9000), mpq_class(2001, 2), 30, {}},  // F2 far above
        {mpq_class(5), mpq_class(3000), k1000, 12, {}},             // both out of reach
        {mpq_class(123), mpq_class(456), mpq_class(3000), 1, {}},
        {mpq_class(123), mpq_class(456), mpq_class(500), 200, {}},
        {mpq_class(777, 10), mpq_class(888, 10), k1000, 50, mpq_class(1, 100)},
        {mpq_class(777, 10), mpq_class(888, 10), k1000, 50, mpq_class(1, 1000000)},  // none that close
        {mpq_class(250), mpq_class(125), k1000, 50, mpq_class(0)},  // exact plans only
    };
    for (const Case& c : cases) ExpectSameList(c.F1, c.F2, c.FIN, c.count, c.maxError, Small());
}

TEST(NearestPlans, AgreeWithEveryPlanEnumeratedOnRandomInputs) {
    std::mt19937 rng(13);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int i = 0; i < 12; ++i) {
        const mpq_class F1(pick(2000, 150000), 100), F2(pick(2000, 150000), 100);
        const mpq_class FIN(pick(400, 6000));
        const std::size_t count = static_cast<std::size_t>(pick(1, 60));
        mpq_class f1 = F1, f2 = F2;
        f1.canonicalize();
        f2.canonicalize();
        ExpectSameList(f1, f2, FIN, count, std::nullopt, Small());
    }
}

}  // namespace
}  // namespace search

namespace search {
namespace {

// The least error on the chip's own ranges, found another way: for every
// output triple that can come within `bound` of the window, every N31 and
// N2_HS, the even N2_LS on each side of the VCO that balances the two
// errors (the error is convex in N2_LS, so one of those two is the best),
// kept inside the VCO window. A double estimate picks the candidates; the
// exact error decides among them.
mpq_class LeastErrorByN31(const mpq_class& F1, const mpq_class& F2, const mpq_class& FIN,
                          const mpq_class& bound) {
    const mpq_class vMin{mpz_class(kVcoMinHz)}, vMax{mpz_class(kVcoMaxHz)};
    // The NC_LS whose T = F x N1_HS x NC_LS lies within `bound` of the window.
    auto ncValues = [&](std::uint32_t n1, const mpq_class& F) {
        const mpq_class lo = vMin / ((1 + bound) * F * n1), hi = vMax / ((1 - bound) * F * n1);
        const mpz_class first = (lo.get_num() + lo.get_den() - 1) / lo.get_den();
        const mpz_class last = hi.get_num() / hi.get_den();
        std::vector<std::uint32_t> out;
        for (std::uint32_t nc = 1; nc <= kLsMax; nc = nc == 1 ? 2 : nc + 2) {
            if (nc > last) break;
            if (nc >= first) out.push_back(nc);
        }
        return out;
    };
    const mpz_class nLoZ = (FIN.get_num() + 2'000'000 * FIN.get_den() - 1) / (2'000'000 * FIN.get_den());
    const std::uint32_t nLo = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(nLoZ.get_ui()));
    const mpz_class nHiZ = FIN.get_num() / (2'000 * FIN.get_den());
    const std::uint32_t nHi = std::min<std::uint32_t>(kN31Max, static_cast<std::uint32_t>(nHiZ.get_ui()));
    mpq_class least = bound + 1;
    double leastD = least.get_d();
    for (std::uint32_t n1 = kHsMin; n1 <= kHsMax; ++n1) {
        for (std::uint32_t nc1 : ncValues(n1, F1)) {
            for (std::uint32_t nc2 : ncValues(n1, F2)) {
                const mpq_class t1 = F1 * n1 * nc1, t2 = F2 * n1 * nc2;
                const mpq_class lo = t1 < t2 ? t1 : t2, hi = t1 < t2 ? t2 : t1;
                if ((hi - lo) / (hi + lo) > bound) continue;  // no VCO at all does better
                const mpq_class vStar = 2 * lo * hi / (lo + hi);
                const double lod = lo.get_d(), hid = hi.get_d(), fin = FIN.get_d();
                for (std::uint32_t n31 = nLo; n31 <= nHi; ++n31) {
                    for (std::uint32_t h = kHsMin; h <= kHsMax; ++h) {
                        const mpq_class unit = FIN * h / n31;  // VCO per unit of N2_LS
                        const mpq_class lStar = vStar / unit;
                        const mpq_class lMinQ = vMin / unit, lMaxQ = vMax / unit;
                        mpz_class lMin = (lMinQ.get_num() + lMinQ.get_den() - 1) / lMinQ.get_den();
                        mpz_class lMax = lMaxQ.get_num() / lMaxQ.get_den();
                        if (lMin % 2 != 0) lMin += 1;
                        if (lMax % 2 != 0) lMax -= 1;
                        if (lMin > lMax) continue;
                        mpz_class below = lStar.get_num() / lStar.get_den();
                        if (below % 2 != 0) below -= 1;
                        for (mpz_class l : {below, mpz_class(below + 2)}) {
                            if (l < lMin) l = lMin;
                            if (l > lMax) l = lMax;
                            const double v = fin * h * l.get_d() / n31;
                            const double e = std::max(v / lod - 1, 1 - v / hid);
                            if (e > leastD * (1 + 1e-9) + 1e-15) continue;
                            const mpq_class V = unit * l;
                            const mpq_class a = V / lo - 1, b = 1 - V / hi;
                            const mpq_class exact = a > b ? a : b;
                            if (exact < least) {
                                least = exact;
                                leastD = least.get_d();
                            }
                        }
                    }
                }
            }
        }
    }
    return least;
}

TEST(NearestPlans, LeastErrorOnTheChipsRangesAgreesWithASearchOverN31) {
    struct Case {
        mpq_class F1, F2, FIN;
    };
    const Case cases[] = {
        {mpq_class(24'576'000), mpq_class(22'579'200), mpq_class(10'000'000)},  // the audio families
        {mpq_class(10'000'000), mpq_class(10'000'001), mpq_class(10'000'000)},
        {mpq_class(77'777'777), mpq_class(1'234'567), mpq_class(13'000'000)},
        {mpq_class(200'000'000), mpq_class(125'000'000), mpq_class(10'000'000)},  // no exact plan
        {mpq_class(155'520'000), mpq_class(100'000'000, 3), mpq_class(19'440'000)},
        {mpq_class(2'000'000'000), mpq_class(100'000'000), mpq_class(10'000'000)},  // F1 out of reach
    };
    for (const Case& c : cases) {
        const std::vector<NearPlan> near = FindNearestPlans(c.F1, c.F2, c.FIN, 1, std::nullopt);
        ASSERT_EQ(near.size(), 1u);
        const mpq_class& found = near[0].error;
        EXPECT_EQ(LeastErrorByN31(c.F1, c.F2, c.FIN, found), found)
            << "F1 " << c.F1 << " F2 " << c.F2 << " FIN " << c.FIN;
    }
}

// Known answers: 10 MHz and 10.000001 MHz are best made by one exact output
// and the other 100 ppb off (1/10,000,001 exactly); then the ranking among
// plans of equal error: N31, N1_HS, the VCO nearest 5.26 GHz, N2_HS.
TEST(NearestPlans, TenMegahertzAndOneHertzMore) {
    const std::vector<NearPlan> near =
        FindNearestPlans(mpq_class(10'000'000), mpq_class(10'000'001), mpq_class(10'000'000), 9, std::nullopt);
    ASSERT_EQ(near.size(), 9u);
    for (const NearPlan& p : near) EXPECT_EQ(p.error, mpq_class(1, 10'000'001));
    EXPECT_EQ(near[0].F1_actual, 10'000'000);
    EXPECT_EQ(near[0].F2_actual, 10'000'000);
    const std::vector<std::array<std::uint32_t, 6>> expected{
        // N31, N2_HS, N2_LS, N1_HS, NC1_LS, NC2_LS
        {5, 11, 240, 11, 48, 48},  // 5.28 GHz
        {5, 10, 264, 11, 48, 48},
        {5, 8, 330, 11, 48, 48},
        {5, 6, 440, 11, 48, 48},
        {5, 5, 528, 11, 48, 48},
        {5, 4, 660, 11, 48, 48},
        {5, 11, 230, 11, 46, 46},  // 5.06 GHz: 200 MHz from the middle
        {5, 5, 506, 11, 46, 46},
        {5, 11, 250, 11, 50, 50},  // 5.5 GHz: 240 MHz from it
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Plan& p = near[i].plan;
        EXPECT_EQ((std::array<std::uint32_t, 6>{p.N31, p.N2_HS, p.N2_LS, p.N1_HS, p.NC1_LS, p.NC2_LS}),
                  expected[i])
            << "place " << i;
    }
}

}  // namespace
}  // namespace search

namespace search {
namespace {

// FindNearestPlans takes the exact plans from the exact search and the rest
// from the nearest-plan search; the nearest-plan search alone, exact plans
// included, must give the same list.
TEST(NearestPlans, ExactPlansFirstThenTheNearest) {
    struct Case {
        mpq_class F1, F2;
        std::uint64_t exactPlans;
        std::size_t count;
    };
    const Case cases[] = {
        {mpq_class(42'539'125), mpq_class(340'313'000, 9), 2, 20},
        {mpq_class(3'902'784), mpq_class(7'805'568, 7), 6, 20},
        {mpq_class(24'604'416), mpq_class(12'302'208), 12, 12},
        {mpq_class(10'000'000), mpq_class(125'000'000), 50'720, 10},
        {mpq_class(24'576'000), mpq_class(22'579'200), 0, 10},
    };
    const mpq_class FIN(10'000'000);
    for (const Case& c : cases) {
        const std::vector<NearPlan> combined = FindNearestPlans(c.F1, c.F2, FIN, c.count, std::nullopt);
        const std::vector<NearPlan> alone =
            FindNearestPlansWithin(c.F1, c.F2, FIN, c.count, std::nullopt, SearchRanges{});
        ASSERT_EQ(combined.size(), c.count) << c.F1;
        ASSERT_EQ(alone.size(), c.count) << c.F1;
        for (std::size_t i = 0; i < c.count; ++i) {
            const Plan& a = combined[i].plan;
            const Plan& b = alone[i].plan;
            EXPECT_TRUE(a.N31 == b.N31 && a.N2_HS == b.N2_HS && a.N2_LS == b.N2_LS && a.N1_HS == b.N1_HS &&
                        a.NC1_LS == b.NC1_LS && a.NC2_LS == b.NC2_LS)
                << c.F1 << ", place " << i << ": " << Describe(a) << " and " << Describe(b);
            EXPECT_EQ(combined[i].error, alone[i].error);
            EXPECT_EQ(sgn(combined[i].error) == 0, i < c.exactPlans) << c.F1 << ", place " << i;
        }
        // A bound of 0 leaves the exact plans alone.
        const std::vector<NearPlan> exactOnly = FindNearestPlans(c.F1, c.F2, FIN, c.count, mpq_class(0));
        EXPECT_EQ(exactOnly.size(), std::min<std::uint64_t>(c.exactPlans, c.count)) << c.F1;
    }
}

// Inputs far outside what the chip can do give an answer, quickly, or none.
TEST(NearestPlans, ExtremeInputs) {
    const mpq_class tiny(mpz_class(1), mpz_class("1000000000000000000000000000000"));
    const mpq_class huge(mpz_class("1000000000000000000000000000000"));
    const mpq_class k10MHz(10'000'000);
    // F1 far above reach: the best makes it 1.4175 GHz (N1_HS 4, NC1_LS 1,
    // the top of the VCO window); every NC2_LS that keeps F2 within that
    // error ties, and the lowest rank first.
    {
        const std::vector<NearPlan> p = FindNearestPlans(huge, k10MHz, k10MHz, 3, std::nullopt);
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(p[0].error, 1 - mpq_class(1'417'500'000) / huge);
        EXPECT_EQ(p[0].F1_actual, 1'417'500'000);
        EXPECT_EQ(p[0].plan.N1_HS, 4u);
        EXPECT_EQ(p[0].plan.NC1_LS, 1u);
        EXPECT_EQ(p[0].plan.NC2_LS, 72u);
        EXPECT_EQ(p[1].plan.NC2_LS, 74u);
        EXPECT_EQ(p[2].plan.NC2_LS, 76u);
    }
    // F2 far below: at best 4.85 GHz / (11 x 2^20).
    {
        const std::vector<NearPlan> p = FindNearestPlans(k10MHz, tiny, k10MHz, 3, std::nullopt);
        ASSERT_EQ(p.size(), 3u);
        const mpq_class lowest = mpq_class(4'850'000'000) / (11 * (1 << 20));
        EXPECT_EQ(p[0].F2_actual, lowest);
        EXPECT_EQ(p[0].error, lowest / tiny - 1);
        EXPECT_EQ(p[0].plan.NC1_LS, 1u);
        EXPECT_EQ(p[1].plan.NC1_LS, 2u);
    }
    // No N31 puts f3 in range: nothing to list.
    EXPECT_TRUE(FindNearestPlans(k10MHz, k10MHz, mpq_class(1'999), 5, std::nullopt).empty());
    EXPECT_TRUE(FindNearestPlans(k10MHz, k10MHz, huge, 5, std::nullopt).empty());
    EXPECT_TRUE(FindNearestPlans(k10MHz, k10MHz, tiny, 5, std::nullopt).empty());
    // Nothing asked, or nothing valid asked for.
    EXPECT_TRUE(FindNearestPlans(k10MHz, k10MHz, k10MHz, 0, std::nullopt).empty());
    EXPECT_TRUE(FindNearestPlans(mpq_class(0), k10MHz, k10MHz, 5, std::nullopt).empty());
    EXPECT_TRUE(FindNearestPlans(k10MHz, mpq_class(-1), k10MHz, 5, std::nullopt).empty());
    EXPECT_TRUE(FindNearestPlans(k10MHz, k10MHz, k10MHz, 5, mpq_class(-1)).empty());
    // The largest reference with an N31 (f3 2 MHz at N31 2^19).
    const std::vector<NearPlan> top =
        FindNearestPlans(mpq_class(24'576'000), mpq_class(22'579'200), mpq_class(1u << 19) * 2'000'000, 1, std::nullopt);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].plan.N31, 1u << 19);
}

}  // namespace
}  // namespace search
