// Cost of the extended type's helpers and of the multiplier search's
// arithmetic written out as a plain loop, for comparing the two types.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "numbers/extended.h"

namespace {

using numbers::Extended;

// F1 = 10 MHz, F2 = 10.000001 MHz: every candidate of the search, with the
// quotient, its rounding and the deviation of each, in plain operators.
void BM_SearchArithmeticLoop(benchmark::State& state) {
    const double F1 = 10000000.0;
    const double F2 = 10000001.0;
    for (auto _ : state) {
        double deviation = 0;
        for (int32_t i = 0; i <= 524288; ++i) {
            const int32_t M1 = i == 0 ? 1 : 2 * i;
            const double P = F1 * M1;
            const int32_t M2 = numbers::ToInt32Fast(Extended(P) / F2);
            if (M2 % 2 != 0 && M2 > 1) continue;
            deviation = numbers::ToDouble(numbers::AbsOf(Extended(F2) * M2 - Extended(F1) * M1));
            if (deviation < 0.0001f) break;
        }
        benchmark::DoNotOptimize(deviation);
    }
}
BENCHMARK(BM_SearchArithmeticLoop)->Unit(benchmark::kMillisecond);

// One helper call on values that vary, so that nothing is hoisted.
template <typename Helper>
void RunHelper(benchmark::State& state, Helper helper) {
    Extended x = Extended(1234567.25) / 3;
    const Extended step = Extended(1) / 7;
    for (auto _ : state) {
        benchmark::DoNotOptimize(helper(x));
        x += step;
    }
}

void BM_ToInt32Fast(benchmark::State& state) { RunHelper(state, [](Extended x) { return numbers::ToInt32Fast(x); }); }
BENCHMARK(BM_ToInt32Fast);

void BM_ToInt32(benchmark::State& state) { RunHelper(state, [](Extended x) { return numbers::ToInt32(x); }); }
BENCHMARK(BM_ToInt32);

void BM_FloorToInt32(benchmark::State& state) { RunHelper(state, [](Extended x) { return numbers::FloorToInt32(x); }); }
BENCHMARK(BM_FloorToInt32);

void BM_RoundToNearestEven(benchmark::State& state) {
    RunHelper(state, [](Extended x) { return numbers::RoundToNearestEven(x); });
}
BENCHMARK(BM_RoundToNearestEven);

void BM_ToDouble(benchmark::State& state) { RunHelper(state, [](Extended x) { return numbers::ToDouble(x); }); }
BENCHMARK(BM_ToDouble);

void BM_Divide(benchmark::State& state) { RunHelper(state, [](Extended x) { return Extended(x / 10000001.0); }); }
BENCHMARK(BM_Divide);

}  // namespace
