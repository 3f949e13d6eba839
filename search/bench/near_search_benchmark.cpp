// The nearest plans: how long FindNearestPlans takes for pairs without an
// exact plan, the ten best of each.
#include <benchmark/benchmark.h>

#include "search/near_search.h"

namespace {

void Nearest(benchmark::State& state, const search::Rational& F1, const search::Rational& F2, const search::Rational& FIN) {
    for (auto _ : state) {
        auto plans = search::FindNearestPlans(F1, F2, FIN, 10, std::nullopt);
        benchmark::DoNotOptimize(plans);
    }
}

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

}  // namespace
