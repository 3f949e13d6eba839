// The Farey steps of the nearest search against plain lists of every
// fraction of small orders, sorted.
#include "search/near/farey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "search/input_split.h"

namespace search::near {
namespace {

using Fraction = std::pair<i64, i64>;  // p, q

bool Less(const Fraction& x, const Fraction& y) { return x.first * y.second < y.first * x.second; }

// Every p/q in lowest terms with 1 <= q <= n and 0 <= p/q <= top, in order.
std::vector<Fraction> FareyList(i64 n, i64 top) {
    std::vector<Fraction> list;
    for (i64 q = 1; q <= n; ++q) {
        for (i64 p = 0; p <= top * q; ++p) {
            if (std::gcd(p, q) == 1) list.emplace_back(p, q);
        }
    }
    std::sort(list.begin(), list.end(), Less);
    return list;
}

// The place of P/Q in the list: the last fraction at or below it.
std::size_t AtOrBelow(const std::vector<Fraction>& list, i64 P, i64 Q) {
    std::size_t i = 0;
    while (i + 1 < list.size() && list[i + 1].first * Q <= P * list[i + 1].second) ++i;
    return i;
}

TEST(Farey, BracketsAreTheNeighboursInTheList) {
    for (i64 n : {1, 2, 3, 7, 12, 31}) {
        const std::vector<Fraction> list = FareyList(n, 4);
        for (i64 Q : {1, 2, 5, 16, 97, 1024}) {
            for (i64 P = 0; P < 3 * Q; P += (Q > 16 ? 7 : 1)) {
                const std::size_t i = AtOrBelow(list, P, Q);
                const Fraction want_low = list[i], want_high = list[i + 1];
                i64 a, b, c, d;
                FareyBracket<i64>(P, Q, n, a, b, c, d);
                EXPECT_EQ(Fraction(a, b), want_low) << P << "/" << Q << " order " << n;
                EXPECT_EQ(Fraction(c, d), want_high) << P << "/" << Q << " order " << n;
                i64 a2, b2, c2, d2;
                FareyBracket<i128>(i128(P), i128(Q), n, a2, b2, c2, d2);
                EXPECT_EQ(Fraction(a2, b2), want_low);
                EXPECT_EQ(Fraction(c2, d2), want_high);
                FareyBracket<Integer>(Integer(static_cast<long>(P)), Integer(static_cast<long>(Q)), n, a2, b2, c2, d2);
                EXPECT_EQ(Fraction(a2, b2), want_low);
                EXPECT_EQ(Fraction(c2, d2), want_high);
            }
        }
    }
}

TEST(Farey, BracketsOfLongNumbersAgreeAcrossArithmetics) {
    // A ratio of long integers near 5/3, and its 2^-40 approximation.
    const Integer P = IntegerFromDecimal("5000000000000000000000000000000000000001");
    const Integer Q = IntegerFromDecimal("3000000000000000000000000000000000000000");
    i64 a, b, c, d;
    FareyBracket<Integer>(P, Q, 1 << 19, a, b, c, d);
    EXPECT_EQ(Fraction(a, b), Fraction(5, 3));
    EXPECT_EQ(c * b - a * d, 1);  // adjacent
    EXPECT_LE(d, i64{1} << 19);
    EXPECT_GT(b + d, i64{1} << 19);
}

TEST(Farey, StepsWalkTheListBothWays) {
    for (i64 n : {5, 13, 40}) {
        const std::vector<Fraction> list = FareyList(n, 3);
        // Up from the first pair, down from the last.
        FareyStep up{list[1].first, list[1].second, list[0].first, list[0].second};
        for (std::size_t i = 1; i + 1 < list.size(); ++i) {
            StepOn(up, n);
            EXPECT_EQ(Fraction(up.p, up.q), list[i + 1]) << "order " << n << " at " << i;
        }
        const std::size_t last = list.size() - 1;
        FareyStep down{list[last - 1].first, list[last - 1].second, list[last].first, list[last].second};
        for (std::size_t i = last - 1; i > 0; --i) {
            StepOn(down, n);
            EXPECT_EQ(Fraction(down.p, down.q), list[i - 1]) << "order " << n << " at " << i;
        }
    }
}

// The run skip lands on the next fraction of the list that has an input
// setting, or on a fraction without one that the plain walk also meets,
// and never passes a fraction that has one.
TEST(Farey, RunSkipPassesOnlyFractionsWithoutASetting) {
    struct Case {
        i64 nLo, nHi;
        std::uint32_t hsMin, hsMax;
    };
    const Case cases[] = {{30, 50, 4, 11}, {60, 97, 4, 11}, {90, 150, 5, 7}, {200, 257, 4, 11}, {120, 121, 9, 9}};
    for (const Case& k : cases) {
        const RunRule rule{k.nLo, k.nHi, k.hsMin, k.hsMax};
        const SplitRanges split{k.nLo, k.nHi, k.hsMin, k.hsMax, 1u << 20};
        const std::vector<Fraction> list = FareyList(k.nHi, 2);
        int skipped = 0;
        for (int dir = 0; dir < 2; ++dir) {
            const std::size_t n = list.size();
            auto at = [&](std::size_t i) { return dir == 0 ? list[i] : list[n - 1 - i]; };
            std::size_t i = 1;  // the walk is at at(i), coming from at(i - 1)
            FareyStep s{at(1).first, at(1).second, at(0).first, at(0).second};
            while (i + 1 < n) {
                FareyStep t = s;
                Advance(t, rule);
                if (t.p < 0 || t.p > 2 * t.q) break;  // past the end of the list
                // Where it landed, and that nothing between had a setting.
                std::size_t j = i + 1;
                while (j < n && at(j) != Fraction(t.p, t.q)) {
                    EXPECT_FALSE(at(j).first > 0 && HasInputSetting(at(j).first, at(j).second, split))
                        << "passed " << at(j).first << "/" << at(j).second << " in " << k.nLo << ".." << k.nHi;
                    ++j;
                }
                ASSERT_LT(j, n) << "landed off the list at " << t.p << "/" << t.q;
                skipped += static_cast<int>(j - i - 1);
                i = j;
                s = t;
            }
        }
        EXPECT_GT(skipped, 0) << k.nLo << ".." << k.nHi;  // the case has runs to skip
    }
}

// Whether a VCO FIN x p/q has an input setting, against every N31, N2_HS
// and N2_LS of small ranges: ranges where N31 holds many multiples of q,
// and ranges above half their top (one or two multiples, as for a
// reference of hundreds of GHz).
TEST(InputSplit, HasInputSettingMatchesEverySetting) {
    struct Case {
        i64 nLo, nHi;
        std::uint32_t hsMin, hsMax, lsMax, lsMin = 2;
    };
    const Case cases[] = {{1, 12, 4, 11, 60},  {30, 50, 4, 11, 40}, {26, 50, 4, 11, 40}, {17, 50, 5, 7, 30},
                          {60, 97, 4, 11, 24}, {49, 97, 9, 9, 50},  {40, 40, 4, 11, 80}, {33, 64, 4, 4, 16},
                          // N2_LS bounded from below too (limits)
                          {1, 12, 4, 11, 60, 40}, {30, 50, 4, 11, 40, 40}, {49, 97, 4, 11, 50, 36},
                          {17, 50, 5, 7, 30, 12}};
    for (const Case& k : cases) {
        const SplitRanges split{k.nLo, k.nHi, k.hsMin, k.hsMax, k.lsMax, k.lsMin};
        int with = 0, without = 0;
        for (i64 q = 1; q <= k.nHi; ++q) {
            for (i64 p = 1; p <= 2 * k.hsMax * k.lsMax; ++p) {
                if (std::gcd(p, q) != 1) continue;
                bool any = false;
                for (i64 n31 = k.nLo; n31 <= k.nHi && !any; ++n31) {
                    for (i64 h = k.hsMin; h <= k.hsMax && !any; ++h) {
                        for (i64 l = 2; l <= k.lsMax && !any; l += 2) any = l >= k.lsMin && h * l * q == p * n31;
                    }
                }
                ASSERT_EQ(HasInputSetting(p, q, split), any)
                    << p << "/" << q << " in " << k.nLo << ".." << k.nHi << ", N2_HS " << k.hsMin << ".." << k.hsMax
                    << ", N2_LS " << k.lsMin << ".." << k.lsMax;
                ++(any ? with : without);
            }
        }
        EXPECT_GT(with, 0);
        EXPECT_GT(without, 0);
    }
    // The chip's ranges with one or two multiples of q in N31, up to
    // numerators whose multiples pass 32 bits: N2_HS x N2_LS = j p.
    const SplitRanges chip{262145, 524288, 4, 11, 1u << 20};
    struct Wide {
        i64 p, q;
        bool has;
    };
    const Wide wide[] = {
        {11 * 1048576, 524287, true},        // N31 = q, N2_HS 11, N2_LS 2^20
        {11 * 1048575, 524287, false},        // N2_LS odd for every N2_HS
        {11 * 1048578, 524287, false},        // one past the largest N2_LS
        {5 * 9 * 7 * 4096, 262147, true},     // 1290240 = 4 x 322560
        {(i64{1} << 33) + 1, 262147, false},  // past every N2_HS x N2_LS
    };
    for (const Wide& w : wide) {
        bool any = false;
        for (i64 n31 = (chip.nLo + w.q - 1) / w.q * w.q; n31 <= chip.nHi && !any; n31 += w.q) {
            const i64 m = n31 / w.q * w.p;
            for (i64 h = chip.hsMin; h <= chip.hsMax && !any; ++h) {
                any = m % h == 0 && m / h % 2 == 0 && m / h >= 2 && m / h <= chip.n2LsMax;
            }
        }
        ASSERT_EQ(any, w.has) << w.p << "/" << w.q;
        EXPECT_EQ(HasInputSetting(w.p, w.q, chip), w.has) << w.p << "/" << w.q;
    }
}

}  // namespace
}  // namespace search::near
