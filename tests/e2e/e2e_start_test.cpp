// The real program in a terminal: the start screen, the key that ends a
// pass, and how the terminal is left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/program_texts.h"
#include "tests/e2e/temp_file.h"

namespace {

using e2e::Session;
using e2e::kF1Prompt;
using e2e::kF2Prompt;
using e2e::kInputPrompt;
using e2e::kKeyPrompt;
using e2e::kTitle;
using e2e::kFirstPromptRow;
using e2e::AtPrompt;
using e2e::KeyPromptShown;
using e2e::CompleteFirstPass;
using e2e::LastPasteMode;

constexpr std::string_view kCreditEnd = "December 2026";

// Rows 2 to 23: the rest of the start screen, the empty row and the first
// prompt, each with the colour of its characters.
struct Line {
    std::string_view text;
    int colour;
};
constexpr Line kStartScreen[] = {
    {"", 2},
    {"   Input the two wanted output frequencies. Values less than 500 will be", 2},
    {"   interpreted as being in MHz, higher numbers are Hz. Pressing [rtn] without", 2},
    {"   entering any number recalls the value used previously. If a valid solution", 2},
    {"   is possible, values will be generated for N1_HS,    NC1_LS   and NC2_LS", 2},
    {"", 2},
    {"   Enter a reference input to the Si5328 from the GPS source. Any value below", 2},
    {"   800 will be taken as MHz, otherwise Hz.  [rtn] recalls the previous value.", 2},
    {"   Note that the M8 GPS Module used in the Varnock Source requires frequencies ", 2},
    {"   to be an integer number of Hz", 2},
    {"   If a solution is possible, one or more values will be shown for Fcomp with", 2},
    {"   associated settings for N31, N2_HS and N2_LS.", 2},
    {"", 2},
    {"   These may not be a complete set - other options will be possible", 2},
    {"", 2},
    {"   When specifying frequencies with recurring decimals, enter at least", 2},
    {"   15 decimal places   eg 66.666666666666666 or 14.285714285714285 [MHz]", 2},
    {"", 2},
    {"   @@@@@@@@@@ THIS SOFTWARE CAN NOT FIND ALL POSSIBLE SOLUTIONS @@@@@@@@@@@", 14},
    {"===========================================================================", 7},
    {"", 7},
    {kF1Prompt, 7},
};

// "column:fg/bg" for every cell of the row whose colours are wrong: a shown
// character not in its colour (colours[column - 1]), or a background that
// is not black.
std::string WrongColours(const Session& s, int row, const std::string& text, const std::vector<int>& colours) {
    std::string wrong;
    for (int column = 1; column <= s.Columns(); ++column) {
        e2e::ScreenCell cell = s.CellAt(column, row);
        bool shown = text[column - 1] != ' ';
        if ((shown && cell.foreground != colours[column - 1]) || cell.background != 0) {
            wrong += " " + std::to_string(column) + ":" + std::to_string(cell.foreground) + "/" +
                     std::to_string(cell.background);
        }
    }
    return wrong;
}

// Row 1: the title in colour 15, then on the same row six spaces and the
// credit in colour 3, ending with the release month and year. Returns what
// is wrong with it, "" when nothing.
std::string TitleRowProblems(const Session& s) {
    std::string problems;
    std::string text = s.RowText(1);
    std::string credit = text.substr(kTitle.size());
    credit.erase(credit.find_last_not_of(' ') + 1);
    if (!text.starts_with(kTitle) || !credit.starts_with("      ") || credit.size() <= 6 || credit[6] == ' ' ||
        !credit.ends_with(kCreditEnd)) {
        problems += "row 1: \"" + text + "\" is not the title, six spaces and a credit ending in \"" +
                    std::string(kCreditEnd) + "\"\n";
    }
    std::vector<int> colours(kTitle.size(), 15);
    colours.resize(s.Columns(), 3);
    std::string wrong = WrongColours(s, 1, text, colours);
    if (!wrong.empty()) problems += "row 1 colours (column:fg/bg):" + wrong + "\n";
    return problems;
}

// Rows 1 to lastRow of the start screen: the text exactly, the colour of
// every character, and a black background throughout.
void ExpectStartScreen(const Session& s, int lastRow = static_cast<int>(std::size(kStartScreen)) + 1) {
    std::string problems = TitleRowProblems(s);
    for (int row = 2; row <= lastRow; ++row) {
        const Line& line = kStartScreen[row - 2];
        std::string text(line.text);
        text.resize(s.Columns(), ' ');
        std::string got = s.RowText(row);
        if (got != text) {
            problems += "row " + std::to_string(row) + ": \"" + got + "\"\n   wanted \"" + text + "\"\n";
            continue;
        }
        std::string wrong = WrongColours(s, row, text, std::vector<int>(s.Columns(), line.colour));
        if (!wrong.empty()) problems += "row " + std::to_string(row) + " colours (column:fg/bg):" + wrong + "\n";
    }
    if (!problems.empty()) ADD_FAILURE() << "start screen:\n" << problems << "screen:\n" << s.Dump();
}

void StartProgram(Session& s, const e2e::LaunchOptions& options = {}) {
    ASSERT_TRUE(s.Start(options)) << s.Error();
}

TEST(StartScreen, ShowsEveryLineInItsColourThenTheFirstPrompt) {
    Session s;
    ASSERT_NO_FATAL_FAILURE(StartProgram(s));
    ASSERT_TRUE(AtPrompt(s, kF1Prompt)) << s.Dump();
    EXPECT_EQ(s.Cursor(), (e2e::CursorPos{static_cast<int>(kF1Prompt.size()) + 1, kFirstPromptRow}));
    EXPECT_TRUE(s.CursorVisible());
    ExpectStartScreen(s);
}

TEST(StartScreen, PastedEscapeSequenceStaysText) {
    Session s;
    ASSERT_NO_FATAL_FAILURE(StartProgram(s));
    ASSERT_TRUE(AtPrompt(s, kF1Prompt)) << s.Dump();
    s.Type("\x1b[31m\x1b[2J");
    s.Type("7");
    ASSERT_TRUE(s.WaitForCursorAfter("7")) << s.Dump();
    ASSERT_TRUE(s.WaitForQuiet());

    // The start screen is intact, and the echo after the prompt is
    // printable and in the prompt's colour, the 7 included.
    ExpectStartScreen(s, kFirstPromptRow - 1);
    ASSERT_TRUE(s.RowText(kFirstPromptRow).starts_with(kF1Prompt)) << s.Dump();
    EXPECT_EQ(s.Cursor().row, kFirstPromptRow) << s.Dump();
    for (int column = static_cast<int>(kF1Prompt.size()) + 1; column < s.Cursor().column; ++column) {
        e2e::ScreenCell cell = s.CellAt(column, kFirstPromptRow);
        ASSERT_EQ(cell.text.size(), 1u) << "column " << column << "\n" << s.Dump();
        EXPECT_TRUE(cell.text[0] > ' ' && cell.text[0] < 0x7f) << "column " << column << "\n" << s.Dump();
        EXPECT_EQ(cell.foreground, 7) << "column " << column << "\n" << s.Dump();
        EXPECT_EQ(cell.background, 0) << "column " << column;
    }
}

// Cells of the whole screen, text and colours, that differ between two
// sessions, skipping row `skipRow`; "" when none.
std::string ScreenDifferences(const Session& a, const Session& b, int skipRow) {
    std::string differences;
    for (int row = 1; row <= a.Rows(); ++row) {
        if (row == skipRow) continue;
        for (int column = 1; column <= a.Columns(); ++column) {
            e2e::ScreenCell x = a.CellAt(column, row);
            e2e::ScreenCell y = b.CellAt(column, row);
            if (x.text != y.text || x.foreground != y.foreground || x.background != y.background) {
                differences += " " + std::to_string(column) + "," + std::to_string(row);
            }
        }
    }
    return differences;
}

TEST(Paste, MarkedPasteOfEscapeSequencesIsText) {
    if (e2e::RunsUnderWine()) GTEST_SKIP() << e2e::kPasteMarksArePosix;
    constexpr std::string_view kPasted = "[31m[2J";
    Session s;
    ASSERT_NO_FATAL_FAILURE(StartProgram(s));
    ASSERT_TRUE(AtPrompt(s, kF1Prompt)) << s.Dump();
    EXPECT_EQ(LastPasteMode(s), 'h') << "pastes are not marked while the program runs";

    s.Type("\x1b[200~\x1b[31m\x1b[2J\x1b[201~");
    ASSERT_TRUE(s.WaitForCursorAfter(std::string(kF1Prompt) + std::string(kPasted))) << s.Dump();
    ASSERT_TRUE(s.WaitForQuiet());

    // The escape codes are left out, the rest stands after the prompt as
    // text in colour 7; nothing else on the screen has changed.
    ExpectStartScreen(s, kFirstPromptRow - 1);
    std::string line = std::string(kF1Prompt) + std::string(kPasted);
    EXPECT_EQ(s.Cursor(), (e2e::CursorPos{static_cast<int>(line.size()) + 1, kFirstPromptRow}));
    line.resize(s.Columns(), ' ');
    EXPECT_EQ(s.RowText(kFirstPromptRow), line) << s.Dump();
    std::string wrong = WrongColours(s, kFirstPromptRow, line, std::vector<int>(s.Columns(), 7));
    EXPECT_EQ(wrong, "") << "row " << kFirstPromptRow << " colours (column:fg/bg)";
    for (int row = kFirstPromptRow + 1; row <= s.Rows(); ++row) {
        EXPECT_EQ(s.RowText(row), std::string(s.Columns(), ' ')) << "row " << row << "\n" << s.Dump();
    }

    // The rest of the pass looks exactly as after an empty first entry: the
    // pasted colour never took effect.
    s.Type("\r");
    ASSERT_TRUE(AtPrompt(s, kF2Prompt)) << s.Dump();
    s.Type("\r");
    ASSERT_TRUE(AtPrompt(s, kInputPrompt)) << s.Dump();
    s.Type("\r");
    ASSERT_TRUE(s.WaitUntil([&] { return KeyPromptShown(s); })) << s.Dump();
    ASSERT_TRUE(s.WaitForQuiet());
    Session plain;
    ASSERT_NO_FATAL_FAILURE(StartProgram(plain));
    ASSERT_NO_FATAL_FAILURE(CompleteFirstPass(plain));
    ASSERT_TRUE(plain.WaitForQuiet());
    int promptRow = s.FindRow(kF1Prompt);
    ASSERT_NE(promptRow, 0) << s.Dump();
    ASSERT_EQ(plain.FindRow(kF1Prompt), promptRow) << plain.Dump();
    EXPECT_EQ(ScreenDifferences(s, plain, promptRow), "") << "with the paste:\n"
                                                           << s.Dump() << "\nwithout:\n"
                                                           << plain.Dump();

    // Q ends the run with the terminal as it was, pastes no longer marked.
    s.Type("q");
    auto status = s.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "still running\n" << s.Dump();
    EXPECT_EQ(status->code, 0) << status->Describe();
    EXPECT_EQ(e2e::CompareTermios(s.TermiosBefore(), s.TermiosNow()), "");
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_EQ(LastPasteMode(s), 'l');
}

TEST(Paste, MarkingEndsWhenTheProgramIsEndedBySignal) {
    if (e2e::RunsUnderWine()) GTEST_SKIP() << e2e::kSignalsArePosix;
    for (int signal : {SIGTERM, SIGHUP}) {
        Session s;
        ASSERT_NO_FATAL_FAILURE(StartProgram(s));
        ASSERT_TRUE(AtPrompt(s, kF1Prompt)) << s.Dump();
        ASSERT_EQ(LastPasteMode(s), 'h');
        s.SendSignal(signal);
        ASSERT_TRUE(s.WaitForExit().has_value()) << "signal " << signal << "\n" << s.Dump();
        EXPECT_EQ(LastPasteMode(s), 'l') << "signal " << signal;
    }
}

struct QuitCase {
    const char* name;
    const char* key;
};

class QuitKey : public testing::TestWithParam<QuitCase> {};

TEST_P(QuitKey, EndsWithStatusZeroAndPutsTheTerminalBack) {
    Session s;
    ASSERT_NO_FATAL_FAILURE(StartProgram(s));
    ASSERT_NO_FATAL_FAILURE(CompleteFirstPass(s));
    EXPECT_NE(e2e::CompareTermios(s.TermiosBefore(), s.TermiosNow()), "")
        << "the program runs with the terminal's modes unchanged";

    s.Type(GetParam().key);
    auto status = s.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "still running\n" << s.Dump();
    EXPECT_TRUE(status->exited) << status->Describe();
    EXPECT_EQ(status->code, 0) << status->Describe();
    EXPECT_EQ(e2e::CompareTermios(s.TermiosBefore(), s.TermiosNow()), "");
    EXPECT_TRUE(s.CursorVisible());
    // The last screen stays showing.
    EXPECT_NE(s.FindRow(kKeyPrompt), 0) << s.Dump();
}

INSTANTIATE_TEST_SUITE_P(Keys, QuitKey,
                         testing::Values(QuitCase{"lower_q", "q"}, QuitCase{"upper_Q", "Q"}),
                         [](const auto& info) { return std::string(info.param.name); });

class OtherKey : public testing::TestWithParam<QuitCase> {};

// Any other key: an empty row below the key prompt, then a fresh F1 prompt
// with nothing typed after it.
TEST_P(OtherKey, StartsAnotherPass) {
    Session s;
    ASSERT_NO_FATAL_FAILURE(StartProgram(s));
    ASSERT_NO_FATAL_FAILURE(CompleteFirstPass(s));

    s.Type(GetParam().key);
    ASSERT_TRUE(s.WaitUntil([&] {
        e2e::CursorPos cursor = s.Cursor();
        return cursor.row > 2 && s.CursorAfter(kF1Prompt) &&
               cursor.column == static_cast<int>(kF1Prompt.size()) + 1 &&
               s.RowText(cursor.row - 2).starts_with(kKeyPrompt);
    })) << s.Dump();
    e2e::CursorPos cursor = s.Cursor();
    EXPECT_EQ(s.RowText(cursor.row - 1), std::string(s.Columns(), ' ')) << s.Dump();
    ASSERT_TRUE(s.WaitForQuiet());
    EXPECT_TRUE(s.Running());
    EXPECT_EQ(s.Cursor(), cursor) << "something was typed into the new prompt\n" << s.Dump();
}

INSTANTIATE_TEST_SUITE_P(Keys, OtherKey,
                         testing::Values(QuitCase{"space", " "}, QuitCase{"enter", "\r"},
                                         QuitCase{"up", "\x1b[A"}, QuitCase{"f1", "\x1bOP"},
                                         QuitCase{"escape", "\x1b"}, QuitCase{"alt_q", "\x1bq"},
                                         QuitCase{"ctrl_q", "\x11"}, QuitCase{"ctrl_c", "\x03"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl+C is a key like any other: inert during an entry (the line goes on
// as if it had not been typed) and, at the key prompt, one of the keys that
// start another pass (above). Nothing ends the program but Q.
TEST(Keys, CtrlCDuringAnEntryDoesNothing) {
    Session s;
    ASSERT_NO_FATAL_FAILURE(StartProgram(s));
    ASSERT_TRUE(AtPrompt(s, kF1Prompt)) << s.Dump();
    s.Type("1");
    ASSERT_TRUE(s.WaitForCursorAfter(std::string(kF1Prompt) + "1")) << s.Dump();
    // Each Ctrl+C once what was typed before it shows: Wine's console drops
    // the keys not yet read when Ctrl+C comes.
    s.Type("\x03");
    s.Type("2");
    ASSERT_TRUE(s.WaitForCursorAfter(std::string(kF1Prompt) + "12")) << s.Dump();
    s.Type("\x03\x03");
    ASSERT_TRUE(s.WaitForQuiet());
    EXPECT_TRUE(s.Running());
    EXPECT_EQ(s.Cursor(), (e2e::CursorPos{static_cast<int>(kF1Prompt.size()) + 3, kFirstPromptRow})) << s.Dump();
    s.Type("\r");
    ASSERT_TRUE(AtPrompt(s, kF2Prompt)) << s.Dump();
    EXPECT_TRUE(s.RowText(kFirstPromptRow).starts_with(std::string(kF1Prompt) + "12 ")) << s.Dump();
}

// A line feed is Enter, as Ctrl+J and Ctrl+Enter send it, and as a terminal
// sends Enter once it turns CR into LF (before Wine's console takes it raw).
TEST(Keys, LineFeedIsEnter) {
    Session s;
    ASSERT_NO_FATAL_FAILURE(StartProgram(s));
    ASSERT_TRUE(AtPrompt(s, kF1Prompt)) << s.Dump();
    s.Type("27\n");
    ASSERT_TRUE(AtPrompt(s, kF2Prompt)) << s.Dump();
    s.Type("74.25\n");
    ASSERT_TRUE(AtPrompt(s, kInputPrompt)) << s.Dump();
    s.Type("\n");
    ASSERT_TRUE(s.WaitUntil([&] { return KeyPromptShown(s); }, e2e::kWaitMs)) << s.Dump();
    EXPECT_TRUE(s.RowText(kFirstPromptRow).starts_with(std::string(kF1Prompt) + "27 ")) << s.Dump();
    EXPECT_NE(s.FindRow(std::string(kF2Prompt) + "74.25 "), 0) << s.Dump();
}

// Keys typed while the program is busy stay queued and are read in turn: two
// whole passes and the Q that ends the run, typed at once at the first
// prompt, end it with status 0 after the second report.
TEST(Keys, APassTypedAheadIsReadInTurn) {
    Session s;
    ASSERT_NO_FATAL_FAILURE(StartProgram(s));
    ASSERT_TRUE(AtPrompt(s, kF1Prompt)) << s.Dump();
    s.Type("\r\r\r \r\r\rq");
    auto status = s.WaitForExit(e2e::kWaitMs);
    ASSERT_TRUE(status.has_value()) << "still running\n" << s.Dump();
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe();
    EXPECT_NE(s.FindRow(kKeyPrompt), 0) << s.Dump();
    EXPECT_EQ(s.FindRow(kTitle), 0) << "the second pass did not run\n" << s.Dump();
}

TEST(Terminal, TerminateSignalPutsTheModesBack) {
    if (e2e::RunsUnderWine()) GTEST_SKIP() << e2e::kSignalsArePosix;
    Session s;
    ASSERT_NO_FATAL_FAILURE(StartProgram(s));
    ASSERT_TRUE(AtPrompt(s, kF1Prompt)) << s.Dump();
    EXPECT_NE(e2e::CompareTermios(s.TermiosBefore(), s.TermiosNow()), "")
        << "the program runs with the terminal's modes unchanged";
    s.SendSignal(SIGTERM);
    auto status = s.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "still running after SIGTERM\n" << s.Dump();
    EXPECT_EQ(e2e::CompareTermios(s.TermiosBefore(), s.TermiosNow()), "") << s.Dump();
    EXPECT_TRUE(s.CursorVisible()) << s.Dump();
}

using e2e::TempFile;

TEST(Terminal, RedirectedStandardOutputStaysEmpty) {
    TempFile file;
    ASSERT_FALSE(file.path.empty());
    Session s;
    e2e::LaunchOptions options;
    options.stdoutFile = file.path;
    ASSERT_NO_FATAL_FAILURE(StartProgram(s, options));
    ASSERT_TRUE(AtPrompt(s, kF1Prompt)) << s.Dump();
    EXPECT_TRUE(s.RowText(1).starts_with(kTitle)) << s.Dump();
    EXPECT_EQ(file.Content(), "");
    ASSERT_NO_FATAL_FAILURE(CompleteFirstPass(s));
    s.Type("q");
    auto status = s.WaitForExit();
    ASSERT_TRUE(status.has_value()) << s.Dump();
    EXPECT_EQ(status->code, 0) << status->Describe();
    EXPECT_EQ(file.Content(), "");
}

}  // namespace
