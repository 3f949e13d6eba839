// The real program in a terminal through whole passes: the typed entries and
// their recall, both divider searches, and the passes that end on a red
// failure line. Every case compares the whole screen, cell by cell: the text
// of every row, the colour of every character, a black background and the
// cursor.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/program_texts.h"

namespace {

using e2e::Session;
using e2e::kF1Prompt;
using e2e::kF2Prompt;
using e2e::kInputPrompt;
using e2e::kKeyPrompt;
using e2e::kTitle;
using e2e::kWaitMs;

// What the screen should show, written the way the program writes it: text
// in a colour, line ends and tabs. The screen holds the last rows of it (the
// earlier ones have scrolled off the top) and the cursor stands at the end of
// the last row.
class Transcript {
public:
    Transcript& Colour(int colour) {
        colour_ = colour;
        return *this;
    }
    Transcript& Text(std::string_view text) {
        rows_.back().text += text;
        rows_.back().colours.resize(rows_.back().text.size(), colour_);
        return *this;
    }
    Transcript& NewLine() {
        rows_.emplace_back();
        return *this;
    }
    Transcript& Line(std::string_view text) { return Text(text).NewLine(); }
    Transcript& TabTo(int column) {
        if (static_cast<int>(rows_.back().text.size()) + 1 > column) NewLine();
        return Text(std::string(column - 1 - rows_.back().text.size(), ' '));
    }
    // The title row: only its start is fixed here (the credit behind it is
    // the start screen's own test).
    Transcript& TitleLine() {
        Text(kTitle);
        rows_.back().titleOnly = true;
        return NewLine();
    }

    // Everything that differs between the screen and this transcript; empty
    // when they agree.
    std::string Problems(const Session& s) const {
        std::string problems;
        int shown = static_cast<int>(rows_.size()) < s.Rows() ? static_cast<int>(rows_.size()) : s.Rows();
        size_t first = rows_.size() - shown;
        for (int row = 1; row <= s.Rows(); ++row) {
            Row want = row <= shown ? rows_[first + row - 1] : Row{};
            problems += RowProblems(s, row, want);
        }
        e2e::CursorPos cursor{static_cast<int>(rows_.back().text.size()) + 1, shown};
        if (s.Cursor() != cursor) {
            std::ostringstream text;
            text << "cursor at " << s.Cursor() << ", wanted at " << cursor << "\n";
            problems += text.str();
        }
        return problems;
    }

private:
    struct Row {
        std::string text;
        std::vector<int> colours;
        bool titleOnly = false;
    };

    static std::string RowProblems(const Session& s, int row, const Row& want) {
        std::string problems;
        std::string got = s.RowText(row);
        std::string text = want.text;
        if (static_cast<int>(text.size()) > s.Columns()) {
            return "row " + std::to_string(row) + ": the expected text is wider than the screen\n";
        }
        bool textRight = want.titleOnly ? got.starts_with(text)
                                        : got == text + std::string(s.Columns() - text.size(), ' ');
        if (!textRight) {
            return "row " + std::to_string(row) + ": \"" + got + "\"\n    wanted \"" + text + "\"" +
                   (want.titleOnly ? " and a credit" : "") + "\n";
        }
        std::string wrong;
        for (int column = 1; column <= s.Columns(); ++column) {
            e2e::ScreenCell cell = s.CellAt(column, row);
            bool checked = column <= static_cast<int>(text.size()) && text[column - 1] != ' ';
            if ((checked && cell.foreground != want.colours[column - 1]) || cell.background != 0) {
                wrong += " " + std::to_string(column) + ":" + std::to_string(cell.foreground) + "/" +
                         std::to_string(cell.background);
                if (checked) wrong += " (wanted " + std::to_string(want.colours[column - 1]) + ")";
            }
        }
        if (!wrong.empty()) problems += "row " + std::to_string(row) + " colours (column:fg/bg):" + wrong + "\n";
        return problems;
    }

