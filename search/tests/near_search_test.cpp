// The nearest plans: a plain enumeration of every plan over reduced ranges
// must give the same list, plan for plan; on the chip's own ranges, an
// independent search over N31 must find the same least error.
#include "search/near_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "search/tests/brute_force.h"

namespace search {
namespace {

using namespace brute;  // the plain enumerations the searches are checked against

// The search's list against the brute force's, plan for plan.
void ExpectSame(const std::vector<NearPlan>& got, const std::vector<Ranked>& expected, const Rational& FIN,
                const std::string& what) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const Plan& g = got[i].plan;
        const Plan& e = expected[i].plan;
        ASSERT_TRUE(Same(g, e)) << what << ", place " << i << ": " << Show(g) << " instead of " << Show(e);
        ASSERT_EQ(got[i].error, expected[i].error) << what << ", place " << i;
        const Rational V = FIN * g.N2_HS * g.N2_LS / g.N31;
        EXPECT_EQ(got[i].F1_actual, V / (g.N1_HS * g.NC1_LS)) << what;
        EXPECT_EQ(got[i].F2_actual, V / (g.N1_HS * g.NC2_LS)) << what;
    }
}

// The search ranks in 128-bit integers where the inputs allow and in exact
// rationals otherwise: both must give the brute force's list.
void ExpectSameList(const Rational& F1, const Rational& F2, const Rational& FIN, std::size_t count,
                    const std::optional<Rational>& maxError, const SearchRanges& ranges) {
    const std::vector<Ranked> expected = BruteForce(F1, F2, FIN, count, maxError, ranges);
    const std::string what = "F1 " + DecimalText(F1) + " F2 " + DecimalText(F2) + " FIN " + DecimalText(FIN) +
                             " count " + std::to_string(count) +
                             (maxError ? " max " + DecimalText(*maxError) : std::string());
    for (const bool rationals : {false, true}) {
        SearchRanges r = ranges;
        r.rationalArithmetic = rationals;
        ExpectSame(FindNearestPlansWithin(F1, F2, FIN, count, maxError, r), expected, FIN,
                   what + (rationals ? " in rationals" : " in integers"));
    }
}

TEST(NearestPlans, AgreeWithEveryPlanEnumerated) {
    struct Case {
        Rational F1, F2, FIN;
        std::size_t count;
        std::optional<Rational> maxError;
    };
    const Rational k1000(1000);
    const Case cases[] = {
        {Rational(100), Rational(77), k1000, 10, {}},
        {Rational(333), Rational(1000, 7), k1000, 25, {}},
        {Rational(1400), Rational(30), k1000, 10, {}},
        {Rational(250), Rational(250), k1000, 40, {}},            // many exact plans, ties at 0
        {Rational(60), Rational(121, 2), Rational(997), 15, {}},
        {Rational(10), Rational(500), k1000, 30, {}},             // F1 out of reach below
        {Rational(500), Rational(10), k1000, 30, {}},             // F2 out of reach below
        {Rational(2000), Rational(100), k1000, 30, {}},           // F1 out of reach above
        {Rational(100), Rational(9000), Rational(2001, 2), 30, {}},  // F2 far above
        {Rational(5), Rational(3000), k1000, 12, {}},             // both out of reach
        {Rational(123), Rational(456), Rational(3000), 1, {}},
        {Rational(123), Rational(456), Rational(500), 200, {}},
        {Rational(777, 10), Rational(444, 5), k1000, 50, Rational(1, 100)},
        {Rational(777, 10), Rational(444, 5), k1000, 50, Rational(1, 1000000)},  // none that close
        {Rational(250), Rational(125), k1000, 50, Rational(0)},  // exact plans only
        // N31 only 36..40 (by f3, then by its limit): the walk over N31 itself
        {Rational(123), Rational(456), Rational(9000), 30, {}},
        {Rational(250), Rational(250), Rational(9000), 30, {}},
        {Rational(10), Rational(500), Rational(9500), 30, {}},
    };
    for (const Case& c : cases) ExpectSameList(c.F1, c.F2, c.FIN, c.count, c.maxError, Small());
}

