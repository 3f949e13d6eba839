// The real program in a terminal whose window changes size: during an entry,
// after a pass, and while passes typed ahead are drawn. The entry shows what
// will be read, and the scrollback keeps every row once.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/program_texts.h"

namespace {

using e2e::CursorPos;
using e2e::Session;
using e2e::kF1Prompt;
using e2e::kF2Prompt;
using e2e::kInputPrompt;
using e2e::kKeyPrompt;
using e2e::kWaitMs;
using e2e::AtPrompt;
using e2e::KeyPromptShown;

std::string Trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The cells just before the cursor, in reading order across row ends, hold
// text: a prompt that wraps on a narrow screen still counts.
bool TextEndsAtCursor(const Session& s, std::string_view text) {
    CursorPos at = s.Cursor();
    long long position = static_cast<long long>(at.row - 1) * s.Columns() + (at.column - 1);
    long long first = position - static_cast<long long>(text.size());
    if (first < 0) return false;
    std::string before;
    for (long long p = first; p < position; ++p) {
        before += s.CellAt(static_cast<int>(p % s.Columns()) + 1, static_cast<int>(p / s.Columns()) + 1).text;
    }
    return before == text;
}

// ---- resizes during an entry ----

struct Resize {
    std::string_view keys;  // typed first
    int columns, rows;      // then the new size
};

struct EntryCase {
    const char* name;
    std::vector<Resize> steps;
    std::string_view rest;  // typed after the last resize; the entry is then "12.567"
    int promptRow;          // where the prompt stands then
    std::string first, second;       // the prompt's row and the row below it
    CursorPos cursor;                // after the entry
    CursorPos start;                 // where the entry starts
};

const std::string kPrompt(kF1Prompt);

const std::vector<EntryCase> kEntryCases = {
    {"narrower_then_typing", {{"12.5", 40, 60}}, "67", 23, kPrompt + "12.", "567", {4, 24}, {38, 23}},
    {"wider_with_a_wrapped_entry", {{"", 40, 60}, {"12.567", 80, 60}}, "", 23, kPrompt + "12.567", "", {44, 23},
     {38, 23}},
    {"narrower_than_the_prompt", {{"12", 30, 60}}, ".567", 23, kPrompt.substr(0, 30), "12.567", {7, 24}, {1, 24}},
    {"fewer_rows_than_the_prompts_row", {{"12.5", 80, 20}}, "67", 20, kPrompt + "12.567", "", {44, 20}, {38, 20}},
    {"wrapping_on_the_last_row", {{"", 80, 20}, {"12.567", 40, 20}}, "", 19, kPrompt + "12.", "567", {4, 20},
     {38, 19}},
    {"narrower_and_back", {{"12.5", 40, 60}, {"6", 80, 60}}, "7", 23, kPrompt + "12.567", "", {44, 23}, {38, 23}},
};

// What is wrong with the prompt's row and the row below it, and the cursor;
// "" when they show first and second with the cursor at cursor.
std::string EntryProblems(const Session& s, int promptRow, std::string_view first, std::string_view second,
                          CursorPos cursor) {
    std::string problems;
    if (Trimmed(s.RowText(promptRow)) != first)
        problems += "row " + std::to_string(promptRow) + ": \"" + Trimmed(s.RowText(promptRow)) + "\", wanted \"" +
                    std::string(first) + "\"\n";
    if (promptRow < s.Rows() && Trimmed(s.RowText(promptRow + 1)) != second)
        problems += "row " + std::to_string(promptRow + 1) + ": \"" + Trimmed(s.RowText(promptRow + 1)) +
                    "\", wanted \"" + std::string(second) + "\"\n";
    for (int row = promptRow + 2; row <= s.Rows(); ++row) {
        if (!Trimmed(s.RowText(row)).empty()) problems += "row " + std::to_string(row) + " is not blank\n";
    }
    if (s.Cursor() != cursor) {
        problems += "cursor at column " + std::to_string(s.Cursor().column) + ", row " +
                    std::to_string(s.Cursor().row) + "; wanted column " + std::to_string(cursor.column) + ", row " +
                    std::to_string(cursor.row) + "\n";
    }
    return problems;
}

// Types each step's keys and lets their echo show before the window
// changes size, as a user would.
void TypeWithResizes(Session& s, const EntryCase& c) {
    ASSERT_TRUE(AtPrompt(s, kF1Prompt)) << s.Dump();
    ASSERT_TRUE(s.WaitForQuiet());
    std::string typed;
    for (const Resize& step : c.steps) {
        s.Type(step.keys);
        typed += step.keys;
        s.WaitUntil([&] { return TextEndsAtCursor(s, typed); }, kWaitMs);
        s.WaitForQuiet();
        s.Resize(step.columns, step.rows);
        s.WaitForQuiet();
    }
    s.Type(c.rest);
}

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

// Under Wine the console is fed each new size (its buffer and a buffer-size
// event): Wine's console does not pass the terminal's size changes on.
e2e::LaunchOptions FedResizes() {
    e2e::LaunchOptions options;
    options.feedResizes = true;
    return options;
}

class EntryDuringResize : public testing::TestWithParam<EntryCase> {};

// The entry shows exactly the line that is read, laid out at the new width
// from where it starts, with the cursor after it: Enter takes 12.567 MHz,
// which the next pass recalls.
TEST_P(EntryDuringResize, ShowsTheLineThatIsRead) {
    const EntryCase& c = GetParam();
    Session s;
    ASSERT_TRUE(s.Start(FedResizes())) << s.Error();
    ASSERT_NO_FATAL_FAILURE(TypeWithResizes(s, c));
    s.WaitUntil([&] { return EntryProblems(s, c.promptRow, c.first, c.second, c.cursor).empty(); }, kWaitMs);
    ASSERT_TRUE(s.WaitForQuiet());
    ASSERT_EQ(EntryProblems(s, c.promptRow, c.first, c.second, c.cursor), "") << s.Dump();

    // 12.567 MHz and 125 MHz have no common multiple low enough: the pass
    // fails at once and the next one recalls F1 on Enter.
    const int rows = c.steps.back().rows;
    const int columns = c.steps.back().columns;
    const int f2Row = std::min(c.cursor.row + 1, rows) + (static_cast<int>(kF2Prompt.size()) - 1) / columns;
    s.Type("\r");
    ASSERT_TRUE(s.WaitUntil([&] { return TextEndsAtCursor(s, kF2Prompt) && s.Cursor().row == std::min(f2Row, rows); },
                            kWaitMs))
        << "no F2 prompt on the row after the entry\n" << s.Dump();
    s.Type("\r");
    ASSERT_TRUE(s.WaitUntil([&] { return s.FindRow("LCM too high") != 0 && TextEndsAtCursor(s, kF1Prompt); }, kWaitMs))
        << s.Dump();
    s.Type("\r");
    ASSERT_TRUE(s.WaitUntil([&] { return TextEndsAtCursor(s, kF2Prompt); }, kWaitMs)) << s.Dump();
    EXPECT_NE(s.FindRow("12567000 used"), 0) << "F1 was not read as 12.567 MHz\n" << s.Dump();
}

// Backspace takes back the entry character by character and stops where it
// starts: the prompt stays whole. What is typed next stands right there.
TEST_P(EntryDuringResize, BackspaceNeverErasesThePrompt) {
    const EntryCase& c = GetParam();
    Session s;
    ASSERT_TRUE(s.Start(FedResizes())) << s.Error();
    ASSERT_NO_FATAL_FAILURE(TypeWithResizes(s, c));
    s.Type(std::string(8, '\x7f'));
    std::string promptShown = kPrompt.substr(0, static_cast<size_t>(c.steps.back().columns));
    auto erased = [&] {
        return EntryProblems(s, c.promptRow, Trimmed(promptShown), "", c.start);
    };
    s.WaitUntil([&] { return erased().empty(); }, kWaitMs);
    ASSERT_TRUE(s.WaitForQuiet());
    EXPECT_EQ(erased(), "") << s.Dump();
    EXPECT_EQ(Trimmed(s.RowText(c.promptRow)), Trimmed(promptShown));

    s.Type("9");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Cursor() == CursorPos{c.start.column + 1, c.start.row}; }, kWaitMs))
        << s.Dump();
    EXPECT_EQ(s.CellAt(c.start.column, c.start.row).text, "9") << s.Dump();
}

