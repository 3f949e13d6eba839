// The three typed frequencies of a pass, with recall and megahertz rules.
#pragma once

#include "planner/main_loop.h"

namespace planner {

enum class OutputEntry { F1, F2 };

// Prompts, reads and returns F1 or F2 in hertz; updates the state at once.
double EnterOutputFrequency(OutputEntry which, LoopState& state);
// Prompts, reads and returns the input frequency in hertz; updates the state.
double EnterInputFrequency(LoopState& state);

}  // namespace planner
