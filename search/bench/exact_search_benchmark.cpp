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
