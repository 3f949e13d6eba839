// Limits on the plans: the exact and the nearest-plan searches, each given a
// table of limit sets, against a plain enumeration of every plan that keeps
// those meeting the limits.
#include "search/exact_search.h"
#include "search/near_search.h"
#include "search/plan_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "search/frequency_text.h"
#include "search/tests/brute_force.h"

namespace search {
namespace {

using namespace brute;  // the plain enumerations the searches are checked against

// Every limit set is tried against every frequency case, and plan lists are compared place by
// place, so the order of plans, ties included, is checked as well as their number. Two builders
// make the sets, one for the chip's ranges and one for small ranges. The exact search must give
// the same plans as a full list, a shortened list and a stream. The nearest search is compared
// with an enumeration under both arithmetics and both walks. The last two tests run on the chip's
// ranges without an enumeration and compare the searches with each other.
struct LimitCase {
    // Goes into the failure trace beside the frequencies, so it should tell the sets of one table
    // apart. The tables give it string literals, which outlive every copy of the set.
    const char* what;
    PlanLimits limits;
};

// Limit sets for the chip's ranges, each binding somewhere in the pairs below.
std::vector<LimitCase> ChipLimitSets() {
    std::vector<LimitCase> sets;
    // Each set starts from default limits, so nothing carries over from the set before it and a
    // case lists only what it restricts.
    auto add = [&](const char* what, auto&& set) {
        PlanLimits l;
        set(l);
        sets.push_back({what, l});
    };
    // Leaves the defaults untouched: with no limit set, the limited search must still give every
    // plan.
    add("none", [](PlanLimits&) {});
    add("N1_HS 5", [](PlanLimits& l) { l.N1_HS = Only({5}); });
    add("N1_HS 4 or 7", [](PlanLimits& l) { l.N1_HS = Only({4, 7}); });
    add("N1_HS 6..9", [](PlanLimits& l) { l.N1_HS = Between(6, 9); });
    add("output dividers above 1", [](PlanLimits& l) {
        l.NC1_LS = AtLeast(2);
        l.NC2_LS = AtLeast(2);
    });
    add("NC1_LS up to 20, NC2_LS from 8", [](PlanLimits& l) {
        l.NC1_LS = AtMost(20);
        l.NC2_LS = AtLeast(8);
    });
    add("NC2_LS listed", [](PlanLimits& l) { l.NC2_LS = Only({1, 4, 10, 40, 60, 100, 2000}); });
    // Both ends are above the 32-bit range, so they pass through Integer to become exact
    // rationals.
    add("VCO 5 to 5.3 GHz", [](PlanLimits& l) {
        l.vcoMin = Rational(Integer(5'000'000'000u));
        l.vcoMax = Rational(Integer(5'300'000'000u));
    });
    add("VCO from 5.5 GHz", [](PlanLimits& l) { l.vcoMin = Rational(Integer(5'500'000'000u)); });
    add("f3 from 1 MHz", [](PlanLimits& l) { l.f3Min = Rational(1'000'000); });
    // A bound that is not a whole number of hertz. From 10 MHz, N31 1500 gives an f3 of exactly
    // 20000/3 Hz and sits on the bound, where a rounded limit could wrongly drop it.
    add("f3 up to 20000/3 Hz", [](PlanLimits& l) { l.f3Max = Rational(20'000, 3); });
    add("N31 3..40", [](PlanLimits& l) { l.N31 = Between(3, 40); });
    add("N31 listed", [](PlanLimits& l) { l.N31 = Only({1, 2, 5, 10, 16, 50, 125, 1000}); });
    add("N2_HS 5 or 9", [](PlanLimits& l) { l.N2_HS = Only({5, 9}); });
    add("N2_LS 100..600", [](PlanLimits& l) { l.N2_LS = Between(100, 600); });
    add("N2_LS listed", [](PlanLimits& l) {
        std::vector<std::uint32_t> v;
        // Gives 96, 120 and so on to 3984, which is 163 values. The one appended after them lies
        // far above the rest and keeps the list ascending.
        for (std::uint32_t x = 96; x <= 4000; x += 24) v.push_back(x);
        v.push_back(150'000);
        l.N2_LS = Only(v);
    });
    add("N31 and N2_LS listed, N2_HS 8..11", [](PlanLimits& l) {
        l.N31 = Only({1, 2, 4, 5, 8, 25, 40, 100, 400});
        l.N2_LS = Only({50, 62, 100, 126, 250, 500, 1000, 2000, 10000});
        l.N2_HS = Between(8, 11);
    });
    add("all but NC2_LS fixed", [](PlanLimits& l) {
        l.N31 = Only({2});
        l.N2_HS = Only({10});
        l.N2_LS = Only({100});
        l.N1_HS = Only({5});
        l.NC1_LS = Only({10});
    });
    add("nothing: NC1_LS 3", [](PlanLimits& l) { l.NC1_LS = Only({3}); });
    // From 10 MHz, N31 1 gives an f3 of 10 MHz and N31 524,288 one of about 19 Hz. The list
    // reaches past both ends, so the search has to pass over entries at its start and at its end.
    add("N31 listed, some beyond f3's range", [](PlanLimits& l) {
        l.N31 = Only({1, 3, 4, 6, 30, 60, 600, 6000, 20'000, 524'288});
    });
    add("N31 listed, hardly any within f3's range", [](PlanLimits& l) { l.N31 = Only({1, 2, 3, 4, 524'288}); });
    add("N31 listed, long", [](PlanLimits& l) {
        std::vector<std::uint32_t> v;
        // Leaving out the multiples of 7 keeps 2571 of the 2999 values: a long list with regular
        // gaps, which cannot be treated as one plain range.
        for (std::uint32_t x = 2; x <= 3000; ++x) {
            if (x % 7 != 0) v.push_back(x);
        }
        l.N31 = Only(v);
    });
    add("N31 listed, N2_LS up to 256000", [](PlanLimits& l) {
        l.N31 = Only({1, 2, 5, 8, 10, 20, 50, 125, 250, 1000});
        l.N2_LS = AtMost(256'000);
    });
    add("N31 listed, N2_HS 4 or 11", [](PlanLimits& l) {
        l.N31 = Only({2, 5, 10, 25, 100, 400, 2000});
        l.N2_HS = Only({4, 11});
    });
    add("N31 listed and 10..100", [](PlanLimits& l) {
        // The list and the bounds hold together, leaving 10, 16, 50 and 100. The list has to be
        // assigned first, since assigning the whole limit afterwards would discard lo and hi.
        l.N31 = Only({1, 5, 10, 16, 50, 100, 125, 1000});
        l.N31.lo = 10;
        l.N31.hi = 100;
    });
    add("N2_LS up to 256000, reached", [](PlanLimits& l) { l.N2_LS = AtMost(256'000); });
    // From 10 MHz with N31 5, f3 is 2 MHz and a 5 GHz VCO needs N2 2500. N2_HS 10 with N2_LS 250
    // makes that just under the bound, while N2_HS 5 would need 500 and is cut off.
    add("N2_LS up to 256, reached at the least N31", [](PlanLimits& l) { l.N2_LS = AtMost(256); });
    // From 10 MHz with N31 4096, a 5 GHz VCO needs N2 2,048,000, which is N2_HS 10 times N2_LS
    // 204,800: a value on the bound itself.
    add("N2_LS from 204800, reached", [](PlanLimits& l) { l.N2_LS = AtLeast(204'800); });
    add("N2_LS up to 40950, N2_HS 5..9", [](PlanLimits& l) {
        l.N2_LS = AtMost(40'950);
        l.N2_HS = Between(5, 9);
    });
    // Bounds beyond N2_LS's range, which the count brings within it first.
    add("N2_LS from 2^20, up to 4e9", [](PlanLimits& l) { l.N2_LS = Between(1u << 20, 4'000'000'000u); });
    // 4,000,000,000 fits an unsigned 32-bit integer but not a signed one, so a bound narrowed to
    // int on the way would show up here.
    add("nothing: N2_LS from 4e9", [](PlanLimits& l) { l.N2_LS = AtLeast(4'000'000'000u); });
    add("N31 listed, N2_LS 20000..3000000", [](PlanLimits& l) {
        l.N31 = Only({1, 2, 5, 8, 10, 20, 50, 125, 250, 1000});
        l.N2_LS = Between(20'000, 3'000'000);
    });
    return sets;
}

// ---- the exact plans ------------------------------------------------------------
struct Pair {
    const char* what;
    // The two outputs come first and the input last, all in hertz; the table below relies on that
    // order. They are exact fractions, so 200/3 MHz is written as 200000000/3 and carries no
    // rounding.
    Rational F1, F2, FIN;
};

TEST(PlanLimits, ExactPlansAgreeWithABruteForce) {
    const Pair pairs[] = {
        {"10 and 125 MHz from 10 MHz", MHz("10"), MHz("125"), MHz("10")},
        {"27 and 74.25 MHz from 27 MHz", MHz("27"), Hz("74250000"), MHz("27")},
        {"200/3 and 100 MHz from 12.8 MHz", Hz("200000000/3"), MHz("100"), Hz("12800000")},
        {"1 and 2.048 MHz from 25 kHz", MHz("1"), Hz("2048000"), Hz("25000")},
        {"155.52 and 622.08 MHz from 19.44 MHz", Hz("155520000"), Hz("622080000"), Hz("19440000")},
        {"1 GHz twice from 2 MHz", MHz("1000"), MHz("1000"), MHz("2")},
    };
    for (const Pair& c : pairs) {
        // Does not depend on the limits, so it is made once for each pair and every limit set is
        // then applied to the same result.
        const Unlimited unlimited = BruteUnlimited(c.F1, c.F2, c.FIN);
        for (const LimitCase& set : ChipLimitSets()) {
            SCOPED_TRACE(std::string(c.what) + ", " + set.what);
            const BruteExact brute = BruteExactPlans(unlimited, c.FIN, set.limits);
            // Asks for every plan and every output setting, so that whole lists can be compared
            // and not just their beginnings.
            const ExactSearchResult all = FindExactPlans(c.F1, c.F2, c.FIN, kAll, kAll, set.limits);
            EXPECT_EQ(all.exactPlans, brute.plans.size());
            EXPECT_EQ(all.outputSettingsInWindow, brute.outputs.size());
            EXPECT_EQ(all.outputSettingsCount, brute.ranked.size());
            // The order of the questions matters: without an output setting there are no plans
            // either, so the missing output setting has to be tested first or it would be reported
            // as a missing input setting.
            const NoPlanReason reason = brute.outputs.empty() ? NoPlanReason::NoOutputSetting
                                        : brute.plans.empty() ? NoPlanReason::NoInputSetting
                                                              : NoPlanReason::None;
            EXPECT_EQ(all.reason, reason);
            // The sizes are asserted, not just expected, because the loop below indexes both lists
            // and must not run past the shorter one.
            ASSERT_EQ(all.best.size(), brute.plans.size());
            for (std::size_t i = 0; i < brute.plans.size(); ++i) {
                ASSERT_TRUE(Same(all.best[i], brute.plans[i]))
                    << "plan " << i << ": " << Show(all.best[i]) << ", brute force " << Show(brute.plans[i]);
            }
            ASSERT_EQ(all.outputSettings.size(), brute.ranked.size());
            for (std::size_t i = 0; i < brute.ranked.size(); ++i) {
                const RankedOutputSetting& got = all.outputSettings[i];
                // The ranking holds indices into the enumerated output settings, not the settings
                // themselves.
                const BruteOutput& want = brute.outputs[brute.ranked[i]];
                EXPECT_EQ(got.setting.N1_HS, want.n1) << i;
                EXPECT_EQ(got.setting.NC1_LS, want.nc1) << i;
                EXPECT_EQ(got.setting.NC2_LS, want.nc2) << i;
                EXPECT_EQ(got.plans, want.plans) << i;
                // The search's best entry supplies only the input dividers here, so the output
                // dividers, compared just above, are added to make a whole plan. A ranked setting
                // must have a best plan, since it is dereferenced.
                EXPECT_TRUE(Same(Plan{got.best.N31, got.best.N2_HS, got.best.N2_LS, want.n1, want.nc1, want.nc2},
                                 *want.best))
                    << i;
            }
            // Short limits on both lists must not change the total: with 10 exact plans,
            // exactPlans stays 10 while best holds the first 3. With a single plan, best holds
            // just that one.
            const ExactSearchResult few = FindExactPlans(c.F1, c.F2, c.FIN, 3, 2, set.limits);
            EXPECT_EQ(few.exactPlans, all.exactPlans);
            ASSERT_EQ(few.best.size(), std::min<std::size_t>(3, brute.plans.size()));
            for (std::size_t i = 0; i < few.best.size(); ++i) EXPECT_TRUE(Same(few.best[i], brute.plans[i]));

            std::size_t streamed = 0;
            ForEachExactPlan(c.F1, c.F2, c.FIN, set.limits, [&](const Plan& p) {
                // Plans beyond the expected number are still counted but not looked up, so a
                // surplus fails the count after the loop instead of reading past the end of the
                // list.
                if (streamed < brute.plans.size()) {
                    EXPECT_TRUE(Same(p, brute.plans[streamed])) << streamed;
                }
                ++streamed;
                // Keeps the stream going to its end, which the count below depends on.
                return true;
            });
            EXPECT_EQ(streamed, brute.plans.size());
        }
    }
}

// ---- the nearest plans ------------------------------------------------------------
// Limit sets for the small ranges (brute_force.h).
std::vector<LimitCase> SmallLimitSets() {
    std::vector<LimitCase> sets;
    auto add = [&](const char* what, auto&& set) {
        PlanLimits l;
        set(l);
        sets.push_back({what, l});
    };
    add("N1_HS 5", [](PlanLimits& l) { l.N1_HS = Only({5}); });
    add("N1_HS 4 or 11", [](PlanLimits& l) { l.N1_HS = Only({4, 11}); });
    add("output dividers above 1", [](PlanLimits& l) {
        l.NC1_LS = AtLeast(2);
        l.NC2_LS = AtLeast(2);
    });
    add("NC2_LS 6 or 10, NC1_LS up to 8", [](PlanLimits& l) {
        l.NC2_LS = Only({6, 10});
        l.NC1_LS = AtMost(8);
    });
    add("VCO 5000..5300", [](PlanLimits& l) {
        // The small ranges use plain small numbers in one common unit. For example, a VCO of 5000
        // with N1_HS 5 and NC1_LS 10 gives an F1 of 100.
        l.vcoMin = Rational(5000);
        l.vcoMax = Rational(5300);
    });
    add("VCO from 5500: the middle outside", [](PlanLimits& l) { l.vcoMin = Rational(5500); });
    add("VCO up to 4900", [](PlanLimits& l) { l.vcoMax = Rational(4900); });
    add("f3 100..200", [](PlanLimits& l) {
        l.f3Min = Rational(100);
        l.f3Max = Rational(200);
    });
    add("N31 10..20", [](PlanLimits& l) { l.N31 = Between(10, 20); });
    add("N31 listed", [](PlanLimits& l) { l.N31 = Only({4, 25, 30, 37}); });
    add("N2_HS 6..8, N2_LS 20..40", [](PlanLimits& l) {
        l.N2_HS = Between(6, 8);
        l.N2_LS = Between(20, 40);
    });
    add("N2_LS listed", [](PlanLimits& l) { l.N2_LS = Only({22, 30, 48}); });
    add("all but NC2_LS fixed", [](PlanLimits& l) {
        l.N31 = Only({5});
        l.N2_HS = Only({9});
        l.N2_LS = Only({30});
        l.N1_HS = Only({6});
        l.NC1_LS = Only({4});
    });
    add("nothing: NC1_LS 3", [](PlanLimits& l) { l.NC1_LS = Only({3}); });
    // An output divider forced far from the window (the bound near 1),
    // or a fixed one with few input settings.
    add("NC2_LS 16", [](PlanLimits& l) { l.NC2_LS = Only({16}); });
    // With an F2 of 100 asked for, even N1_HS 11 on a VCO of 5000 leaves about 455, so the nearest
    // plans here are still far off.
    add("NC2_LS 1", [](PlanLimits& l) { l.NC2_LS = Only({1}); });
    add("NC1_LS 16, N2_LS 40..44", [](PlanLimits& l) {
        l.NC1_LS = Only({16});
        l.N2_LS = Between(40, 44);
    });
    // N2_LS bounded from below near the top of its range, or fixed
    // there: only the largest N31 can have a plan, and most fractions
    // with an input setting have none the limits allow.
    add("N2_LS from 56", [](PlanLimits& l) { l.N2_LS = AtLeast(56); });
    // A range with equal ends fixes the value through the bounds, where the sets above fix theirs
    // through a list of one.
    add("N2_LS 62 alone, NC1_LS up to 10", [](PlanLimits& l) {
        l.N2_LS = Between(62, 62);
        l.NC1_LS = AtMost(10);
    });
    add("N2_LS from 48, N2_HS 4..5, N31 from 30", [](PlanLimits& l) {
        l.N2_LS = AtLeast(48);
        l.N2_HS = Between(4, 5);
        l.N31 = AtLeast(30);
    });
    return sets;
}

TEST(PlanLimits, NearestPlansAgreeWithEveryPlanEnumerated) {
    const struct {
        Rational F1, F2, FIN;
        std::size_t count;
        // Empty means no bound on the error. With a bound, the list may end before count is
        // reached, and both sides must end it at the same place.
        std::optional<Rational> maxError;
    } cases[] = {
        {Rational(100), Rational(77), Rational(1000), 10, {}},
        {Rational(250), Rational(250), Rational(1000), 40, {}},  // many exact plans
        {Rational(10), Rational(500), Rational(1000), 30, {}},   // F1 out of reach below
        {Rational(2000), Rational(100), Rational(1000), 30, {}},  // F1 out of reach above
        {Rational(100), Rational(1'000'001, 10'000), Rational(250), 30, {}},  // a plateau of ties
        {Rational(777, 10), Rational(444, 5), Rational(1000), 50, Rational(1, 100)},
        {Rational(123), Rational(456), Rational(9000), 20, {}},  // N31 36..40: the listed VCOs
        {Rational(100), Rational(1000), Rational(1000), 20, {}},  // NC2_LS 16: T2 far above for every N1_HS
    };
    for (const auto& c : cases) {
        for (const LimitCase& set : SmallLimitSets()) {
            const std::vector<Ranked> expected =
                BruteForce(c.F1, c.F2, c.FIN, c.count, c.maxError, Small(), &set.limits);
            // Each arithmetic, and each with the walk over the (N31,
            // N2_HS) pairs taken for every triple.
            for (const auto [rationals, spans] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
                // A fresh copy of the ranges for each run. The two switches choose how the answer
                // is worked out, never what it is, so all four runs are held to the one expected
                // list.
                SearchRanges r = Small();
                r.rationalArithmetic = rationals;
                r.spanWalk = spans;
                SCOPED_TRACE("F1 " + DecimalText(c.F1) + " F2 " + DecimalText(c.F2) + " FIN " + DecimalText(c.FIN) +
                             ", " + set.what + (rationals ? ", rationals" : ", integers") +
                             (spans ? ", over the pairs" : ""));
                const std::vector<NearPlan> got =
                    FindNearestPlansWithin(c.F1, c.F2, c.FIN, c.count, c.maxError, r, set.limits);
                ASSERT_EQ(got.size(), expected.size());
                for (std::size_t i = 0; i < got.size(); ++i) {
                    ASSERT_TRUE(Same(got[i].plan, expected[i].plan))
                        << "place " << i << ": " << Show(got[i].plan) << " instead of " << Show(expected[i].plan);
                    // Compared without any tolerance: integers and rationals must arrive at the
                    // same error, not just at a close one.
                    ASSERT_EQ(got[i].error, expected[i].error) << i;
                }
            }
        }
    }
}

// On the chip's ranges: the exact plans that meet the limits first, in the
// exact search's order, then the nearest; the same list as the
// nearest-plan search alone gives.
TEST(PlanLimits, NearestAfterTheExactPlansOnTheChipsRanges) {
    PlanLimits moveF2;  // every divider but NC2_LS as in one plan of 10 and 125 MHz from 10 MHz
    // The VCO is 10 MHz x 10 x 250 / 5 = 5 GHz. N1_HS 5 leaves 1 GHz and NC1_LS 100 makes F1
    // exactly 10 MHz. For 125 MHz, NC2_LS 8 is the one exact plan and the rest of the list is near
    // plans; for 126 MHz there is no exact plan at all.
    moveF2.N31 = Only({5});
    moveF2.N2_HS = Only({10});
    moveF2.N2_LS = Only({250});
    moveF2.N1_HS = Only({5});
    moveF2.NC1_LS = Only({100});
    PlanLimits band;
    band.vcoMin = Rational(Integer(5'500'000'000u));
    band.NC1_LS = AtLeast(2);
    PlanLimits farF2;  // T2 far above the window: the bound near 1
    // A VCO of 5 GHz with N1_HS 4 gives an F2 of about 1255 Hz where 125 MHz is asked for.
    farF2.NC2_LS = Only({996'096});
    const struct {
        Rational F1, F2;
        PlanLimits limits;
        std::size_t count;
    } cases[] = {
        {MHz("10"), MHz("126"), moveF2, 5},
        {MHz("10"), MHz("125"), moveF2, 3},
        {MHz("10"), MHz("125"), band, 20},
        {MHz("10"), Hz("125000001"), band, 5},
        {MHz("10"), MHz("125"), farF2, 10},
    };
    for (const auto& c : cases) {
        const Rational FIN = MHz("10");
        // Takes as many exact plans as the final list can hold, and no output settings, which are
        // not looked at here.
        const ExactSearchResult exact = FindExactPlans(c.F1, c.F2, FIN, c.count, 0, c.limits);
        const std::vector<NearPlan> got = FindNearestPlans(c.F1, c.F2, FIN, c.count, std::nullopt, exact, c.limits);
        const std::vector<NearPlan> alone =
            FindNearestPlansWithin(c.F1, c.F2, FIN, c.count, std::nullopt, SearchRanges{}, c.limits);
        ASSERT_EQ(got.size(), alone.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(Same(got[i].plan, alone[i].plan)) << i << ": " << Show(got[i].plan);
            EXPECT_TRUE(c.limits.Allows(got[i].plan, FIN)) << Show(got[i].plan);
            // Past the exact plans there is nothing to compare with the exact search. When it
            // finds none, as for 125,000,001 Hz, whose least common multiple with 10 MHz is
            // 1.25e15 Hz, the check never runs.
            if (i < exact.best.size()) {
                EXPECT_TRUE(Same(got[i].plan, exact.best[i]));
            }
        }
    }
}

// Few N31 with tens of millions of settings between them (a bound from
// below on N2_LS, or a narrow N31 range with a VCO band), on the chip's
// ranges: searched, where they once were refused as too wide, and the
// same list whichever walk a triple takes.
TEST(PlanLimits, FewN31WithManySettingsAreSearched) {
    PlanLimits highLs;  // N2_HS 4 alone, N31 52,540 to 57,142
    // At N31 57,142 this least N2_LS gives a VCO of about 5.21 GHz with N2_HS 4, but about 6.52
    // GHz with N2_HS 5.
    highLs.N2_LS = AtLeast(651'510);
    highLs.f3Max = Rational(Integer(1'761'783u));
    PlanLimits fewN31;  // 823 N31, each with thousands of N2_LS
    // At N31 30,602, f3 is about 3,735 Hz, so a 5 GHz VCO needs N2 near 1.34 million: with N2_HS
    // 4, an N2_LS of about 334,700.
    fewN31.N31 = Between(30'602, 31'425);
    fewN31.vcoMin = Rational(Integer(4'950'800'000u));
    const Rational F1 = Hz("156250000"), F2 = MHz("100"), FIN = Hz("114285000");
    for (const PlanLimits& limits : {highLs, fewN31}) {
        const std::vector<NearPlan> got = FindNearestPlans(F1, F2, FIN, 10, std::nullopt, limits);
        SearchRanges pairs;
        // Takes the walk over the (N31, N2_HS) pairs for every triple, while the first search is
        // left to choose.
        pairs.spanWalk = true;
        const std::vector<NearPlan> overPairs = FindNearestPlansWithin(F1, F2, FIN, 10, std::nullopt, pairs, limits);
        // An empty or short list would pass the comparison below if both searches gave it, so the
        // full ten are required first.
        ASSERT_EQ(got.size(), 10u);
        ASSERT_EQ(overPairs.size(), got.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(Same(got[i].plan, overPairs[i].plan)) << i << ": " << Show(got[i].plan);
            EXPECT_TRUE(limits.Allows(got[i].plan, FIN)) << Show(got[i].plan);
            // Equal errors are allowed, since several plans can be equally near; only a step back
            // to a smaller error is wrong.
            if (i > 0) EXPECT_LE(got[i - 1].error, got[i].error);
        }
    }
}

}  // namespace
}  // namespace search
