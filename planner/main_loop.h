// The program's spine: start screen, then passes until the user quits.
#pragma once

#include <string_view>

namespace planner {

// The values that outlive a pass: the latest entries, after recall and
// megahertz scaling, in hertz.
struct LoopState {
    double lastF1 = 10000000.0;
    double lastF2 = 125000000.0;
    double lastInput = 10000000.0;
};

// The three ways a solver ends a pass early.
inline constexpr std::string_view kLcmTooHigh = "LCM too high";
inline constexpr std::string_view kOutputNotPossible = "Output folution not possible";
inline constexpr std::string_view kNoInputSolution = "No Input divider Solution";

[[noreturn]] void RunMainLoop();
void ShowBanner();
// One pass; the empty view when it completes, else a failure text.
std::string_view RunPass(LoopState& state);
void ShowFailure(std::string_view text);
bool AskQuit();

}  // namespace planner