INSTANTIATE_TEST_SUITE_P(Resizes, EntryDuringResize, testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the scrollback ----

// Rows of the scrollback and then of the screen, without trailing spaces,
// the screen's blank rows at the end left out.
std::vector<std::string> EverythingShown(const Session& s) {
    std::vector<std::string> rows;
    for (const std::string& line : s.Scrollback()) rows.push_back(Trimmed(line));
    for (int row = 1; row <= s.Rows(); ++row) rows.push_back(Trimmed(s.RowText(row)));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

int Count(const std::vector<std::string>& rows, std::string_view text) {
    int count = 0;
    for (const std::string& row : rows) count += row == text ? 1 : 0;
    return count;
}

// "" when both hold the same rows; else the first that differs.
std::string FirstDifference(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    for (size_t i = 0; i < got.size() || i < want.size(); ++i) {
        std::string a = i < got.size() ? got[i] : "(none)";
        std::string b = i < want.size() ? want[i] : "(none)";
        if (a != b) return "row " + std::to_string(i + 1) + ": \"" + a + "\", wanted \"" + b + "\"";
    }
    return "";
}

// After a pass, the window changes size five times and comes back to 80 x 60:
// the scrollback holds what it held, nothing more, and the screen is what it
// was. The display is never erased as a whole (some terminals push a copy
// of the screen into their scrollback for that).
TEST(Scrollback, ResizesAfterAPassAddNothingAndLoseNothing) {
    if (e2e::RunsUnderWine()) GTEST_SKIP() << e2e::kNoScrollbackUnderWine;
    Session s;
    ASSERT_TRUE(s.Start()) << s.Error();
    for (std::string_view prompt : {kF1Prompt, kF2Prompt, kInputPrompt}) {
        ASSERT_TRUE(AtPrompt(s, prompt)) << s.Dump();
        s.Type("\r");
    }
    ASSERT_TRUE(s.WaitUntil([&] { return KeyPromptShown(s); }, kWaitMs)) << s.Dump();
    ASSERT_TRUE(s.WaitForQuiet());
    const std::vector<std::string> before = EverythingShown(s);
    const size_t scrolledBefore = s.Scrollback().size();
    const size_t sentBefore = s.Output().size();

    struct Size {
        int columns, rows;
    };
    for (Size size : {Size{80, 40}, Size{80, 50}, Size{100, 60}, Size{80, 30}, Size{80, 60}}) {
        s.Resize(size.columns, size.rows);
        ASSERT_TRUE(s.WaitUntil([&] { return KeyPromptShown(s) && EverythingShown(s) == before; }, kWaitMs))
            << size.columns << " x " << size.rows << ": " << FirstDifference(EverythingShown(s), before) << "\n"
            << s.Dump();
        ASSERT_TRUE(s.WaitForQuiet());
    }
    EXPECT_EQ(FirstDifference(EverythingShown(s), before), "");
    EXPECT_EQ(s.Scrollback().size(), scrolledBefore);
    EXPECT_EQ(s.Output().find("\x1b[2J", sentBefore), std::string::npos) << "the display was erased as a whole";
    EXPECT_EQ(Count(EverythingShown(s), Trimmed(std::string(kKeyPrompt))), 1);
}

// Passes typed ahead are drawn while the window loses rows and gets them
// back: every row of every pass reaches the scrollback once and in order,
// as in a run without resizes.
TEST(Scrollback, PassesTypedAheadAreAllKeptThroughResizes) {
    if (e2e::RunsUnderWine()) GTEST_SKIP() << e2e::kNoScrollbackUnderWine;
    constexpr int kPasses = 100;
    std::string keys;
    for (int i = 0; i < kPasses; ++i) keys += "\r\r\r ";
    keys += "\r\r\r";
    const std::string keyPrompt = Trimmed(std::string(kKeyPrompt));
    auto finished = [&](const Session& s) {
        return KeyPromptShown(s) && Count(EverythingShown(s), keyPrompt) == kPasses + 1;
    };

    Session plain;
    ASSERT_TRUE(plain.Start()) << plain.Error();
    ASSERT_TRUE(AtPrompt(plain, kF1Prompt)) << plain.Dump();
    plain.Type(keys);
    ASSERT_TRUE(plain.WaitUntil([&] { return finished(plain); }, 4 * kWaitMs)) << plain.Dump();
    ASSERT_TRUE(plain.WaitForQuiet());
    const std::vector<std::string> want = EverythingShown(plain);

    Session s;
    ASSERT_TRUE(s.Start()) << s.Error();
    ASSERT_TRUE(AtPrompt(s, kF1Prompt)) << s.Dump();
    s.Type(keys);
    auto promptsShown = [&] { return Count(EverythingShown(s), keyPrompt); };
    ASSERT_TRUE(s.WaitUntil([&] { return promptsShown() >= kPasses / 4; }, 4 * kWaitMs)) << s.Dump();
    const size_t sentBeforeResize = s.Output().size();
    s.Resize(80, 45);
    // The next resize comes once the terminal has taken the screen drawn
    // again for this one (it starts at the top-left cell): a redraw that
    // meets a terminal of yet another size cannot be right.
    ASSERT_TRUE(s.WaitUntil(
        [&] { return s.Output().find("\x1b[1;1H", sentBeforeResize) != std::string::npos && promptsShown() >= kPasses / 2; },
        4 * kWaitMs))
        << s.Dump();
    s.Resize(80, 60);
    ASSERT_TRUE(s.WaitUntil([&] { return finished(s); }, 4 * kWaitMs))
        << promptsShown() << " key prompts\n" << s.Dump();
    ASSERT_TRUE(s.WaitForQuiet());
    EXPECT_EQ(FirstDifference(EverythingShown(s), want), "");
}

}  // namespace
