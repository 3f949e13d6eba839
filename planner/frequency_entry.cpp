/*
 * Asks for an output or input frequency on the console and returns it in hertz. Text that
 * ParseNumber cannot read gives zero, which falls below the minimum and brings back the value held
 * in LoopState. Typed and recalled values then share the same megahertz test, and the result is
 * stored for the next prompt.
 */
#include "planner/frequency_entry.h"

#include "console/line_editor.h"
#include "console/number_output.h"
#include "console/screen.h"
#include "numbers/extended.h"
#include "numbers/number_format.h"
#include "numbers/number_parse.h"
#include "search/chip_ranges.h"

namespace planner {

namespace {

void Colour(int foreground) { console::SetColor(foreground, -1); }

// v megahertz in hertz: the product in extended precision, rounded once.
double FromMegahertz(double v) { return numbers::ToDouble(numbers::Extended(v) * 1000000); }

void EchoRecall(double v) {
    console::WriteNumber(v);
    console::WriteText("used");
    console::NewLine();
}

}  // namespace

double EnterOutputFrequency(OutputEntry which, LoopState& state) {
    // A reference, so the assignment near the end updates the chosen field of the caller's state.
    double& remembered = which == OutputEntry::F1 ? state.lastF1 : state.lastF2;
    console::WriteText(which == OutputEntry::F1 ? "Output Freq 1 , Hz (or MHz < 500) .. "
                                                : "       Freq 2               ........ ");
    double v = numbers::ParseNumber(console::ReadLine());
    // Nothing usable typed (also zero, negatives and anything under 1 Hz).
    if (v < 1) {
        v = remembered;
        Colour(9);
        console::TabTo(40);
        EchoRecall(v);
        Colour(7);
    }
    if (v < search::kOutputMegahertzBelow) v = FromMegahertz(v);
    remembered = v;
    return v;
}

double EnterInputFrequency(LoopState& state) {
    Colour(7);
    console::NewLine();
    console::WriteText("    Input frequency Hz (or MHz if < 800)  ");
    double v = numbers::ParseNumber(console::ReadLine());
    // The minimum is far lower than for outputs, so fractions of a megahertz can be typed: 0.455
    // becomes 455000 Hz.
    if (v < 0.0000001) {
        v = state.lastInput;
        EchoRecall(v);
    }
    if (v < search::kInputMegahertzBelow) v = FromMegahertz(v);
    state.lastInput = v;
    Colour(7);
    console::NewLine();
    return v;
}

}  // namespace planner
