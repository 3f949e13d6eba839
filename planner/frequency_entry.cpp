// Placeholder: the frequency entries are being built.
#include "planner/frequency_entry.h"

namespace planner {
double EnterOutputFrequency(OutputEntry which, LoopState& state) {
    return which == OutputEntry::F1 ? state.lastF1 : state.lastF2;
}
double EnterInputFrequency(LoopState& state) { return state.lastInput; }
}  // namespace planner
