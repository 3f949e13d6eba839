// The program's own texts that the end-to-end tests wait for, and the steps
// that several of them share: the prompts, a whole first pass, the key
// prompt and the paste mode last set.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/e2e/harness.h"

namespace e2e {

inline constexpr std::string_view kF1Prompt = "Output Freq 1 , Hz (or MHz < 500) .. ";
inline constexpr std::string_view kF2Prompt = "       Freq 2               ........ ";
inline constexpr std::string_view kInputPrompt = "    Input frequency Hz (or MHz if < 800)  ";
inline constexpr std::string_view kKeyPrompt = "    ...  Q to Quit   Any other key to continue  ...";
inline constexpr std::string_view kTitle = "    Settings for the Varnock two-channel GPSDO.";
inline constexpr int kFirstPromptRow = 23;
// Long enough for a loaded machine running the sanitizer build.
inline constexpr int kWaitMs = 10000;

// The cursor waits after the prompt and the terminal gives the program keys
// as typed (under Wine the console takes the terminal a moment after it has
// drawn the first prompt; what is typed before that the terminal echoes).
inline bool AtPrompt(Session& s, std::string_view prompt) {
    return s.WaitUntil([&] { return s.CursorAfter(prompt) && s.TakesKeysRaw(); }, kWaitMs);
}

// The row just above the cursor holds the key prompt and the cursor waits at
// the start of the row below it.
inline bool KeyPromptShown(const Session& s) {
    CursorPos cursor = s.Cursor();
    return cursor.column == 1 && cursor.row > 1 && s.RowText(cursor.row - 1).starts_with(kKeyPrompt);
}

// Enter at the three prompts of the first pass, up to the key prompt.
inline void CompleteFirstPass(Session& s) {
    ASSERT_TRUE(AtPrompt(s, kF1Prompt)) << s.Dump();
    s.Type("\r");
    ASSERT_TRUE(AtPrompt(s, kF2Prompt)) << s.Dump();
    s.Type("\r");
    ASSERT_TRUE(AtPrompt(s, kInputPrompt)) << s.Dump();
    s.Type("\r");
    ASSERT_TRUE(s.WaitUntil([&] { return KeyPromptShown(s); }, kWaitMs)) << s.Dump();
}

// The reasons a test does not run against the Windows program under Wine:
// what it checks belongs to the POSIX terminal back end alone.
inline constexpr const char* kSignalsArePosix =
    "POSIX signals: the Windows program ends only through Q or the console's own events";
inline constexpr const char* kPasteMarksArePosix =
    "bracketed paste is the POSIX terminal back end's; the Windows console delivers a paste as key events";
inline constexpr const char* kJobControlIsPosix = "job control (stop and continue) is a POSIX terminal's";
inline constexpr const char* kNoScrollbackUnderWine =
    "Wine's console redraws the rows in place: nothing reaches the terminal's scrollback";

// The last bracketed-paste mode the program set: 'h' on, 'l' off, 0 never.
inline char LastPasteMode(const Session& s) {
    constexpr std::string_view kMode = "\x1b[?2004";
    size_t at = s.Output().rfind(kMode);
    if (at == std::string::npos || at + kMode.size() >= s.Output().size()) return 0;
    return s.Output()[at + kMode.size()];
}

}  // namespace e2e
