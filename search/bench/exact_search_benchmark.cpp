// The exact search's figures: counting and ranking every plan of the largest
// common case, the typical pair, and streaming every plan.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>

#include "search/exact_search.h"

namespace {

using search::FindExactPlans;
using search::ForEachExactPlan;
using search::Plan;

const search::Rational kOneKilohertz(1'000);
const search::Rational kTenMegahertz(10'000'000);
const search::Rational kHundredTwentyFiveMegahertz(125'000'000);

// F1 = F2 = 1 kHz from 10 MHz: 341,276 output settings in the window,
// 11,646,105 plans, all counted; the best 10 plans and output settings listed.
void BM_CountAndRankOneKilohertz(benchmark::State& state) {
    for (auto _ : state) {
        auto result = FindExactPlans(kOneKilohertz, kOneKilohertz, kTenMegahertz, 10, 10);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CountAndRankOneKilohertz)->Unit(benchmark::kMillisecond);

// The 1 kHz case under limits (plan --where), next to its run without:
// range(0) 0 none (the limits overload), 1 NC1_LS and NC2_LS 2..,
// 2 N1_HS=11, 3 VCO 5.3..5.5 GHz, 4 N2_LS ..100000 (each k checked),
// 5 N31 listed, 6 every divider but NC2_LS fixed, 7 N2_LS 50000..200000,
// 8 N31 listed and N2_LS ..100000, 9 N31 listed, 300 values, 10 N2_LS
// 1000..200000, 11 N31 listed and N2_LS 1000..200000, 12 N2_LS
// 100000..100200 (narrow: fewer plans, less time).
search::PlanLimits OneKilohertzLimits(std::int64_t which) {
    search::PlanLimits l;
    switch (which) {
        case 1: l.NC1_LS.lo = 2; l.NC2_LS.lo = 2; break;
        case 2: l.N1_HS.only = {11}; break;
        case 3:
            l.vcoMin = search::Rational(search::Integer(5'300'000'000u));
            l.vcoMax = search::Rational(search::Integer(5'500'000'000u));
            break;
        case 4: l.N2_LS.hi = 100'000; break;
        case 5: l.N31.only = {5, 10, 25, 50, 100, 500, 1000, 5000}; break;
        case 6:
            l.N31.only = {5};
            l.N2_HS.only = {11};
            l.N2_LS.only = {250};
            l.N1_HS.only = {11};
            l.NC1_LS.only = {500};
            break;
        case 7:
            l.N2_LS.lo = 50'000;
            l.N2_LS.hi = 200'000;
            break;
        case 8:
            l.N31.only = {5, 10, 25, 50, 100, 500, 1000, 5000};
            l.N2_LS.hi = 100'000;
            break;
        case 9:
            for (std::uint32_t n31 = 10; n31 <= 3000; n31 += 10) l.N31.only.push_back(n31);
            break;
        case 10:
            l.N2_LS.lo = 1'000;
            l.N2_LS.hi = 200'000;
            break;
        case 11:
            l.N31.only = {5, 10, 25, 50, 100, 500, 1000, 5000};
            l.N2_LS.lo = 1'000;
            l.N2_LS.hi = 200'000;
            break;
        case 12:
            l.N2_LS.lo = 100'000;
            l.N2_LS.hi = 100'200;
            break;
        default: break;
    }
    return l;
}
void BM_CountAndRankOneKilohertzLimited(benchmark::State& state) {
    const search::PlanLimits limits = OneKilohertzLimits(state.range(0));
    for (auto _ : state) {
        auto result = FindExactPlans(kOneKilohertz, kOneKilohertz, kTenMegahertz, 10, 10, limits);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_CountAndRankOneKilohertzLimited)->ArgName("limits")->DenseRange(0, 12)->Unit(benchmark::kMillisecond);

// The same, listing every output setting that has an input setting.
void BM_EveryOutputSettingOneKilohertz(benchmark::State& state) {
    for (auto _ : state) {
        auto result = FindExactPlans(kOneKilohertz, kOneKilohertz, kTenMegahertz, 10,
                                     std::numeric_limits<std::size_t>::max());
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_EveryOutputSettingOneKilohertz)->Unit(benchmark::kMillisecond);

// The typical pair: 10 MHz and 125 MHz from 10 MHz.
void BM_TypicalPair(benchmark::State& state) {
    for (auto _ : state) {
        auto result = FindExactPlans(kTenMegahertz, kHundredTwentyFiveMegahertz, kTenMegahertz, 10, 10);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_TypicalPair)->Unit(benchmark::kMicrosecond);

// Every plan of the 1 kHz case in rank order; items per second is plans per
// second.
void BM_StreamEveryPlanOneKilohertz(benchmark::State& state) {
    std::uint64_t plans = 0;
    for (auto _ : state) {
        std::uint64_t sum = 0;
        ForEachExactPlan(kOneKilohertz, kOneKilohertz, kTenMegahertz, [&](const Plan& p) {
            sum += p.N2_LS;
            ++plans;
            return true;
        });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(plans));
}
BENCHMARK(BM_StreamEveryPlanOneKilohertz)->Unit(benchmark::kMillisecond);

}  // namespace