    std::vector<Row> rows_{1};
    int colour_ = 7;
};

void StartScreen(Transcript& t) {
    t.Colour(15).TitleLine().Colour(2);
    for (std::string_view line : {
             "",
             "   Input the two wanted output frequencies. Values less than 500 will be",
             "   interpreted as being in MHz, higher numbers are Hz. Pressing [rtn] without",
             "   entering any number recalls the value used previously. If a valid solution",
             "   is possible, values will be generated for N1_HS,    NC1_LS   and NC2_LS",
             "",
             "   Enter a reference input to the Si5328 from the GPS source. Any value below",
             "   800 will be taken as MHz, otherwise Hz.  [rtn] recalls the previous value.",
             "   Note that the M8 GPS Module used in the Varnock Source requires frequencies ",
             "   to be an integer number of Hz",
             "   If a solution is possible, one or more values will be shown for Fcomp with",
             "   associated settings for N31, N2_HS and N2_LS.",
             "",
             "   These may not be a complete set - other options will be possible",
             "",
             "   When specifying frequencies with recurring decimals, enter at least",
             "   15 decimal places   eg 66.666666666666666 or 14.285714285714285 [MHz]",
             "",
         }) {
        t.Line(line);
    }
    t.Colour(14).Line("   @@@@@@@@@@ THIS SOFTWARE CAN NOT FIND ALL POSSIBLE SOLUTIONS @@@@@@@@@@@");
    t.Colour(7).Line(std::string(75, '='));
}

// One frequency entry: what stays after the prompt, and the number a recall
// shows (empty when the typed value is used).
struct Entry {
    std::string_view keys;
    std::string_view shown;
    std::string_view recalled;
};

// The empty line that opens a pass, and the F1 prompt.
void PassStart(Transcript& t) { t.NewLine().Colour(7).Text(kF1Prompt); }

void OutputEntries(Transcript& t, const Entry& f1, const Entry& f2) {
    for (const Entry* entry : {&f1, &f2}) {
        if (entry == &f2) t.Text(kF2Prompt);
        t.Text(entry->shown).NewLine();
        if (!entry->recalled.empty()) t.Colour(9).TabTo(40).Text(entry->recalled).Text("used").NewLine().Colour(7);
    }
    t.NewLine();
}

void InputEntry(Transcript& t, const Entry& input) {
    t.Colour(7).NewLine().Text(kInputPrompt).Text(input.shown).NewLine();
    if (!input.recalled.empty()) t.Text(input.recalled).Text("used").NewLine();
    t.Colour(7).NewLine();
}

// The output report of F1 = 10 MHz, F2 = 125 MHz.
void TenAndHundredTwentyFiveReport(Transcript& t) {
    t.Colour(6).Line("  M1 = 50 xF1    M2 = 4 x F2    LCM = 500000000 ").Colour(7);
    t.Colour(6).Line("   Solution HS =  5    M3low = 2    M3high = 2 ");
    t.NewLine();
    t.Colour(7).Line("====================== OUTPUT DIVIDER SETTINGS =======================");
    t.Colour(6).Line("VCO       =  5 GHz");
    t.Colour(11).Line("    N1_HS      =  5 ").Line("    NC1_LS     =  100 ").Line("    NC2_LS     =  8 ");
    t.Colour(6).Line("(Intermediate Fmid 1000 MHz)");
    t.Colour(7).Line(std::string(71, '=')).NewLine();
}

struct LadderRow {
    std::string_view fcomp;  // the value with three decimals
    std::string_view n31, n2hs, n2ls;
};

// The rows of a 5 GHz VCO fed from 10 MHz, and from 500 kHz.
constexpr LadderRow kTenMegahertzRows[] = {
    {"2000.000", "5000", "4", "625000"},   {"3557.453", "2811", "5", "281100"},
    {"6325.111", "1581", "5", "158100"},   {"11248.594", "889", "5", "88900"},
    {"20000.000", "500", "4", "62500"},    {"35587.189", "281", "5", "28100"},
    {"63291.139", "158", "4", "19750"},    {"113636.364", "88", "4", "11000"},
    {"200000.000", "50", "4", "6250"},     {"357142.857", "28", "4", "3500"},
    {"666666.667", "15", "5", "1500"},     {"1250000.000", "8", "4", "1000"},
    {"2000000.000", "5", "5", "500"},
};
constexpr LadderRow kHalfMegahertzRows[] = {
    {"2000.000", "250", "4", "625000"},  {"3571.429", "140", "4", "350000"}, {"6329.114", "79", "4", "197500"},
    {"11363.636", "44", "4", "110000"},  {"20000.000", "25", "4", "62500"},  {"35714.286", "14", "4", "35000"},
    {"71428.571", "7", "4", "17500"},    {"125000.000", "4", "4", "10000"},  {"250000.000", "2", "4", "5000"},
    {"500000.000", "1", "4", "2500"},
};

void LadderHeading(Transcript& t) {
    t.Line("============ ALLOWABLE INPUT AND PLL DIVIDER SETTINGS ================");
}

template <size_t n>
void Ladder(Transcript& t, const LadderRow (&rows)[n]) {
    LadderHeading(t);
    for (const LadderRow& row : rows) {
        std::string field(row.fcomp);
        field.insert(0, 12 - field.size(), ' ');
        t.Colour(3).Text("  Fcomp = " + field);
        t.Colour(15).TabTo(25).Text("N31 = ").Text(row.n31).Text(" ");
        t.TabTo(40).Text("N2_HS = ").Text(row.n2hs).Text(" ");
        t.TabTo(55).Text("N2_LS = ").Text(row.n2ls).Text(" ").NewLine();
    }
    t.NewLine();
}

// The summary of the 10 MHz / 125 MHz plan and the key prompt.
void SummaryAndKeyPrompt(Transcript& t, std::string_view inputLine) {
    t.Colour(14).Line(inputLine);
    t.Colour(6).Text("    VCO = 5 GHz").Colour(15);
    t.TabTo(25).Text("N1_HS  = 5 ").TabTo(40).Text("NC1_LS = 100 ").TabTo(55).Text("NC2_LS = 8 ").NewLine();
    t.Colour(14).Line("    F1 10000000 Hz").Line("    F2 125000000 Hz");
    t.Colour(7).Line(std::string(69, '=')).NewLine();
    t.Colour(12).Line(kKeyPrompt);
}

// Waits for each prompt in turn and types its keys.
struct Step {
    std::string_view prompt;
    std::string_view keys;
};

void Drive(Session& s, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        ASSERT_TRUE(AtPrompt(s, step.prompt))
            << "no prompt \"" << step.prompt << "\"\n" << s.Dump();
        s.Type(step.keys);
    }
}

