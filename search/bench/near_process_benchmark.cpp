// The two largest nearest-plan lists as a script meets them, then the
// inputs that sit at the VCO nearest the window's edge: the whole program,
// started afresh each time, its output thrown away.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

// Times a whole run: the shell, the program's start, reading the arguments, the search and writing
// the output. Read the wall time, since the benchmark's CPU time covers this process and not the
// child that does the work. The program's path is a string constant that the build must define,
// and the shell splits the arguments at the spaces.
void Program(benchmark::State& state, const std::string& arguments) {
    const std::string command = std::string(GPSDO_DIVIDERS_PROGRAM) + " " + arguments + " > /dev/null";
    for (auto _ : state) {
        // A result of -1 is the failure of system itself, not an exit status of the program.
        if (std::system(command.c_str()) == -1) state.SkipWithError("the program could not be started");
    }
}

// The outputs differ by 0.1 ppm. BM_Table_1000Hz_1000_0001Hz_10MHz_best_100000 runs the nearest
// search on the same input inside one process; compare the two to see what the rest of the program
// adds.
void BM_Process_1000Hz_1000_0001Hz_10MHz_best_100000(benchmark::State& state) {
    Program(state, "plan 1000Hz 1000.0001Hz 10MHz --best 100000");
}
BENCHMARK(BM_Process_1000Hz_1000_0001Hz_10MHz_best_100000)->Unit(benchmark::kMillisecond);

// Equal outputs do have exact plans, unlike the pair above, and the long list is written as JSON.
void BM_Process_1kHz_1kHz_10MHz_all_near_best_100000_json(benchmark::State& state) {
    Program(state, "plan 1kHz 1kHz 10MHz --all --near --best 100000 --format json");
}
BENCHMARK(BM_Process_1kHz_1kHz_10MHz_all_near_best_100000_json)->Unit(benchmark::kMillisecond);

// The reference is 1,046.528 GHz: the name leaves out the decimal point. 500 to 400.1 is close to
// 5/4.
void BM_Process_500Hz_400_1Hz_1046528GHz(benchmark::State& state) {
    Program(state, "plan 500Hz 400.1Hz 1046528000000Hz");
}
BENCHMARK(BM_Process_500Hz_400_1Hz_1046528GHz)->Unit(benchmark::kMillisecond);

// 4500/11 Hz cut after 12 decimals, so the ratio of the outputs just misses 11/9.
void BM_Process_500Hz_409_090909090909Hz_1046528GHz(benchmark::State& state) {
    Program(state, "plan 500Hz 409.090909090909Hz 1046528000000Hz");
}
BENCHMARK(BM_Process_500Hz_409_090909090909Hz_1046528GHz)->Unit(benchmark::kMillisecond);

// 2500/6 Hz rounded to 12 decimals; the ratio just misses 6/5.
void BM_Process_500Hz_416_666666666667Hz_1046528GHz(benchmark::State& state) {
    Program(state, "plan 500Hz 416.666666666667Hz 1046528000000Hz");
}
BENCHMARK(BM_Process_500Hz_416_666666666667Hz_1046528GHz)->Unit(benchmark::kMillisecond);

// The outputs of the run above with the reference just below 1,046.5 GHz.
void BM_Process_500Hz_416_666666666667Hz_1046GHz(benchmark::State& state) {
    Program(state, "plan 500Hz 416.666666666667Hz 1046000000000Hz");
}
BENCHMARK(BM_Process_500Hz_416_666666666667Hz_1046GHz)->Unit(benchmark::kMillisecond);

// The outputs are a factor of about 76,000 apart, and F2 has 25 significant digits.
void BM_Process_10MHz_131_3252274191307935195047Hz_17026842843Hz(benchmark::State& state) {
    Program(state, "plan 10MHz 131.3252274191307935195047Hz 17026842843Hz");
}
BENCHMARK(BM_Process_10MHz_131_3252274191307935195047Hz_17026842843Hz)->Unit(benchmark::kMillisecond);

