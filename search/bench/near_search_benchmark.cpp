// The nearest plans: how long FindNearestPlans takes for pairs without an
// exact plan, the ten best of each unless said otherwise; then the inputs
// that once took seconds or minutes (ties at the bound, references above
// 1,046.5 GHz, long lists).
#include <benchmark/benchmark.h>

#include "search/frequency_text.h"
#include "search/near_search.h"
#include "search/plan_limits.h"

#include <initializer_list>
#include <string>

namespace {

void Nearest(benchmark::State& state, const search::Rational& F1, const search::Rational& F2, const search::Rational& FIN,
             std::size_t count = 10) {
    for (auto _ : state) {
        auto plans = search::FindNearestPlans(F1, F2, FIN, count, std::nullopt);
        benchmark::DoNotOptimize(plans);
    }
}
search::Rational Hz(const char* text) { return search::RationalFromText(text); }
// A frequency as the command line reads it ("416.666666666667Hz").
search::Rational Typed(const char* text) { return search::ReadFrequency(text, search::FrequencyKind::Output).hertz; }

// The two audio clock families from a 10 MHz reference: about 680 ppm off.
void BM_Audio_24_576_and_22_5792_MHz(benchmark::State& state) {
    Nearest(state, search::Rational(24'576'000), search::Rational(22'579'200), search::Rational(10'000'000));
}
BENCHMARK(BM_Audio_24_576_and_22_5792_MHz)->Unit(benchmark::kMillisecond);

// 10 MHz and 10.000001 MHz from 10 MHz: 100 ppb off.
void BM_10_and_10_000001_MHz(benchmark::State& state) {
    Nearest(state, search::Rational(10'000'000), search::Rational(10'000'001), search::Rational(10'000'000));
}
BENCHMARK(BM_10_and_10_000001_MHz)->Unit(benchmark::kMillisecond);

// 200 MHz and 125 MHz (the ratio 8/5 needs an odd divider).
void BM_200_and_125_MHz(benchmark::State& state) {
    Nearest(state, search::Rational(200'000'000), search::Rational(125'000'000), search::Rational(10'000'000));
}
BENCHMARK(BM_200_and_125_MHz)->Unit(benchmark::kMillisecond);

// Two low frequencies: every NC1_LS up to 2^20 is a candidate.
void BM_Low_1234_5678_and_987_654321_Hz(benchmark::State& state) {
    Nearest(state, search::Rational(6'172'839, 5'000), search::Rational(987'654'321, 1'000'000), search::Rational(10'000'000));
}
BENCHMARK(BM_Low_1234_5678_and_987_654321_Hz)->Unit(benchmark::kMillisecond);

// An output the chip cannot reach (2 GHz): the error is large and many plans tie.
void BM_Out_of_reach_2_GHz_and_1_kHz(benchmark::State& state) {
    Nearest(state, search::Rational(2'000'000'000), search::Rational(1'000), search::Rational(10'000'000));
}
BENCHMARK(BM_Out_of_reach_2_GHz_and_1_kHz)->Unit(benchmark::kMillisecond);

// The worst inputs once known. Each name gives the command line's F1, F2
// and FIN (and --best).

// A reference above 1,046.5 GHz: 989 N31 values, the VCOs listed once.
void BM_Table_1000Hz_1000_0001Hz_1046_6GHz(benchmark::State& state) {
    Nearest(state, Hz("1000"), Hz("10000001/10000"), Hz("1046600000000"));
}
BENCHMARK(BM_Table_1000Hz_1000_0001Hz_1046_6GHz)->Unit(benchmark::kMillisecond);
void BM_Table_10kHz_10_00001kHz_1046_6GHz(benchmark::State& state) {
    Nearest(state, Hz("10000"), Hz("1000001/100"), Hz("1046600000000"));
}
BENCHMARK(BM_Table_10kHz_10_00001kHz_1046_6GHz)->Unit(benchmark::kMillisecond);

// F2 out of reach with N1_HS 11, NC2_LS 2: long runs of Farey fractions
// without an input setting next to the window's edge.
void BM_Table_450Hz_190MHz_1085749510Hz(benchmark::State& state) {
    Nearest(state, Hz("450"), Hz("190000000"), Hz("1085749510"));
}
BENCHMARK(BM_Table_450Hz_190MHz_1085749510Hz)->Unit(benchmark::kMillisecond);
void BM_Table_733Hz_100MHz_542874755Hz(benchmark::State& state) {
    Nearest(state, Hz("733"), Hz("100000000"), Hz("542874755"));
}
BENCHMARK(BM_Table_733Hz_100MHz_542874755Hz)->Unit(benchmark::kMillisecond);

// Plateaus: nearly every output setting ties at the bound.
void BM_Table_1000Hz_1000_0001Hz_2kHz(benchmark::State& state) {
    Nearest(state, Hz("1000"), Hz("10000001/10000"), Hz("2000"));
}
BENCHMARK(BM_Table_1000Hz_1000_0001Hz_2kHz)->Unit(benchmark::kMillisecond);
void BM_Table_2_048kHz_2_0480001kHz_2_048kHz(benchmark::State& state) {
    Nearest(state, Hz("2048"), Hz("20480001/10000"), Hz("2048"));
}
BENCHMARK(BM_Table_2_048kHz_2_0480001kHz_2_048kHz)->Unit(benchmark::kMillisecond);
void BM_Table_1000Hz_1000_000000001Hz_10MHz(benchmark::State& state) {
    Nearest(state, Hz("1000"), Hz("1000000000001/1000000000"), Hz("10000000"));
}
BENCHMARK(BM_Table_1000Hz_1000_000000001Hz_10MHz)->Unit(benchmark::kMillisecond);
void BM_Table_1kHz_1kHz_10000001Hz(benchmark::State& state) {
    Nearest(state, Hz("1000"), Hz("1000"), Hz("10000001"));
}
BENCHMARK(BM_Table_1kHz_1kHz_10000001Hz)->Unit(benchmark::kMillisecond);
void BM_Table_2420Hz_175990000Hz_10MHz(benchmark::State& state) {
    Nearest(state, Hz("2420"), Hz("175990000"), Hz("10000000"));
}
BENCHMARK(BM_Table_2420Hz_175990000Hz_10MHz)->Unit(benchmark::kMillisecond);

// Longer lists.
void BM_Table_733Hz_100MHz_100MHz_best_1000(benchmark::State& state) {
    Nearest(state, Hz("733"), Hz("100000000"), Hz("100000000"), 1'000);
}
BENCHMARK(BM_Table_733Hz_100MHz_100MHz_best_1000)->Unit(benchmark::kMillisecond);
void BM_Table_1000Hz_1000_0001Hz_10MHz_best_100000(benchmark::State& state) {
    Nearest(state, Hz("1000"), Hz("10000001/10000"), Hz("10000000"), 100'000);
}
BENCHMARK(BM_Table_1000Hz_1000_0001Hz_10MHz_best_100000)->Unit(benchmark::kMillisecond);
void BM_Table_1kHz_1kHz_10MHz_best_100000(benchmark::State& state) {
    Nearest(state, Hz("1000"), Hz("1000"), Hz("10000000"), 100'000);
}
BENCHMARK(BM_Table_1kHz_1kHz_10MHz_best_100000)->Unit(benchmark::kMillisecond);

// kHz outputs whose ratio lies near a fraction of small numbers, F2 cut
// short after 12 to 28 digits, references with many N31 or with few near
// the largest: the best plans sit at the VCO nearest the window's edge.
void BM_Edge_500Hz_400_1Hz_1046528GHz(benchmark::State& state) {
    Nearest(state, Typed("500Hz"), Typed("400.1Hz"), Typed("1046528000000Hz"));
}
BENCHMARK(BM_Edge_500Hz_400_1Hz_1046528GHz)->Unit(benchmark::kMillisecond);
void BM_Edge_500Hz_409_090909090909Hz_1046528GHz(benchmark::State& state) {
    Nearest(state, Typed("500Hz"), Typed("409.090909090909Hz"), Typed("1046528000000Hz"));
}
BENCHMARK(BM_Edge_500Hz_409_090909090909Hz_1046528GHz)->Unit(benchmark::kMillisecond);
void BM_Edge_500Hz_416_666666666667Hz_1046528GHz(benchmark::State& state) {
    Nearest(state, Typed("500Hz"), Typed("416.666666666667Hz"), Typed("1046528000000Hz"));
}
BENCHMARK(BM_Edge_500Hz_416_666666666667Hz_1046528GHz)->Unit(benchmark::kMillisecond);
void BM_Edge_500Hz_416_666666666667Hz_1046GHz(benchmark::State& state) {
    Nearest(state, Typed("500Hz"), Typed("416.666666666667Hz"), Typed("1046000000000Hz"));
}
BENCHMARK(BM_Edge_500Hz_416_666666666667Hz_1046GHz)->Unit(benchmark::kMillisecond);
void BM_Edge_10MHz_131_3252274191307935195047Hz_17026842843Hz(benchmark::State& state) {
    Nearest(state, Typed("10MHz"), Typed("131.3252274191307935195047Hz"), Typed("17026842843Hz"));
}
BENCHMARK(BM_Edge_10MHz_131_3252274191307935195047Hz_17026842843Hz)->Unit(benchmark::kMillisecond);
void BM_Edge_500Hz_423_07692307692307692307692Hz_17026842843Hz(benchmark::State& state) {
    Nearest(state, Typed("500Hz"), Typed("423.07692307692307692307692Hz"), Typed("17026842843Hz"));
}
BENCHMARK(BM_Edge_500Hz_423_07692307692307692307692Hz_17026842843Hz)->Unit(benchmark::kMillisecond);
void BM_Edge_500Hz_423_076923076923Hz_10MHz(benchmark::State& state) {
    Nearest(state, Typed("500Hz"), Typed("423.076923076923Hz"), Typed("10000000Hz"));
}
BENCHMARK(BM_Edge_500Hz_423_076923076923Hz_10MHz)->Unit(benchmark::kMillisecond);
void BM_Edge_500Hz_416_666666666667Hz_1046528GHz_best_1000(benchmark::State& state) {
    Nearest(state, Typed("500Hz"), Typed("416.666666666667Hz"), Typed("1046528000000Hz"), 1'000);
}
BENCHMARK(BM_Edge_500Hz_416_666666666667Hz_1046528GHz_best_1000)->Unit(benchmark::kMillisecond);
void BM_Edge_500Hz_423_07692307692307692307692Hz_17026842843Hz_best_1000(benchmark::State& state) {
    Nearest(state, Typed("500Hz"), Typed("423.07692307692307692307692Hz"), Typed("17026842843Hz"), 1'000);
}
BENCHMARK(BM_Edge_500Hz_423_07692307692307692307692Hz_17026842843Hz_best_1000)->Unit(benchmark::kMillisecond);
void BM_Edge_500Hz_423_076923076923Hz_1000GHz_best_1000(benchmark::State& state) {
    Nearest(state, Typed("500Hz"), Typed("423.076923076923Hz"), Typed("1000000000000Hz"), 1'000);
}
BENCHMARK(BM_Edge_500Hz_423_076923076923Hz_1000GHz_best_1000)->Unit(benchmark::kMillisecond);
void BM_Edge_500Hz_423_076923076923Hz_10MHz_best_1000(benchmark::State& state) {
    Nearest(state, Typed("500Hz"), Typed("423.076923076923Hz"), Typed("10000000Hz"), 1'000);
}
BENCHMARK(BM_Edge_500Hz_423_076923076923Hz_10MHz_best_1000)->Unit(benchmark::kMillisecond);
void BM_Edge_1170_890084Hz_1156776500Hz_95_3MHz_best_1000(benchmark::State& state) {
    Nearest(state, Typed("1170.890084Hz"), Typed("1156776500Hz"), Typed("95300000Hz"), 1'000);
}
BENCHMARK(BM_Edge_1170_890084Hz_1156776500Hz_95_3MHz_best_1000)->Unit(benchmark::kMillisecond);
void BM_Edge_1000Hz_428_571428571429Hz_10MHz_best_10000(benchmark::State& state) {
    Nearest(state, Typed("1000Hz"), Typed("428.571428571429Hz"), Typed("10MHz"), 10'000);
}
BENCHMARK(BM_Edge_1000Hz_428_571428571429Hz_10MHz_best_10000)->Unit(benchmark::kMillisecond);
void BM_Edge_500Hz_403_2258064516129032258064516Hz_1046528GHz_best_1(benchmark::State& state) {
    Nearest(state, Typed("500Hz"), Typed("403.2258064516129032258064516Hz"), Typed("1046528000000Hz"), 1);
}
BENCHMARK(BM_Edge_500Hz_403_2258064516129032258064516Hz_1046528GHz_best_1)->Unit(benchmark::kMillisecond);

// Outputs written with more digits than 128-bit integers hold: the same walk
// in exact integers. F1 1000.(37 zeros)1 Hz and 1000 Hz from 2 kHz tie by
// the hundred thousand.
void BM_Long_40_digits_1000Hz_2kHz(benchmark::State& state) {
    Nearest(state, Typed("1000.00000000000000000000000000000000000001Hz"), Typed("1000Hz"), Typed("2kHz"));
}
BENCHMARK(BM_Long_40_digits_1000Hz_2kHz)->Unit(benchmark::kMillisecond);
// 301 digits, and two outputs of 1000 digits near 1 kHz from 10 MHz.
void BM_Long_301_digits_1000Hz_2kHz(benchmark::State& state) {
    Nearest(state, Typed(("1000." + std::string(296, '0') + "1Hz").c_str()), Typed("1000Hz"), Typed("2kHz"));
}
BENCHMARK(BM_Long_301_digits_1000Hz_2kHz)->Unit(benchmark::kMillisecond);
void BM_Long_1000_digits_twice_10MHz(benchmark::State& state) {
    Nearest(state, Typed(("1000." + std::string(995, '0') + "1Hz").c_str()),
            Typed(("1000." + std::string(990, '0') + "3Hz").c_str()), Typed("10MHz"));
}
BENCHMARK(BM_Long_1000_digits_twice_10MHz)->Unit(benchmark::kMillisecond);

// Limits: a set that excludes nothing the chip allows (the walk checks each
// divider against it), and one that narrows the search to N1_HS 5 and
// NC2_LS at most 1,000,000.
void NearestWithin(benchmark::State& state, const search::PlanLimits& limits) {
    const search::Rational F1 = Typed("1000Hz"), F2 = Typed("1000.0001Hz"), FIN = Typed("10MHz");
    for (auto _ : state) {
        auto plans = search::FindNearestPlans(F1, F2, FIN, 10, std::nullopt, limits);
        benchmark::DoNotOptimize(plans);
    }
}
void BM_Limits_none_1000Hz_1000_0001Hz_10MHz(benchmark::State& state) {
    Nearest(state, Typed("1000Hz"), Typed("1000.0001Hz"), Typed("10MHz"));
}
BENCHMARK(BM_Limits_none_1000Hz_1000_0001Hz_10MHz)->Unit(benchmark::kMillisecond);
void BM_Limits_that_exclude_nothing_1000Hz_1000_0001Hz_10MHz(benchmark::State& state) {
    search::PlanLimits limits;
    limits.N31.hi = search::kN31Max;
    limits.N1_HS.lo = search::kHsMin;
    NearestWithin(state, limits);
}
BENCHMARK(BM_Limits_that_exclude_nothing_1000Hz_1000_0001Hz_10MHz)->Unit(benchmark::kMillisecond);
void BM_Limits_N1_HS_5_NC2_LS_to_1000000_1000Hz_1000_0001Hz_10MHz(benchmark::State& state) {
    search::PlanLimits limits;
    limits.N1_HS.only = {5};
    limits.NC2_LS.hi = 1'000'000;
    NearestWithin(state, limits);
}
BENCHMARK(BM_Limits_N1_HS_5_NC2_LS_to_1000000_1000Hz_1000_0001Hz_10MHz)->Unit(benchmark::kMillisecond);

// ---- the same slow inputs with limits (plan --where) ------------------------
// Each with a few limit sets next to its run without them: a limit only
// narrows the search. The exact search runs first with the limits, as the
// report runs it.
search::DividerLimit From(std::uint32_t lo) {
    search::DividerLimit d;
    d.lo = lo;
    return d;
}
search::DividerLimit Only(std::initializer_list<std::uint32_t> values) {
    search::DividerLimit d;
    d.only = values;
    return d;
}

enum class Limits {
    None, OutputsAbove1, N1HS11, VcoBand, InputSide, AllButNc2, Nc2Far, Nc2Band, N2LsAndNc1, N2LsHighNc1, N2LsFixed,
    N2LsFromF3To
};

search::PlanLimits LimitsOf(Limits which) {
    search::PlanLimits l;
    switch (which) {
        case Limits::None: break;
        case Limits::OutputsAbove1: l.NC1_LS = From(2); l.NC2_LS = From(2); break;
        case Limits::N1HS11: l.N1_HS = Only({11}); break;
        case Limits::VcoBand:
            l.vcoMin = search::Rational(search::Integer(5'300'000'000u));
            l.vcoMax = search::Rational(search::Integer(5'500'000'000u));
            break;
        case Limits::InputSide:
            l.N2_HS = Only({4, 5, 6, 7, 8});
            l.N2_LS.hi = 100'000;
            break;
        case Limits::AllButNc2:  // the VCO 5.5 GHz from 10 MHz, N1_HS and NC1_LS as for 10 MHz
            l.N31 = Only({5});
            l.N2_HS = Only({11});
            l.N2_LS = Only({250});
            l.N1_HS = Only({11});
            l.NC1_LS = Only({50});
            break;
        // Limits that force one output divider far from the window, so
        // that the bound is near 1 (plan --where, each once seconds).
        case Limits::Nc2Far: l.NC2_LS = Only({996'096}); break;  // NC2_LS=996096
        case Limits::Nc2Band:                                     // NC2_LS=385464..585464
            l.NC2_LS.lo = 385'464;
            l.NC2_LS.hi = 585'464;
            break;
        case Limits::N2LsAndNc1:  // N2_LS=91406..91426 NC1_LS=663716
            l.N2_LS.lo = 91'406;
            l.N2_LS.hi = 91'426;
            l.NC1_LS = Only({663'716});
            break;
        // A bound from below on N2_LS, or a fixed one: only N31 next to
        // the top can have a plan (each once seconds or more).
        case Limits::N2LsHighNc1:  // N2_LS=683012..757648 NC1_LS=..908
            l.N2_LS.lo = 683'012;
            l.N2_LS.hi = 757'648;
            l.NC1_LS.hi = 908;
            break;
        case Limits::N2LsFixed:  // N2_LS=161300
            l.N2_LS.lo = 161'300;
            l.N2_LS.hi = 161'300;
            break;
        case Limits::N2LsFromF3To:  // N2_LS=651510.. f3=..1761.783kHz: N2_HS 4 alone, 4,600 N31
            l.N2_LS.lo = 651'510;
            l.f3Max = search::Rational(search::Integer(1'761'783u));
            break;
    }
    return l;
}

void NearestWithin(benchmark::State& state, const char* F1, const char* F2, const char* FIN) {
    const search::Rational f1 = Typed(F1), f2 = Typed(F2), fin = Typed(FIN);
    const search::PlanLimits limits = LimitsOf(static_cast<Limits>(state.range(0)));
    for (auto _ : state) {
        const search::ExactSearchResult exact = search::FindExactPlans(f1, f2, fin, 10, 0, limits);
        auto plans = search::FindNearestPlans(f1, f2, fin, 10, std::nullopt, exact, limits);
        benchmark::DoNotOptimize(plans);
    }
}
// range(0): 0 none, 1 NC1_LS and NC2_LS 2.., 2 N1_HS=11, 3 VCO 5.3..5.5 GHz,
// 4 N2_HS 4..8 and N2_LS ..100000, 5 every divider but NC2_LS (10 MHz only),
// 6 NC2_LS=996096, 7 NC2_LS=385464..585464, 8 N2_LS=91406..91426 and
// NC1_LS=663716, 9 N2_LS=683012..757648 and NC1_LS=..908, 10 N2_LS=161300,
// 11 N2_LS=651510.. and f3=..1761.783kHz (6 to 11 each with the pair it was
// found on).
#define LIMITED(name, F1, F2, FIN, ...)                                                          \
    void BM_Limited_##name(benchmark::State& state) { NearestWithin(state, F1, F2, FIN); }      \
    BENCHMARK(BM_Limited_##name)->ArgName("limits")->Args({0})->Args({1})->Args({2})->Args({3}) \
        ->Args({4}) __VA_ARGS__->Unit(benchmark::kMillisecond)

LIMITED(500Hz_416_666666666667Hz_1046528GHz, "500Hz", "416.666666666667Hz", "1046528000000Hz", );
LIMITED(500Hz_423_076923076923Hz_10MHz, "500Hz", "423.076923076923Hz", "10MHz", ->Args({5}));
LIMITED(10MHz_131_3252274191307935195047Hz_17026842843Hz, "10MHz", "131.3252274191307935195047Hz",
        "17026842843Hz", ->Args({10}));
LIMITED(1000Hz_1000_0001Hz_1046_6GHz, "1000Hz", "1000.0001Hz", "1046600000000Hz", );
LIMITED(450Hz_190MHz_1085749510Hz, "450Hz", "190000000Hz", "1085749510Hz", );
LIMITED(1000Hz_428_571428571429Hz_10MHz, "1000Hz", "428.571428571429Hz", "10MHz", ->Args({5}));
LIMITED(10MHz_100MHz_10MHz, "10MHz", "100MHz", "10MHz", ->Args({5}));
LIMITED(10MHz_125MHz_10MHz, "10MHz", "125MHz", "10MHz", ->Args({5})->Args({6}));
LIMITED(622_08Hz_155_52MHz_19_44MHz, "622.08Hz", "155.52MHz", "19.44MHz", ->Args({7}));
LIMITED(156_25MHz_100MHz_114_285MHz, "156.25MHz", "100MHz", "114.285MHz", ->Args({8})->Args({9})->Args({11}));

}  // namespace