// Waits until the screen shows the transcript, then makes sure nothing more
// arrives that changes it.
void ExpectScreen(Session& s, const Transcript& t) {
    s.WaitUntil([&] { return t.Problems(s).empty(); }, kWaitMs);
    s.WaitForQuiet();
    std::string problems = t.Problems(s);
    if (!problems.empty()) ADD_FAILURE() << problems << "screen:\n" << s.Dump();
}

struct PassCase {
    const char* name;
    Entry f1, f2, input;
    bool halfMegahertzInput;  // the input is 500 kHz, else 10 MHz
};

class CompletePass : public testing::TestWithParam<PassCase> {};

// F1 = 10 MHz and F2 = 125 MHz however they are entered, and an input of
// 10 MHz or 500 kHz: the whole first pass up to the key prompt, and Q ends
// the program with the screen left as it was.
TEST_P(CompletePass, ShowsTheWholeReportThenQuitsOnQ) {
    const PassCase& c = GetParam();
    Transcript t;
    StartScreen(t);
    PassStart(t);
    OutputEntries(t, c.f1, c.f2);
    TenAndHundredTwentyFiveReport(t);
    InputEntry(t, c.input);
    if (c.halfMegahertzInput) {
        Ladder(t, kHalfMegahertzRows);
        SummaryAndKeyPrompt(t, "    Input Frequency from GPSDO  500000 Hz    ==   .5 MHz");
    } else {
        Ladder(t, kTenMegahertzRows);
        SummaryAndKeyPrompt(t, "    Input Frequency from GPSDO  10000000 Hz    ==   10 MHz");
    }

    Session s;
    ASSERT_TRUE(s.Start()) << s.Error();
    ASSERT_NO_FATAL_FAILURE(
        Drive(s, {{kF1Prompt, c.f1.keys}, {kF2Prompt, c.f2.keys}, {kInputPrompt, c.input.keys}}));
    ExpectScreen(s, t);

    s.Type("Q");
    auto status = s.WaitForExit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << "still running after Q\n" << s.Dump();
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe();
    std::string problems = t.Problems(s);
    EXPECT_TRUE(problems.empty()) << "the last screen did not stay showing:\n" << problems << s.Dump();
}

