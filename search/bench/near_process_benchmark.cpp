// The two largest nearest-plan lists as a script meets them: the whole
// program, started afresh each time, its output thrown away.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

void Program(benchmark::State& state, const std::string& arguments) {
    const std::string command = std::string(GPSDO_DIVIDERS_PROGRAM) + " " + arguments + " > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) == -1) state.SkipWithError("the program could not be started");
    }
}

void BM_Process_1000Hz_1000_0001Hz_10MHz_best_100000(benchmark::State& state) {
    Program(state, "plan 1000Hz 1000.0001Hz 10MHz --best 100000");
}
BENCHMARK(BM_Process_1000Hz_1000_0001Hz_10MHz_best_100000)->Unit(benchmark::kMillisecond);

void BM_Process_1kHz_1kHz_10MHz_all_near_best_100000_json(benchmark::State& state) {
    Program(state, "plan 1kHz 1kHz 10MHz --all --near --best 100000 --format json");
}
BENCHMARK(BM_Process_1kHz_1kHz_10MHz_all_near_best_100000_json)->Unit(benchmark::kMillisecond);

}  // namespace
