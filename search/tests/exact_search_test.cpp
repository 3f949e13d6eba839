/*
 * Checks FindExactPlans and ForEachExactPlan against independent evidence. Cheap frequency pairs
 * are compared plan by plan with the brute force, and fixed cases with known counts and best
 * plans. Larger results are streamed and tested for strict order and for the rules of a valid
 * plan, which BrokenRules recomputes from the six dividers. The last test feeds extreme, zero and
 * negative frequencies and expects an empty result with a reason. Listing and streaming are
 * separate calls, so several tests also require that they agree.
 */
#include "search/exact_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "search/plan_rank.h"
#include "search/tests/brute_force.h"

namespace search {
namespace {

using namespace brute;  // the plain enumerations the searches are checked against

// Every rule of an exact plan, checked from its six dividers alone.
std::vector<std::string> BrokenRules(const Plan& p, const Rational& F1, const Rational& F2,
                                     const Rational& FIN) {
    // Collects the names of the rules a plan breaks; an empty result means that it is valid.
    std::vector<std::string> broken;
    if (p.N31 < 1 || p.N31 > kN31Max) broken.push_back("N31");
    if (p.N2_HS < 4 || p.N2_HS > 11) broken.push_back("N2_HS");
    if (p.N2_LS < 2 || p.N2_LS > kLsMax || p.N2_LS % 2 != 0) broken.push_back("N2_LS");
    if (p.N1_HS < 4 || p.N1_HS > 11) broken.push_back("N1_HS");
    if (!LsValid(Rational(p.NC1_LS))) broken.push_back("NC1_LS");
    if (!LsValid(Rational(p.NC2_LS))) broken.push_back("NC2_LS");
    // The divisions below need dividers in range: an N31 or N1_HS of 0 would divide by zero.
    if (!broken.empty()) return broken;
    const Rational f3 = FIN / p.N31;
    if (f3 < 2'000 || f3 > 2'000'000) broken.push_back("f3");
    const Rational vco = f3 * p.N2_HS * p.N2_LS;
    if (vco < Integer(kVcoMinHz) || vco > Integer(kVcoMaxHz)) broken.push_back("VCO");
    // Compared as exact rationals with no tolerance, so an output off by any fraction of a hertz
    // counts as broken.
    if (vco / (Integer(p.N1_HS) * p.NC1_LS) != F1) broken.push_back("F1");
    if (vco / (Integer(p.N1_HS) * p.NC2_LS) != F2) broken.push_back("F2");
    return broken;
}

// The ranking, written out from its definition on the plans' exact values.
struct RankOrder {
    // Needed because a plan holds only dividers: its VCO, and so its distance from the middle,
    // depends on the reference.
    Rational FIN;
    bool operator()(const Plan& x, const Plan& y) const {
        if (x.N31 != y.N31) return x.N31 < y.N31;  // f3 highest
        if (x.N1_HS != y.N1_HS) return x.N1_HS > y.N1_HS;
        const Rational vx = VcoOf(x, FIN), vy = VcoOf(y, FIN);
        const Rational mid{Integer(kVcoMidHz)};
        const Rational dx = abs(vx - mid), dy = abs(vy - mid);
        if (dx != dy) return dx < dy;
        if (x.N2_HS != y.N2_HS) return x.N2_HS > y.N2_HS;
        // Strict, so a plan compared with itself gives false; a stream that repeats a plan
        // therefore counts as out of order.
        return vx < vy;
    }
};

struct PairCase {
    const char* what;
    Rational F1, F2, FIN;
};

// Pairs whose brute force is cheap: high output frequencies keep NC1_LS
// short, a low reference keeps N31 short, and a few reach the ends of the
// ranges (NC_LS = 1, NC_LS near 2^20, N31 up to 2^19, recurring values).
std::vector<PairCase> BrutePairs() {
    // Two cases meet the low end of f3 differently: 1,048,576,000 / 2^19 is exactly 2000 Hz, so
    // both bounds meet there, while 1.25 GHz / 2^19 is about 2384 Hz, so N31 runs out first.
    return {
        {"10 MHz and 125 MHz from 10 MHz", MHz("10"), MHz("125"), MHz("10")},
        {"125 MHz twice from 10 MHz", MHz("125"), MHz("125"), MHz("10")},
        {"SONET 155.52 and 622.08 MHz from 19.44 MHz (NC2_LS = 1)", Hz("155520000"), Hz("622080000"),
         Hz("19440000")},
        {"27 MHz and 74.25 MHz from 27 MHz", MHz("27"), Hz("74250000"), MHz("27")},
        {"1 GHz twice (NC_LS = 1) from 38.88 MHz", MHz("1000"), MHz("1000"), Hz("38880000")},
        {"200/3 MHz and 100 MHz from 12.8 MHz", Hz("200000000/3"), MHz("100"), Hz("12800000")},
        {"1 MHz and 2.048 MHz from 25 kHz", MHz("1"), Hz("2048000"), Hz("25000")},
        {"44.1 kHz x 64 and 48 kHz x 64 from 16 kHz", Hz("2822400"), Hz("3072000"), Hz("16000")},
        {"1 kHz twice (NC_LS up to 2^20) from 4 kHz", Hz("1000"), Hz("1000"), Hz("4000")},
        {"1 GHz twice from 2 MHz (f3 from 2 MHz at N31 = 1 to 2 kHz)", MHz("1000"), MHz("1000"), MHz("2")},
        {"1 GHz twice from 1.048576 GHz (f3 = 2 kHz at N31 = 2^19)", MHz("1000"), MHz("1000"),
         Hz("1048576000")},
        {"1 GHz twice from 1.25 GHz (N31 up to 2^19 before f3 reaches 2 kHz)", MHz("1000"), MHz("1000"),
         Hz("1250000000")},
        {"1 GHz twice from 3000070000/3 Hz (VCO / FIN = 1500000 / 300007)", MHz("1000"), MHz("1000"),
         Hz("3000070000/3")},
        {"300/7 MHz and 50 MHz from 8 MHz", Hz("300000000/7"), MHz("50"), MHz("8")},
        {"no input setting: 10 MHz twice from 10000019 Hz", MHz("10"), MHz("10"), Hz("10000019")},
        {"no output setting: 200 MHz and 125 MHz", MHz("200"), MHz("125"), MHz("10")},
        {"output settings, but f3 cannot be 2 kHz..2 MHz: FIN 1 kHz", MHz("10"), MHz("125"), Hz("1000")},
    };
}

TEST(ExactSearchTest, AgreesWithABruteForce) {
    for (const PairCase& c : BrutePairs()) {
        SCOPED_TRACE(c.what);
        const BruteExact brute = BruteExactPlans(c.F1, c.F2, c.FIN);
        std::vector<const BruteOutput*> ranked;
        // Pointers into brute.outputs, valid because `brute` is const and lives for the whole
        // iteration.
        for (std::size_t o : brute.ranked) ranked.push_back(&brute.outputs[o]);
        const ExactSearchResult all = FindExactPlans(c.F1, c.F2, c.FIN, kAll, kAll);
        EXPECT_EQ(all.exactPlans, brute.plans.size());
        // Counts the settings in the VCO window whether or not an input setting reaches them; the
        // next check counts those with at least one plan.
        EXPECT_EQ(all.outputSettingsInWindow, brute.outputs.size());
        EXPECT_EQ(all.outputSettingsCount, ranked.size());
        // The order matters: without output settings there are no plans either, so testing the
        // plans first would give the wrong reason.
        const NoPlanReason reason = brute.outputs.empty() ? NoPlanReason::NoOutputSetting
                                    : brute.plans.empty() ? NoPlanReason::NoInputSetting
                                                          : NoPlanReason::None;
        EXPECT_EQ(all.reason, reason);

        // Asserted, not just expected, because the loop below indexes both lists with one counter.
        ASSERT_EQ(all.best.size(), brute.plans.size());
        for (std::size_t i = 0; i < brute.plans.size(); ++i) {
            ASSERT_TRUE(Same(all.best[i], brute.plans[i]))
                << "plan " << i << ": " << Show(all.best[i]) << ", brute force " << Show(brute.plans[i]);
        }
        // The packed key of the search and the shared order agree: each plan
        // ranks strictly before the next.
        const Rational mid{Integer(kVcoMidHz)};
        for (std::size_t i = 1; i < all.best.size(); ++i) {
            const Plan& a = all.best[i - 1];
            const Plan& b = all.best[i];
            const Rational va = VcoOf(a, c.FIN), vb = VcoOf(b, c.FIN);
            // Both plans are exact, so the first callback reports a tie; the other two compare the
            // distance from the middle and the VCO itself, as exact values.
            EXPECT_TRUE(RanksBefore(
                a, b, [] { return 0; }, [&] { return Compare(abs(va - mid), abs(vb - mid)); },
                [&] { return Compare(va, vb); }))
                << "plan " << i - 1 << " " << Show(a) << " does not rank before " << Show(b);
        }
        ASSERT_EQ(all.outputSettings.size(), ranked.size());
        for (std::size_t i = 0; i < ranked.size(); ++i) {
            const RankedOutputSetting& got = all.outputSettings[i];
            const BruteOutput& want = *ranked[i];
            SCOPED_TRACE("output setting " + std::to_string(i));
            EXPECT_EQ(got.setting.N1_HS, want.n1);
            EXPECT_EQ(got.setting.NC1_LS, want.nc1);
            EXPECT_EQ(got.setting.NC2_LS, want.nc2);
            EXPECT_EQ(got.setting.VCO, want.vco);
            EXPECT_EQ(got.plans, want.plans);
            // want.best is set here, since `ranked` lists only settings that received a plan.
            EXPECT_EQ(got.best.N31, want.best->N31);
            EXPECT_EQ(got.best.N2_HS, want.best->N2_HS);
            EXPECT_EQ(got.best.N2_LS, want.best->N2_LS);
        }

        // Shorter lists are the heads of the full ones.
        for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{25}}) {
            // The list lengths must not change the counts: even with n = 0 the search reports the
            // full totals beside two empty lists.
            const ExactSearchResult some = FindExactPlans(c.F1, c.F2, c.FIN, n, n);
            EXPECT_EQ(some.exactPlans, all.exactPlans);
            EXPECT_EQ(some.outputSettingsCount, all.outputSettingsCount);
            ASSERT_EQ(some.best.size(), std::min(n, brute.plans.size()));
            for (std::size_t i = 0; i < some.best.size(); ++i) EXPECT_TRUE(Same(some.best[i], brute.plans[i]));
            ASSERT_EQ(some.outputSettings.size(), std::min(n, ranked.size()));
            for (std::size_t i = 0; i < some.outputSettings.size(); ++i) {
                EXPECT_EQ(some.outputSettings[i].setting.NC1_LS, ranked[i]->nc1);
                EXPECT_EQ(some.outputSettings[i].setting.N1_HS, ranked[i]->n1);
            }
        }

        std::size_t streamed = 0;
        ForEachExactPlan(c.F1, c.F2, c.FIN, [&](const Plan& p) {
            EXPECT_LT(streamed, brute.plans.size());
            // The check above does not stop the callback, so this guard keeps an overlong stream
            // from reading past the end of the brute-force list.
            if (streamed < brute.plans.size()) {
                EXPECT_TRUE(Same(p, brute.plans[streamed])) << streamed;
            }
            ++streamed;
            // Returning true asks for the next plan.
            return true;
        });
        EXPECT_EQ(streamed, brute.plans.size());
    }
}

// ---- known answers -------------------------------------------------------------
struct KnownCase {
    const char* what;
    Rational F1, F2, FIN;
    std::uint64_t exactPlans;
    std::uint64_t outputSettings;  // with an input setting
    // Output settings in the VCO window, with or without an input setting, so never fewer than
    // outputSettings.
    std::uint64_t inWindow;
    NoPlanReason reason;
    // Empty for the cases that have no plan.
    std::optional<Plan> best;
};

TEST(ExactSearchTest, KnownAnswers) {
    // The expected best plans can be checked by hand. In the first, f3 = 10 MHz / 5 = 2 MHz and
    // the VCO is 2 MHz * 11 * 250 = 5.5 GHz; dividing by 11 * 50 gives 10 MHz, and by 11 * 4 gives
    // 125 MHz.
    const std::vector<KnownCase> cases = {
        {"10 MHz and 125 MHz from 10 MHz", MHz("10"), MHz("125"), MHz("10"), 50'720, 3, 3, NoPlanReason::None,
         Plan{5, 11, 250, 11, 50, 4}},
        // 125 / 200 = 5 / 8: NC1_LS = 5 m needs m even, and then the VCO is too high.
        {"200 MHz and 125 MHz from 10 MHz", MHz("200"), MHz("125"), MHz("10"), 0, 0, 0,
         NoPlanReason::NoOutputSetting, std::nullopt},
        {"125 MHz twice from 10 MHz", MHz("125"), MHz("125"), MHz("10"), 77'338, 5, 5, NoPlanReason::None,
         Plan{5, 11, 250, 11, 4, 4}},
        // 341,276 output settings put the VCO in its window; 262,353 of them
        // have an input setting.
        {"1 kHz twice from 10 MHz", Hz("1000"), Hz("1000"), MHz("10"), 11'646'105, 262'353, 341'276,
         NoPlanReason::None, Plan{5, 11, 240, 11, 480'000, 480'000}},
        {"the same VCOs, but 10 MHz from 10000019 Hz", MHz("10"), MHz("10"), Hz("10000019"), 0, 0, 48,
         NoPlanReason::NoInputSetting, std::nullopt},
    };
    for (const KnownCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Ten entries are enough for the lists, as only the first plan is compared; the counts
        // still cover everything, up to 11,646,105 plans.
        const ExactSearchResult r = FindExactPlans(c.F1, c.F2, c.FIN, 10, 10);
        EXPECT_EQ(r.exactPlans, c.exactPlans);
        EXPECT_EQ(r.outputSettingsCount, c.outputSettings);
        EXPECT_EQ(r.outputSettingsInWindow, c.inWindow);
        EXPECT_EQ(r.reason, c.reason);
        // The best list must be empty exactly when the case expects no plan, and front() below
        // depends on it.
        ASSERT_EQ(r.best.empty(), !c.best.has_value());
        if (c.best) {
            EXPECT_TRUE(Same(r.best.front(), *c.best)) << Show(r.best.front());
        }
    }

    // The three output settings of 10 MHz and 125 MHz, best first.
    const ExactSearchResult r = FindExactPlans(MHz("10"), MHz("125"), MHz("10"), 1, kAll);
    ASSERT_EQ(r.outputSettings.size(), 3u);
    // N1_HS, NC1_LS and NC2_LS. The first puts the VCO at 10 MHz * 11 * 50 = 5.5 GHz; the other
    // two both give 5 GHz, and the higher N1_HS goes first.
    const std::uint32_t expected[3][3] = {{11, 50, 4}, {10, 50, 4}, {5, 100, 8}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.outputSettings[i].setting.N1_HS, expected[i][0]);
        EXPECT_EQ(r.outputSettings[i].setting.NC1_LS, expected[i][1]);
        EXPECT_EQ(r.outputSettings[i].setting.NC2_LS, expected[i][2]);
    }
    EXPECT_EQ(r.outputSettings[0].setting.VCO, Integer(5'500'000'000));
    // Each plan belongs to one output setting, so the three counts add up to the total.
    EXPECT_EQ(r.outputSettings[0].plans + r.outputSettings[1].plans + r.outputSettings[2].plans, 50'720u);
}

// ---- streaming the large case ---------------------------------------------------
// Every plan of 1 kHz twice from 10 MHz: as many as counted, each one strictly
// after the one before in the ranking, the head equal to the listed best,
// and every rule met (checked on a sample: the full check is too slow).
TEST(ExactSearchTest, StreamsEveryPlanOfTheLargeCaseInOrder) {
    const Rational F = Hz("1000"), FIN = MHz("10");
    // Asks for 1000 plans and no output settings; the stream's head is compared with this list.
    const ExactSearchResult listed = FindExactPlans(F, F, FIN, 1000, 0);
    ASSERT_EQ(listed.best.size(), 1000u);
    // With F1 = 1000 Hz the VCO is the whole number 1000 N1_HS NC1_LS, so the
    // ranking's keys are all integers here.
    auto keys = [](const Plan& p) {
        // Computed in 64 bits: 1000 * 11 * 480,000 is 5,280,000,000, more than 32 bits hold.
        const std::int64_t vco = std::int64_t{1000} * p.N1_HS * p.NC1_LS;
        const std::int64_t mid = kVcoMidHz;
        // A smaller tuple ranks first, so the two keys where higher is better are negated, after
        // widening to a signed type so that an unsigned value cannot wrap.
        return std::make_tuple(p.N31, -std::int64_t{p.N1_HS}, vco > mid ? vco - mid : mid - vco,
                               -std::int64_t{p.N2_HS}, vco);
    };
    std::uint64_t count = 0;
    // Failures are counted and checked once after the stream; a test assertion for each of more
    // than eleven million plans would be slow and could flood the output.
    std::uint64_t disorder = 0, broken = 0, unlike = 0;
    Plan last{};
    ForEachExactPlan(F, F, FIN, [&](const Plan& p) {
        if (count < listed.best.size() && !Same(p, listed.best[count])) ++unlike;
        // Strictly less, so a repeated plan is caught as well as a misplaced one. The first plan
        // has no predecessor to compare with.
        if (count > 0 && !(keys(last) < keys(p))) ++disorder;
        // One plan in 997, starting with the first: about 11,700 full checks in exact arithmetic.
        if (count % 997 == 0 && !BrokenRules(p, F, F, FIN).empty()) ++broken;
        last = p;
        ++count;
        return true;
    });
    EXPECT_EQ(count, listed.exactPlans);
    EXPECT_EQ(unlike, 0u);
    EXPECT_EQ(disorder, 0u);
    EXPECT_EQ(broken, 0u);
    // The sample would usually miss the final plan, so it is checked on its own.
    EXPECT_TRUE(BrokenRules(last, F, F, FIN).empty()) << Show(last);

    // A reader that stops early is not called again.
    int calls = 0;
    // The fifth call returns false, so a sixth would leave `calls` above 5.
    ForEachExactPlan(F, F, FIN, [&](const Plan&) { return ++calls < 5; });
    EXPECT_EQ(calls, 5);
}

// Every plan of a few pairs, random-looking ones among them, checked against
// every rule with exact arithmetic, and the stream strictly ordered.
TEST(ExactSearchTest, EveryPlanMeetsEveryRule) {
    const PairCase cases[] = {
        {"10 MHz and 125 MHz from 10 MHz", MHz("10"), MHz("125"), MHz("10")},
        {"122.88 MHz and 30.72 MHz from 19.2 MHz", Hz("122880000"), Hz("30720000"), Hz("19200000")},
        {"644.53125 MHz and 156.25 MHz from 114.285 MHz", Hz("644531250"), Hz("156250000"), Hz("114285000")},
        {"2.048 MHz and 1.544 MHz from 77.76 MHz", Hz("2048000"), Hz("1544000"), Hz("77760000")},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ExactSearchResult r = FindExactPlans(c.F1, c.F2, c.FIN, 5, 5);
        std::uint64_t count = 0, broken = 0, disorder = 0;
        Plan last{};
        ForEachExactPlan(c.F1, c.F2, c.FIN, [&](const Plan& p) {
            const auto rules = BrokenRules(p, c.F1, c.F2, c.FIN);
            if (!rules.empty()) {
                // Names at most five broken plans for each pair, while `broken` goes on counting
                // the rest.
                if (broken++ < 5) ADD_FAILURE() << Show(p) << " breaks " << rules.front();
            }
            // RankOrder works on exact rationals because these VCOs need not be whole numbers,
            // unlike in the 1 kHz test, where integer keys will do.
            if (count > 0 && !RankOrder{c.FIN}(last, p)) ++disorder;
            last = p;
            ++count;
            return true;
        });
        EXPECT_EQ(count, r.exactPlans);
        EXPECT_EQ(broken, 0u);
        EXPECT_EQ(disorder, 0u);
        for (const RankedOutputSetting& o : r.outputSettings) {
            // Joins the input dividers of a setting's best plan to its output dividers, so the
            // listed halves are checked as one complete plan.
            const Plan p{o.best.N31, o.best.N2_HS, o.best.N2_LS, o.setting.N1_HS, o.setting.NC1_LS,
                         o.setting.NC2_LS};
            EXPECT_TRUE(BrokenRules(p, c.F1, c.F2, c.FIN).empty()) << Show(p);
            // The VCO stored with the output setting must equal the one computed from the input
            // side, FIN / N31 * N2_HS * N2_LS.
            EXPECT_EQ(VcoOf(p, c.FIN), o.setting.VCO);
        }
    }
}

// Inputs far outside anything the chip can do: no plans, and no crash,
// overflow or huge allocation on the way.
TEST(ExactSearchTest, ExtremeInputsFindNothingSafely) {
    // 10^400 is beyond the range of a double, and its reciprocal would become zero in one, so a
    // shortcut through floating point or 64-bit integers meets its worst case here.
    const Integer huge = TenToThe(400);
    // 1 / 10^400 is already in lowest terms, so it needs no Canonicalize on either back end.
    const Rational tiny(Integer(1), huge);
    // F2 / F1 equals NC1_LS / NC2_LS. A ratio of 2^20 + 1 = 1,048,577 therefore needs an NC1_LS
    // just above the largest divider, even with NC2_LS = 1.
    const PairCase cases[] = {
        {"FIN 10^400 Hz", MHz("10"), MHz("125"), Rational(huge)},
        {"FIN 10^-400 Hz", MHz("10"), MHz("125"), tiny},
        {"F1 10^400 Hz", Rational(huge), MHz("125"), MHz("10")},
        {"F1 and F2 10^-400 Hz", tiny, tiny, MHz("10")},
        {"F2 / F1 with a huge numerator", MHz("10"), MHz("10") + tiny, MHz("10")},
        {"F2 / F1 = 2^20 + 1", Hz("1000"), Hz("1048577000"), MHz("10")},
        {"F1 / FIN with a huge denominator", MHz("10"), MHz("10"), MHz("10") + tiny},
        {"F1 / FIN with a huge numerator", MHz("10") + tiny, MHz("10") + tiny, MHz("10")},
        {"F1 = F2 = 2^-64 Hz", Rational(Integer(1), Integer("18446744073709551616")),
         Rational(Integer(1), Integer("18446744073709551616")), MHz("10")},
        {"zero", Rational(0), MHz("10"), MHz("10")},
        {"negative", MHz("-10"), MHz("-10"), MHz("10")},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.what);
        // kAll is the largest size_t, so the requested length must not be taken as a size to
        // allocate.
        const ExactSearchResult r = FindExactPlans(c.F1, c.F2, c.FIN, kAll, kAll);
        EXPECT_EQ(r.exactPlans, 0u);
        EXPECT_TRUE(r.best.empty());
        EXPECT_TRUE(r.outputSettings.empty());
        // Some reason must be given, but which one is left open, since these inputs fail at
        // different stages.
        EXPECT_NE(r.reason, NoPlanReason::None);
        bool called = false;
        // The comma expression records the call and then returns true, so a stray plan is noticed
        // without ending the stream.
        ForEachExactPlan(c.F1, c.F2, c.FIN, [&](const Plan&) { return called = true, true; });
        EXPECT_FALSE(called);
    }
}

}  // namespace
}  // namespace search
