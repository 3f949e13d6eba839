// Speed of the multiplier search, which is the one heavy loop of a pass.
#include <benchmark/benchmark.h>

#include "planner/output_dividers.h"

namespace {

// The start-up pair: matches at M1 = 50.
void BM_FindMultipliersTypical(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(planner::FindMultipliers(10000000.0, 125000000.0));
    }
}
BENCHMARK(BM_FindMultipliersTypical);

// No match at all: every one of the 524,289 candidates is tried.
void BM_FindMultipliersWithoutMatch(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(planner::FindMultipliers(10000000.0, 10000001.0));
    }
}
BENCHMARK(BM_FindMultipliersWithoutMatch)->Unit(benchmark::kMillisecond);

// The whole computation for the start-up pair, without any output.
void BM_SolveOutputDividersTypical(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(planner::SolveOutputDividers(10000000.0, 125000000.0));
    }
}
BENCHMARK(BM_SolveOutputDividersTypical);

}  // namespace