// 5500/13 Hz cut after 23 decimals, a ratio next to 13/11.
void BM_Process_500Hz_423_07692307692307692307692Hz_17026842843Hz(benchmark::State& state) {
    Program(state, "plan 500Hz 423.07692307692307692307692Hz 17026842843Hz");
}
BENCHMARK(BM_Process_500Hz_423_07692307692307692307692Hz_17026842843Hz)->Unit(benchmark::kMillisecond);

// The same fraction cut after 12 decimals, which leaves it further from 13/11, and from a common
// 10 MHz reference.
void BM_Process_500Hz_423_076923076923Hz_10MHz(benchmark::State& state) {
    Program(state, "plan 500Hz 423.076923076923Hz 10000000Hz");
}
BENCHMARK(BM_Process_500Hz_423_076923076923Hz_10MHz)->Unit(benchmark::kMillisecond);

// From here on, earlier inputs come back with --best 1000; the difference from the run without it
// is the price of the longer list.
void BM_Process_500Hz_416_666666666667Hz_1046528GHz_best_1000(benchmark::State& state) {
    Program(state, "plan 500Hz 416.666666666667Hz 1046528000000Hz --best 1000");
}
BENCHMARK(BM_Process_500Hz_416_666666666667Hz_1046528GHz_best_1000)->Unit(benchmark::kMillisecond);

void BM_Process_500Hz_423_07692307692307692307692Hz_17026842843Hz_best_1000(benchmark::State& state) {
    Program(state, "plan 500Hz 423.07692307692307692307692Hz 17026842843Hz --best 1000");
}
BENCHMARK(BM_Process_500Hz_423_07692307692307692307692Hz_17026842843Hz_best_1000)->Unit(benchmark::kMillisecond);

void BM_Process_500Hz_423_076923076923Hz_1000GHz_best_1000(benchmark::State& state) {
    Program(state, "plan 500Hz 423.076923076923Hz 1000000000000Hz --best 1000");
}
BENCHMARK(BM_Process_500Hz_423_076923076923Hz_1000GHz_best_1000)->Unit(benchmark::kMillisecond);

void BM_Process_500Hz_423_076923076923Hz_10MHz_best_1000(benchmark::State& state) {
    Program(state, "plan 500Hz 423.076923076923Hz 10000000Hz --best 1000");
}
BENCHMARK(BM_Process_500Hz_423_076923076923Hz_10MHz_best_1000)->Unit(benchmark::kMillisecond);

// Here F2 is the high output, nearly a million times F1.
void BM_Process_1170_890084Hz_1156776500Hz_95_3MHz_best_1000(benchmark::State& state) {
    Program(state, "plan 1170.890084Hz 1156776500Hz 95300000Hz --best 1000");
}
BENCHMARK(BM_Process_1170_890084Hz_1156776500Hz_95_3MHz_best_1000)->Unit(benchmark::kMillisecond);

// 3000/7 Hz rounded to 12 decimals, a ratio next to 7/3, with a list of 10,000.
void BM_Process_1000Hz_428_571428571429Hz_10MHz_best_10000(benchmark::State& state) {
    Program(state, "plan 1000Hz 428.571428571429Hz 10MHz --best 10000");
}
BENCHMARK(BM_Process_1000Hz_428_571428571429Hz_10MHz_best_10000)->Unit(benchmark::kMillisecond);

// 12500/31 Hz cut after 25 decimals, a ratio next to 31/25. A single plan is asked for, so hardly
// any of the time is output.
void BM_Process_500Hz_403_2258064516129032258064516Hz_1046528GHz_best_1(benchmark::State& state) {
    Program(state, "plan 500Hz 403.2258064516129032258064516Hz 1046528000000Hz --best 1");
}
BENCHMARK(BM_Process_500Hz_403_2258064516129032258064516Hz_1046528GHz_best_1)->Unit(benchmark::kMillisecond);

// 300 significant digits, in exact integers.
void BM_Process_300_digits_1000Hz_10MHz(benchmark::State& state) {
    // F1 and F2 differ only in the last digit of F1, far beyond the 38 or so digits that 128 bits
    // can hold.
    Program(state, "plan 1000.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001 1000 10MHz");
}
BENCHMARK(BM_Process_300_digits_1000Hz_10MHz)->Unit(benchmark::kMillisecond);

}  // namespace
