/*
 * Draws the start screen once, then runs passes over a single LoopState until the user quits. A
 * pass reads F1 and F2, solves the output side, and asks for the input frequency only when that
 * gave a usable plan, because the input ladder works from the plan's VCO. Solvers report through a
 * text view: empty means success. A failed pass prints its text and leads straight into the next
 * one, while a completed pass ends with the quit question.
 */
#include "planner/main_loop.h"

#include "console/case_table.h"
#include "console/key_queue.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "planner/frequency_entry.h"
#include "planner/input_dividers.h"
#include "planner/output_dividers.h"

namespace planner {

using console::NewLine;
using console::SetColor;
using console::WriteText;

namespace {

void Colour(int foreground) { SetColor(foreground, -1); }

void Line(std::string_view text) {
    WriteText(text);
    NewLine();
}

}  // namespace

void ShowBanner() {
    Colour(15);
    WriteText("    Settings for the Varnock two-channel GPSDO.");
    Colour(3);
    Line("      Planner, December 2026");
    Colour(2);
    Line("");
    Line("   Input the two wanted output frequencies. Values less than 500 will be");
    Line("   interpreted as being in MHz, higher numbers are Hz. Pressing [rtn] without");
    Line("   entering any number recalls the value used previously. If a valid solution");
    Line("   is possible, values will be generated for N1_HS,    NC1_LS   and NC2_LS");
    Line("");
    Line("   Enter a reference input to the Si5328 from the GPS source. Any value below");
    Line("   800 will be taken as MHz, otherwise Hz.  [rtn] recalls the previous value.");
    Line("   Note that the M8 GPS Module used in the Varnock Source requires frequencies ");
    Line("   to be an integer number of Hz");
    Line("   If a solution is possible, one or more values will be shown for Fcomp with");
    Line("   associated settings for N31, N2_HS and N2_LS.");
    Line("");
    Line("   These may not be a complete set - other options will be possible");
    Line("");
    Line("   When specifying frequencies with recurring decimals, enter at least");
    Line("   15 decimal places   eg 66.666666666666666 or 14.285714285714285 [MHz]");
    Line("");
    Colour(14);
    Line("   @@@@@@@@@@ THIS SOFTWARE CAN NOT FIND ALL POSSIBLE SOLUTIONS @@@@@@@@@@@");
    Colour(7);
    Line("===========================================================================");
}

std::string_view RunPass(LoopState& state) {
    NewLine();
    // A failure text or the quit question leaves colour 12 set, so the pass goes back to 7 before
    // its first prompt.
    Colour(7);
    double F1 = EnterOutputFrequency(OutputEntry::F1, state);
    double F2 = EnterOutputFrequency(OutputEntry::F2, state);
    NewLine();
    OutputOutcome output = PlanOutputDividers(F1, F2);
    // F1 and F2 are already remembered here, so [rtn] recalls them in the next pass. The view
    // refers to a static constant and stays valid after output is gone.
    if (!output.failure.empty()) return output.failure;
    double Fin = EnterInputFrequency(state);
    return PlanInputDividers(Fin, F1, F2, output.plan);
}

void ShowFailure(std::string_view text) {
    Colour(12);
    Line(text);
}

bool AskQuit() {
    Colour(12);
    Line("    ...  Q to Quit   Any other key to continue  ...");
    // The terminal is waited on (no spinning) until a key press is queued.
    while (!console::KeyWaiting()) console::WaitForInput();
    // Upper-casing first makes q and Q both quit.
    return console::TextEquals(console::ToUpper(console::ReadKey()), u"Q");
}

void RunMainLoop() {
    LoopState state;
    console::SetScreenSize(80, 60);
    console::ClearScreen();
    ShowBanner();
    for (;;) {
        std::string_view failure = RunPass(state);
        if (!failure.empty()) {
            ShowFailure(failure);
            // Skips the quit question, so after a failure the user is back at the F1 prompt.
            continue;
        }
        if (AskQuit()) {
            Colour(7);
            console::Quit();
        }
    }
}

}  // namespace planner