TEST(NearestPlans, AgreeWithEveryPlanEnumeratedOnRandomInputs) {
    std::mt19937 rng(13);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int i = 0; i < 12; ++i) {
        const Rational F1(pick(2000, 150000), 100), F2(pick(2000, 150000), 100);
        const Rational FIN(pick(400, 6000));
        const std::size_t count = static_cast<std::size_t>(pick(1, 60));
        Rational f1 = F1, f2 = F2;
        Canonicalize(f1);
        Canonicalize(f2);
        ExpectSameList(f1, f2, FIN, count, std::nullopt, Small());
    }
}

// Plateaus: F2 a hair above F1 makes every VCO that gives F1 exactly miss F2
// by the same 1 - F1/F2, so that a great many plans tie at the bound and
// only the later keys rank them.
TEST(NearestPlans, TiePlateausAgreeWithEveryPlanEnumerated) {
    struct Case {
        Rational F1, F2, FIN;
        std::size_t count;
        std::optional<Rational> maxError;
    };
    const Rational F2a(1'000'001, 10'000);                        // 100.0001
    const Rational F2b = Rational(100) + Rational(1, 10'000'000'000);  // 1e-12 above
    const Rational plateau = 1 - Rational(100) / F2a;
    const Case cases[] = {
        {Rational(100), F2a, Rational(20), 1, {}},  // N31 = 1 only
        {Rational(100), F2a, Rational(20), 5, {}},
        {Rational(100), F2a, Rational(20), 40, {}},
        {Rational(100), F2b, Rational(20), 12, {}},
        {Rational(100), F2a, Rational(250), 30, {}},  // N31 1 to 12
        {Rational(100), F2b, Rational(250), 30, {}},
        {F2a, Rational(100), Rational(250), 30, {}},  // the other output exact
        {Rational(60), Rational(60) * Rational(1'000'000'001, 1'000'000'000), Rational(997), 25, {}},
        {Rational(100), F2a, Rational(20), 500, plateau},   // every plan of the plateau: ties at the bound
        {Rational(100), F2a, Rational(250), 80, plateau},
        // Long lists are kept in a pool cut back by selection, not in a heap.
        {Rational(100), F2a, Rational(250), 1'500, {}},
        {Rational(123), Rational(456), Rational(1'000), 2'000, {}},
        {Rational(100), Rational(100), Rational(9'990), 1'100, {}},
    };
    for (const Case& c : cases) ExpectSameList(c.F1, c.F2, c.FIN, c.count, c.maxError, Small());
}

// One output out of reach of the window with some N1_HS: its few VCOs
// within the bound are walked once from the window's edge; lists long
// enough to take plans on either side of the run of equal error.
TEST(NearestPlans, OutputOutOfReachAgreesWithEveryPlanEnumerated) {
    const struct {
        Rational F1, F2, FIN;
        std::size_t count;
        std::optional<Rational> maxError;
    } cases[] = {
        {Rational(10), Rational(500), Rational(1'000), 300, {}},
        {Rational(500), Rational(10), Rational(1'000), 300, {}},
        {Rational(2'000), Rational(100), Rational(1'000), 300, {}},
        {Rational(100), Rational(9'000), Rational(2'001, 2), 300, {}},
        {Rational(30), Rational(333), Rational(997), 120, {}},
        {Rational(100), Rational(1'500), Rational(1'000), 300, {}},  // just out of reach above
        {Rational(1'500), Rational(100), Rational(1'000), 300, {}},
        {Rational(1'700), Rational(233), Rational(997), 100, {}},
        {Rational(100), Rational(27), Rational(1'000), 200, {}},  // just out of reach below
        {Rational(27), Rational(100), Rational(1'000), 200, {}},
        {Rational(100), Rational(1'500), Rational(1'000), 300, Rational(1, 10)},  // a bound from the start
        {Rational(27), Rational(100), Rational(1'000), 200, Rational(3, 100)},
        {Rational(333), Rational(1'200), Rational(1'000), 100, {}},  // N1_HS 4: T2 on both sides, none inside
        {Rational(1'200), Rational(333), Rational(1'000), 100, {}},
        {Rational(777), Rational(1'200), Rational(997), 60, Rational(1, 20)},
        {Rational(10), Rational(500), Rational(9'000), 200, {}},  // N31 36 to 40: the listed VCOs
        {Rational(777), Rational(1'200), Rational(9'000), 60, {}},
        {Rational(1'500), Rational(100), Rational(9'500), 200, {}},
        {Rational(100), Rational(27), Rational(9'990), 150, {}},
    };
    for (const auto& c : cases) ExpectSameList(c.F1, c.F2, c.FIN, c.count, c.maxError, Small());
}

// The large-reference cliff: N31 has a few values near its largest (36 to
// 40 here, as 523,300 to 524,288 for the chip above 1,046.5 GHz), and the
// VCOs are listed once.
TEST(NearestPlans, FewN31NearTheLargestAgreeWithEveryPlanEnumerated) {
    const Rational F2a(1'000'001, 10'000);
    const struct {
        Rational F1, F2, FIN;
        std::size_t count;
    } cases[] = {
        {Rational(100), F2a, Rational(9'000), 1},
        {Rational(100), F2a, Rational(9'000), 10},
        {Rational(100), F2a, Rational(9'000), 60},
        {Rational(100), Rational(100), Rational(9'990), 20},  // N31 = 40 alone, many exact plans
        {Rational(1000, 7), Rational(333), Rational(9'400), 25},
        {Rational(10), Rational(5'000), Rational(9'200), 15},  // both outputs out of reach
        {Rational(2'469, 20), Rational(40'001, 300), Rational(19'999, 2), 40},
    };
    for (const auto& c : cases) ExpectSameList(c.F1, c.F2, c.FIN, c.count, std::nullopt, Small());
}

// Outputs near a ratio of small numbers (F1 / F2 near 6/5, F2 a recurring
// value cut short), with F2 just out of reach of the window (below it for
// every N1_HS and NC2_LS) or reaching it only with the top NC2_LS: the
// best plans sit at the VCO nearest the window's edge, on it or not, and
// F1 lets many NC1_LS tie there. The references give many N31 or a few
// near the largest; lists short and long.
TEST(NearestPlans, OutputsNearASmallRatioAtTheEdgeAgreeWithEveryPlanEnumerated) {
    const Rational below(274'999'999, 10'000'000);        // 11 x 16 x F2 just under 4,850
    const Rational barely(27'583'333'333, 1'000'000'000);  // about 331/12: inside with NC2_LS 16 only
    const Rational shortOf(274, 10);                          // 27.4
    const struct {
        Rational F1, F2, FIN;
        std::size_t count;
    } cases[] = {
        {Rational(33), below, Rational(1'000), 1},
        {Rational(33), below, Rational(1'000), 10},
        {Rational(33), below, Rational(997), 40},
        {Rational(33), below, Rational(9'000), 10},  // N31 36 to 40
        {Rational(33), below, Rational(9'990), 60},
        {Rational(331, 10), barely, Rational(1'000), 10},
        {Rational(331, 10), barely, Rational(997), 200},
        {Rational(331, 10), barely, Rational(9'400), 10},
        {Rational(331, 10), barely, Rational(250), 30},
        {shortOf * 6 / 5, shortOf, Rational(997), 25},
        {below, Rational(33), Rational(997), 25},  // the other way round
        {barely, Rational(331, 10), Rational(9'990), 40},
        // Both out of reach with N1_HS 11, F1 above and F2 below: the
        // plans lie where the two misses balance, inside the window.
        {Rational(2'600), Rational(26), Rational(997), 30},
        {Rational(2'600), Rational(26), Rational(9'400), 10},
    };
    for (const auto& c : cases) ExpectSameList(c.F1, c.F2, c.FIN, c.count, std::nullopt, Small());
}

// A Farey sequence of a larger order (N31 up to 256): the walk meets long
// runs of fractions in arithmetic progression, most without an input
// setting, and passes them in one step.
SearchRanges WideN31() {
    SearchRanges r;
    r.N31Max = 256;
    r.HsMax = 7;
    r.N2LsMax = 48;
    r.NcLsMax = 6;
    r.f3Min = 15;
    r.f3Max = 4000;
    r.vcoMin = 4850;
    r.vcoMax = 5670;
    r.vcoMid = 5260;
    return r;
}

TEST(NearestPlans, LongFareyRunsAgreeWithEveryPlanEnumerated) {
    const struct {
        Rational F1, F2, FIN;
        std::size_t count;
    } cases[] = {
        {Rational(300), Rational(3'000'003, 10'000), Rational(3'840), 20},
        {Rational(233), Rational(377), Rational(3'840), 15},
        {Rational(1'000), Rational(150), Rational(3'840), 10},  // F2 out of reach below
        {Rational(1'000), Rational(1'413), Rational(3'841), 30},
        {Rational(701, 3), Rational(1'207), Rational(2'999), 8},
    };
    for (const auto& c : cases) ExpectSameList(c.F1, c.F2, c.FIN, c.count, std::nullopt, WideN31());
    std::mt19937 rng(29);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int i = 0; i < 6; ++i) {
        Rational F1(pick(11'500, 141'000), 100), F2(pick(11'500, 141'000), 100);
        Canonicalize(F1);
        Canonicalize(F2);
        ExpectSameList(F1, F2, Rational(pick(1'000, 3'840)),
                       static_cast<std::size_t>(pick(1, 40)), std::nullopt, WideN31());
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
Rational LeastErrorByN31(const Rational& F1, const Rational& F2, const Rational& FIN,
                          const Rational& bound) {
    const Rational vMin{Integer(kVcoMinHz)}, vMax{Integer(kVcoMaxHz)};
    // The NC_LS whose T = F x N1_HS x NC_LS lies within `bound` of the window.
    auto ncValues = [&](std::uint32_t n1, const Rational& F) {
        const Rational lo = vMin / ((1 + bound) * F * n1), hi = vMax / ((1 - bound) * F * n1);
        const Integer first = (Num(lo) + Den(lo) - 1) / Den(lo);
        const Integer last = Num(hi) / Den(hi);
        std::vector<std::uint32_t> out;
        for (std::uint32_t nc = 1; nc <= kLsMax; nc = nc == 1 ? 2 : nc + 2) {
            if (nc > last) break;
            if (nc >= first) out.push_back(nc);
        }
        return out;
    };
    const Integer nLoZ = (Num(FIN) + 2'000'000 * Den(FIN) - 1) / (2'000'000 * Den(FIN));
    const std::uint32_t nLo = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(ToU64(nLoZ)));
    const Integer nHiZ = Num(FIN) / (2'000 * Den(FIN));
    const std::uint32_t nHi = std::min<std::uint32_t>(kN31Max, static_cast<std::uint32_t>(ToU64(nHiZ)));
    Rational least = bound + 1;
    double leastD = ToDouble(least);
    for (std::uint32_t n1 = kHsMin; n1 <= kHsMax; ++n1) {
        for (std::uint32_t nc1 : ncValues(n1, F1)) {
            for (std::uint32_t nc2 : ncValues(n1, F2)) {
                const Rational t1 = F1 * n1 * nc1, t2 = F2 * n1 * nc2;
                const Rational lo = t1 < t2 ? t1 : t2, hi = t1 < t2 ? t2 : t1;
                if ((hi - lo) / (hi + lo) > bound) continue;  // no VCO at all does better
                const Rational vStar = 2 * lo * hi / (lo + hi);
                const double lod = ToDouble(lo), hid = ToDouble(hi), fin = ToDouble(FIN);
                for (std::uint32_t n31 = nLo; n31 <= nHi; ++n31) {
                    for (std::uint32_t h = kHsMin; h <= kHsMax; ++h) {
                        const Rational unit = FIN * h / n31;  // VCO per unit of N2_LS
                        const Rational lStar = vStar / unit;
                        const Rational lMinQ = vMin / unit, lMaxQ = vMax / unit;
                        Integer lMin = (Num(lMinQ) + Den(lMinQ) - 1) / Den(lMinQ);
                        Integer lMax = Num(lMaxQ) / Den(lMaxQ);
                        if (lMin % 2 != 0) lMin += 1;
                        if (lMax % 2 != 0) lMax -= 1;
                        if (lMin > lMax) continue;
                        Integer below = Num(lStar) / Den(lStar);
                        if (below % 2 != 0) below -= 1;
                        for (Integer l : {below, Integer(below + 2)}) {
                            if (l < lMin) l = lMin;
                            if (l > lMax) l = lMax;
                            const double v = fin * h * ToDouble(l) / n31;
                            const double e = std::max(v / lod - 1, 1 - v / hid);
                            if (e > leastD * (1 + 1e-9) + 1e-15) continue;
                            const Rational V = unit * l;
                            const Rational a = V / lo - 1, b = 1 - V / hi;
                            const Rational exact = a > b ? a : b;
                            if (exact < least) {
                                least = exact;
                                leastD = ToDouble(least);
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
        Rational F1, F2, FIN;
    };
    const Case cases[] = {
        {Rational(24'576'000), Rational(22'579'200), Rational(10'000'000)},  // the audio families
        {Rational(10'000'000), Rational(10'000'001), Rational(10'000'000)},
        {Rational(77'777'777), Rational(1'234'567), Rational(13'000'000)},
        {Rational(200'000'000), Rational(125'000'000), Rational(10'000'000)},  // no exact plan
        {Rational(155'520'000), Rational(100'000'000, 3), Rational(19'440'000)},
        {Rational(2'000'000'000), Rational(100'000'000), Rational(10'000'000)},  // F1 out of reach
        {Rational(24'576'000), Rational(22'579'200), Rational(1'046'600'000'000)},  // 989 N31, listed VCOs
        {Rational(10'000'000), Rational(10'000'001), Rational(1'047'000'000'000)},
    };
    for (const Case& c : cases) {
        const std::vector<NearPlan> near = FindNearestPlans(c.F1, c.F2, c.FIN, 1, std::nullopt);
        ASSERT_EQ(near.size(), 1u);
        const Rational& found = near[0].error;
        EXPECT_EQ(LeastErrorByN31(c.F1, c.F2, c.FIN, found), found)
            << "F1 " << c.F1 << " F2 " << c.F2 << " FIN " << c.FIN;
    }
}

// Known answers: 10 MHz and 10.000001 MHz are best made by one exact output
// and the other 100 ppb off (1/10,000,001 exactly); then the ranking among
// plans of equal error: N31, N1_HS, the VCO nearest 5.26 GHz, N2_HS.
TEST(NearestPlans, TenMegahertzAndOneHertzMore) {
    const std::vector<NearPlan> near =
        FindNearestPlans(Rational(10'000'000), Rational(10'000'001), Rational(10'000'000), 9, std::nullopt);
    ASSERT_EQ(near.size(), 9u);
    for (const NearPlan& p : near) EXPECT_EQ(p.error, Rational(1, 10'000'001));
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
        Rational F1, F2;
        std::uint64_t exactPlans;
        std::size_t count;
    };
    const Case cases[] = {
        {Rational(42'539'125), Rational(340'313'000, 9), 2, 20},
        {Rational(3'902'784), Rational(7'805'568, 7), 6, 20},
        {Rational(24'604'416), Rational(12'302'208), 12, 12},
        {Rational(10'000'000), Rational(125'000'000), 50'720, 10},
        {Rational(24'576'000), Rational(22'579'200), 0, 10},
    };
    const Rational FIN(10'000'000);
    for (const Case& c : cases) {
        const std::vector<NearPlan> combined = FindNearestPlans(c.F1, c.F2, FIN, c.count, std::nullopt);
        const std::vector<NearPlan> alone =
            FindNearestPlansWithin(c.F1, c.F2, FIN, c.count, std::nullopt, SearchRanges{});
        ASSERT_EQ(combined.size(), c.count) << c.F1;
        ASSERT_EQ(alone.size(), c.count) << c.F1;
        for (std::size_t i = 0; i < c.count; ++i) {
            const Plan& a = combined[i].plan;
            const Plan& b = alone[i].plan;
            EXPECT_TRUE(Same(a, b)) << c.F1 << ", place " << i << ": " << Show(a) << " and " << Show(b);
            EXPECT_EQ(combined[i].error, alone[i].error);
            EXPECT_EQ(Sign(combined[i].error) == 0, i < c.exactPlans) << c.F1 << ", place " << i;
        }
        // A bound of 0 leaves the exact plans alone.
        const std::vector<NearPlan> exactOnly = FindNearestPlans(c.F1, c.F2, FIN, c.count, Rational(0));
        EXPECT_EQ(exactOnly.size(), std::min<std::uint64_t>(c.exactPlans, c.count)) << c.F1;
    }
}

// Inputs far outside what the chip can do give an answer, quickly, or none.
TEST(NearestPlans, ExtremeInputs) {
    const Rational tiny(Integer(1), Integer("1000000000000000000000000000000"));
    const Rational huge(Integer("1000000000000000000000000000000"));
    const Rational k10MHz(10'000'000);
    // F1 far above reach: the best makes it 1.4175 GHz (N1_HS 4, NC1_LS 1,
    // the top of the VCO window); every NC2_LS that keeps F2 within that
    // error ties, and the lowest rank first.
    {
        const std::vector<NearPlan> p = FindNearestPlans(huge, k10MHz, k10MHz, 3, std::nullopt);
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(p[0].error, 1 - Rational(1'417'500'000) / huge);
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
        const Rational lowest = Rational(4'850'000'000) / (11 * (1 << 20));
        EXPECT_EQ(p[0].F2_actual, lowest);
        EXPECT_EQ(p[0].error, lowest / tiny - 1);
        EXPECT_EQ(p[0].plan.NC1_LS, 1u);
        EXPECT_EQ(p[1].plan.NC1_LS, 2u);
    }
    // No N31 puts f3 in range: nothing to list.
    EXPECT_TRUE(FindNearestPlans(k10MHz, k10MHz, Rational(1'999), 5, std::nullopt).empty());
    EXPECT_TRUE(FindNearestPlans(k10MHz, k10MHz, huge, 5, std::nullopt).empty());
    EXPECT_TRUE(FindNearestPlans(k10MHz, k10MHz, tiny, 5, std::nullopt).empty());
    // Nothing asked, or nothing valid asked for.
    EXPECT_TRUE(FindNearestPlans(k10MHz, k10MHz, k10MHz, 0, std::nullopt).empty());
    EXPECT_TRUE(FindNearestPlans(Rational(0), k10MHz, k10MHz, 5, std::nullopt).empty());
    EXPECT_TRUE(FindNearestPlans(k10MHz, Rational(-1), k10MHz, 5, std::nullopt).empty());
    EXPECT_TRUE(FindNearestPlans(k10MHz, k10MHz, k10MHz, 5, Rational(-1)).empty());
    // The largest reference with an N31 (f3 2 MHz at N31 2^19).
    const std::vector<NearPlan> top =
        FindNearestPlans(Rational(24'576'000), Rational(22'579'200), Rational(1u << 19) * 2'000'000, 1, std::nullopt);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].plan.N31, 1u << 19);
}

// Inputs of more digits than 128-bit integers hold: the search runs in
// exact integers of any length, and with a ratio F1 / F2 of as many digits
// it finds NC2_LS = NC1_LS x F1 / F2 from a Farey fraction of that ratio.
TEST(NearestPlans, LongInputsAgreeWithEveryPlanEnumerated) {
    struct Case {
        Rational F1, F2, FIN;
        std::size_t count;
        std::optional<Rational> maxError;
    };
    const Rational e35(Integer(1), TenToThe(35)), e40(Integer(1), TenToThe(40));
    const Rational third = Rational(1, 3);
    const Case cases[] = {
        {Rational(100) + e35, Rational(100), Rational(20), 12, {}},  // a plateau of ties, N31 = 1
        {Rational(100), Rational(100) + e40, Rational(250), 30, {}},
        {Rational(1000, 7) + e35, Rational(333) + third * e35, Rational(1000), 25, {}},
        {Rational(100) + e40, Rational(60), Rational(997), 15, {}},
        {Rational(250) * (1 + 3 * e35), Rational(125) * (1 - e40), Rational(1000), 40, {}},
        {Rational(10) + e35, Rational(500), Rational(1000), 20, {}},           // F1 out of reach below
        {Rational(5) + e40, Rational(3000) - e35, Rational(1000), 12, {}},     // both out of reach
        {Rational(777, 10) + e35, Rational(444, 5), Rational(1000), 50, Rational(1, 100)},
    };
    for (const Case& c : cases) ExpectSameList(c.F1, c.F2, c.FIN, c.count, c.maxError, Small());
}

// Limits on the dividers and bands for f3 and the VCO: the search keeps
// to the plans that meet them all, ranked as ever, in both arithmetics.
TEST(NearestPlans, WithLimitsAgreeWithEveryAllowedPlanEnumerated) {
    std::vector<std::pair<std::string, PlanLimits>> limitSets;
    {
        PlanLimits l;
        l.N1_HS = Only({5, 9});
        limitSets.emplace_back("N1_HS 5 or 9", l);
    }
    {
        PlanLimits l;
        l.NC1_LS = Between(4, 10);
        l.NC2_LS = Only({1, 6, 16});
        limitSets.emplace_back("NC1_LS 4..10, NC2_LS 1, 6 or 16", l);
    }
    {
        PlanLimits l;
        l.N31 = Between(30, 35);
        l.N2_HS = Only({4, 7});
        limitSets.emplace_back("N31 30..35, N2_HS 4 or 7", l);
    }
    {
        PlanLimits l;
        l.N2_LS = Between(10, 40);
        l.N31 = Only({5, 9, 12, 36, 38, 40});
        limitSets.emplace_back("N2_LS 10..40, N31 listed", l);
    }
    {
        PlanLimits l;
        l.f3Min = Rational(30);
        l.f3Max = Rational(100);
        l.vcoMin = Rational(5000);
        l.vcoMax = Rational(5300);
        limitSets.emplace_back("f3 30..100 Hz, VCO 5000..5300 Hz", l);
    }
    {
        PlanLimits l;
        l.vcoMin = Rational(5200);
        l.vcoMax = Rational(5210);
        l.NC1_LS = Only({8});
        l.N1_HS = Between(6, 11);
        limitSets.emplace_back("VCO 5200..5210 Hz, NC1_LS 8, N1_HS 6..11", l);
    }
    {
        PlanLimits l;
        l.NC1_LS = Between(2, 6);
        l.NC2_LS = Between(10, 16);  // the walks start outside these and jump in
        limitSets.emplace_back("NC1_LS 2..6, NC2_LS 10..16", l);
    }
    {
        PlanLimits l;
        l.N2_LS = Only({2, 4});  // no VCO in the window at all
        limitSets.emplace_back("N2_LS 2 or 4", l);
    }
    // An output divider forced far from where the walks would go: T2 far
    // above the window (a bound between 1/2 and 1) or far below it (a
    // bound above 1), a band of them, a fixed NC1_LS with few input
    // settings, and both outputs so.
    {
        PlanLimits l;
        l.NC2_LS = Only({16});
        limitSets.emplace_back("NC2_LS 16", l);
    }
    {
        PlanLimits l;
        l.NC2_LS = Only({1});
        limitSets.emplace_back("NC2_LS 1", l);
    }
    {
        PlanLimits l;
        l.NC2_LS = Between(12, 16);
        limitSets.emplace_back("NC2_LS 12..16", l);
    }
    {
        PlanLimits l;
        l.NC1_LS = Only({16});
        l.N2_LS = Between(40, 44);
        limitSets.emplace_back("NC1_LS 16, N2_LS 40..44", l);
    }
    {
        PlanLimits l;
        l.NC1_LS = Only({1});
        l.NC2_LS = Only({16});
        limitSets.emplace_back("NC1_LS 1, NC2_LS 16", l);
    }
    struct Case {
        Rational F1, F2, FIN;
        std::size_t count;
        std::optional<Rational> maxError;
    };
    const Rational k1000(1000);
    const Case cases[] = {
        {Rational(100), Rational(77), k1000, 10, {}},
        {Rational(250), Rational(250), k1000, 40, {}},   // exact plans, ties at 0
        {Rational(10), Rational(500), k1000, 30, {}},    // F1 out of reach below
        {Rational(2000), Rational(100), k1000, 30, {}},  // F1 out of reach above
        {Rational(250), Rational(2501, 10), k1000, 25, {}},  // a plateau of ties
        {Rational(123), Rational(456), Rational(500), 60, {}},
        {Rational(777, 10), Rational(444, 5), k1000, 50, Rational(1, 100)},
        {Rational(123), Rational(456), Rational(9000), 30, {}},
        {Rational(100), Rational(1000), k1000, 30, {}},  // NC2_LS 16 puts T2 far above for every N1_HS
        {Rational(2000), Rational(450), Rational(997), 40, {}},
    };
    std::vector<const PlanLimits*> each;
    for (const auto& set : limitSets) each.push_back(&set.second);
    for (const Case& c : cases) {
        const std::vector<std::vector<Ranked>> lists =
            BruteForceEach(c.F1, c.F2, c.FIN, c.count, c.maxError, Small(), each);
        for (std::size_t k = 0; k < limitSets.size(); ++k) {
            const auto& [name, limits] = limitSets[k];
            const std::vector<Ranked>& expected = lists[k];
            for (const bool rationals : {false, true}) {
                SearchRanges r = Small();
                r.rationalArithmetic = rationals;
                const std::string what = name + ", F1 " + DecimalText(c.F1) + " F2 " + DecimalText(c.F2) + " FIN " +
                                         DecimalText(c.FIN) + (rationals ? " in rationals" : " in integers");
                ExpectSame(FindNearestPlansWithin(c.F1, c.F2, c.FIN, c.count, c.maxError, r, limits), expected, c.FIN,
                           what);
            }
        }
    }
}

// NC2_LS limited to dividers whose T2 lie at one edge of the window, some
// inside: the walk of step 2 meets NC1_LS short of output 2's reach on
// its way to those within it, and passes them. Finer output dividers
// than Small's (and N1_HS, N2_HS 4 or 5 only, to keep the enumeration
// short), so that several T1 lie between the middle and that reach.
TEST(NearestPlans, WithOutput2LimitedAtAnEdgeAgreeWithEveryAllowedPlanEnumerated) {
    SearchRanges fine = Small();
    fine.NcLsMax = 128;
    fine.HsMax = 5;
    std::vector<std::pair<std::string, PlanLimits>> limitSets;
    for (const auto& [lo, hi] : {std::pair{16u, 18u}, {20u, 22u}, {14u, 16u}, {20u, 24u}}) {
        PlanLimits l;
        l.NC2_LS = Between(lo, hi);
        limitSets.emplace_back("NC2_LS " + std::to_string(lo) + ".." + std::to_string(hi), l);
    }
    const struct {
        Rational F1, F2, FIN;
        std::size_t count;
    } cases[] = {
        {Rational(11), Rational(69), Rational(991), 40},
        {Rational(13), Rational(70), Rational(997), 20},
    };
    std::vector<const PlanLimits*> each;
    for (const auto& set : limitSets) each.push_back(&set.second);
    for (const auto& c : cases) {
        const std::vector<std::vector<Ranked>> lists = BruteForceEach(c.F1, c.F2, c.FIN, c.count, std::nullopt, fine, each);
        for (std::size_t k = 0; k < limitSets.size(); ++k) {
            for (const bool rationals : {false, true}) {
                SearchRanges r = fine;
                r.rationalArithmetic = rationals;
                const std::string what = limitSets[k].first + ", F1 " + DecimalText(c.F1) + " F2 " + DecimalText(c.F2) +
                                         " FIN " + DecimalText(c.FIN) + (rationals ? " in rationals" : " in integers");
                ExpectSame(FindNearestPlansWithin(c.F1, c.F2, c.FIN, c.count, std::nullopt, r, limitSets[k].second),
                           lists[k], c.FIN, what);
            }
        }
    }
}

// No limits at all give the list without limits; an exact search's result
// taken without the limits is not trusted past what the limits allow.
TEST(NearestPlans, LimitsOnTheChipsRanges) {
    const Rational F1(1000), F2(1000), FIN(10'000'000);
    const PlanLimits none;
    const std::vector<NearPlan> free = FindNearestPlans(F1, F2, FIN, 5, std::nullopt);
    const std::vector<NearPlan> withNone = FindNearestPlans(F1, F2, FIN, 5, std::nullopt, none);
    ASSERT_EQ(free.size(), withNone.size());
    for (std::size_t i = 0; i < free.size(); ++i) EXPECT_EQ(Show(free[i].plan), Show(withNone[i].plan));

    PlanLimits l;
    l.N1_HS.only = {5};
    l.NC2_LS.lo = 900'000;
    const ExactSearchResult unconstrained = FindExactPlans(F1, F2, FIN, 5, 0);
    const std::vector<NearPlan> a = FindNearestPlans(F1, F2, FIN, 5, std::nullopt, l);
    const std::vector<NearPlan> b = FindNearestPlans(F1, F2, FIN, 5, std::nullopt, unconstrained, l);
    ASSERT_EQ(a.size(), 5u);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(Show(a[i].plan), Show(b[i].plan));
        EXPECT_TRUE(l.Allows(a[i].plan, FIN)) << Show(a[i].plan);
        if (i > 0) {
            EXPECT_LE(a[i - 1].error, a[i].error);
        }
    }
}

}  // namespace
}  // namespace search