INSTANTIATE_TEST_SUITE_P(
    Entries, CompletePass,
    testing::Values(
        // Enter alone recalls the start values, each with its echo line.
        PassCase{"enter_at_every_prompt",
                 {"\r", "", " 10000000 "},
                 {"\r", "", " 125000000 "},
                 {"\r", "", " 10000000 "},
                 false},
        // Below 1 recalls at the output prompts; at the input prompt 0.5
        // is a value of its own, taken as megahertz.
        PassCase{"half_recalls_outputs_and_is_megahertz_at_input",
                 {"0.5\r", "0.5", " 10000000 "},
                 {"0.5\r", "0.5", " 125000000 "},
                 {"0.5\r", "0.5", ""},
                 true},
        // Only the first comma-separated field counts: 10,000 is 10 MHz.
        PassCase{"first_field_only",
                 {"10,000\r", "10,000", ""},
                 {"125\r", "125", ""},
                 {"10,000\r", "10,000", ""},
                 false},
        // Backspace (the terminal's DEL, and Ctrl+H) takes back the last
        // character on screen too; with nothing typed it does nothing.
        PassCase{"backspace_edits",
                 {"19\x7f" "0\r", "10", ""},
                 {"1259\x7f\r", "125", ""},
                 {"\x7f" "10.5\x08\x08\r", "10", ""},
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// Part of a failed search as the report shows it: the common multiple of
// 10 MHz and 10.000001 MHz, which has no exact solution.
void LcmTooHighReport(Transcript& t) {
    t.Colour(7).Line("    Exact LCM solution not possible");
    t.Colour(6).Line("  M1 = 1048576 xF1    M2 = 1048576 x F2    LCM = 10485760524288 ").Colour(7);
    t.Colour(12).Line("LCM too high");
}

TEST(FailedPass, LcmTooHighStartsAnotherPassThatRecallsTheFailedValues) {
    Transcript t;
    StartScreen(t);
    PassStart(t);
    OutputEntries(t, {"", "10", ""}, {"", "10.000001", ""});
    LcmTooHighReport(t);
    PassStart(t);
    OutputEntries(t, {"", "", " 10000000 "}, {"", "", " 10000001 "});
    LcmTooHighReport(t);
    PassStart(t);

    Session s;
    ASSERT_TRUE(s.Start()) << s.Error();
    ASSERT_NO_FATAL_FAILURE(
        Drive(s, {{kF1Prompt, "10\r"}, {kF2Prompt, "10.000001\r"}, {kF1Prompt, "\r"}, {kF2Prompt, "\r"}}));
    ExpectScreen(s, t);
}

// 1 kHz and 1.048583 MHz have no exact multiple: the nearest settings are
// shown in colour 5 with the frequencies they really give, and no input
// divider gives back their VCO.
TEST(FailedPass, NonExactOutputThenNoInputDividers) {
    Transcript t;
    StartScreen(t);
    PassStart(t);
    OutputEntries(t, {"", "1000", ""}, {"", "1.048583", ""});
    t.Colour(7).Line("    Exact LCM solution not possible");
    t.Colour(6).Line("  M1 = 1048576 xF1    M2 = 1000 x F2    LCM = 1048579500 ").Colour(7);
    t.Colour(6).Line("   Solution HS =  5    M3low = 1    M3high = 1 ");
    t.NewLine();
    t.Colour(7).Line("====================== OUTPUT DIVIDER SETTINGS =======================");
    t.Colour(6).Line("VCO       =  5.2428975 GHz");
    t.Colour(5).Line("    N1_HS      =  5 ").Line("    NC1_LS     =  1048576 ").Line("    NC2_LS     =  1000 ");
    t.Colour(6).Line("(Intermediate Fmid 1048.5795 MHz)");
    t.Colour(7).Line(std::string(71, '=')).NewLine();
    t.Line("    Non exact solution :").Line("    F1 =  1000.00333786011 ").Line("    F2 =  1048579.5 ");
    InputEntry(t, {"", "", " 10000000 "});
    LadderHeading(t);
    t.NewLine();
    t.Colour(12).Line("No Input divider Solution");
    PassStart(t);

    Session s;
    ASSERT_TRUE(s.Start()) << s.Error();
    ASSERT_NO_FATAL_FAILURE(Drive(s, {{kF1Prompt, "1000\r"}, {kF2Prompt, "1.048583\r"}, {kInputPrompt, "\r"}}));
    ExpectScreen(s, t);
}

// F1 = F2 = 35.554993 MHz: no high-speed divider from 4 to 11 fits, so the
// solution line shows 12 with the candidates of 11, then the red line.
TEST(FailedPass, NoHighSpeedDividerShowsTwelveThenTheFailure) {
    Transcript t;
    StartScreen(t);
    PassStart(t);
    OutputEntries(t, {"", "35.554993", ""}, {"", "35.554993", ""});
    t.Colour(6).Line("  M1 = 1 xF1    M2 = 1 x F2    LCM = 35554993 ").Colour(7);
    t.Colour(6).Line("   Solution HS =  12    M3low = 12    M3high = 14 ");
    t.Colour(12).Line("Output folution not possible");
    PassStart(t);

    Session s;
    ASSERT_TRUE(s.Start()) << s.Error();
    ASSERT_NO_FATAL_FAILURE(Drive(s, {{kF1Prompt, "35.554993\r"}, {kF2Prompt, "35.554993\r"}}));
    ExpectScreen(s, t);
}

}  // namespace
