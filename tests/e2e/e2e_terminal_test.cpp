// The real program in a terminal as it ends, stops and goes on: every signal
// that ends it, a hang-up, a stop and continue under job control, output
// backed up when the end comes, a paste that ends it, and both outputs
// redirected. Whatever happens, the terminal is left as the shell wants it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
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
using e2e::kWaitMs;
using e2e::AtPrompt;
using e2e::KeyPromptShown;
using e2e::CompleteFirstPass;
using e2e::LastPasteMode;

// What is wrong with the terminal the program has left, "" when nothing:
// the modes as before it started, pastes no longer marked, the cursor shown
// and the terminal's own colours for whatever the shell writes next. (The
// Windows program never marks pastes.)
std::string LeftBehindProblems(const Session& s) {
    std::string problems;
    std::string modes = e2e::CompareTermios(s.TermiosBefore(), s.TermiosNow());
    if (!modes.empty()) problems += "modes not put back: " + modes + "\n";
    if (!e2e::RunsUnderWine() && LastPasteMode(s) != 'l') problems += "pastes still marked\n";
    if (!s.CursorVisible()) problems += "cursor hidden\n";
    if (!s.DefaultColoursInEffect()) problems += "the program's colours still in effect\n";
    return problems;
}

// What a failed check of the end shows: the screen, how the program ended
// and the last bytes it wrote, control characters spelled out.
std::string EndDump(const Session& s) {
    const std::string& out = s.Output();
    std::string tail;
    for (char c : out.substr(out.size() > 400 ? out.size() - 400 : 0)) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            tail += hex;
        } else {
            tail += c;
        }
    }
    return s.Dump() + "last bytes: " + tail + "\n";
}

// The modes the program runs in: every key as typed, no echo, no signals.
std::string RawModeProblems(const termios& modes) {
    std::string problems;
    if (modes.c_lflag & ICANON) problems += "ICANON ";
    if (modes.c_lflag & ECHO) problems += "ECHO ";
    if (modes.c_lflag & ISIG) problems += "ISIG ";
    if (modes.c_iflag & ICRNL) problems += "ICRNL ";
    if (modes.c_iflag & IXON) problems += "IXON ";
    return problems.empty() ? "" : "still on: " + problems;
}

// Every cell's text and colours, and the cursor.
struct Picture {
    std::vector<e2e::ScreenCell> cells;
    e2e::CursorPos cursor;
};

Picture PictureOf(const Session& s) {
    Picture picture;
    for (int row = 1; row <= s.Rows(); ++row)
        for (int column = 1; column <= s.Columns(); ++column) picture.cells.push_back(s.CellAt(column, row));
    picture.cursor = s.Cursor();
    return picture;
}

// Where the screen differs from the picture, as it looks (the foreground of
// a blank does not show); "" when nowhere.
std::string Differences(const Session& s, const Picture& picture) {
    std::string differences;
    size_t i = 0;
    for (int row = 1; row <= s.Rows(); ++row)
        for (int column = 1; column <= s.Columns(); ++column, ++i) {
            e2e::ScreenCell now = s.CellAt(column, row);
            const e2e::ScreenCell& then = picture.cells[i];
            bool blank = now.text == " " && then.text == " ";
            if (now.text != then.text || (!blank && now.foreground != then.foreground) ||
                now.background != then.background)
                differences += " " + std::to_string(column) + "," + std::to_string(row);
        }
    if (s.Cursor() != picture.cursor) differences += " cursor";
    return differences;
}

// ---- signals that end the program ----

struct SignalCase {
    int number;
    std::string name;
};

// Every signal whose default action ends a process, SIGKILL aside.
std::vector<SignalCase> EndingSignals() {
    std::vector<SignalCase> cases = {
        {SIGHUP, "HUP"},   {SIGINT, "INT"},     {SIGQUIT, "QUIT"},     {SIGILL, "ILL"},      {SIGTRAP, "TRAP"},
        {SIGABRT, "ABRT"}, {SIGBUS, "BUS"},     {SIGFPE, "FPE"},       {SIGUSR1, "USR1"},    {SIGSEGV, "SEGV"},
        {SIGUSR2, "USR2"}, {SIGPIPE, "PIPE"},   {SIGALRM, "ALRM"},     {SIGTERM, "TERM"},    {SIGXCPU, "XCPU"},
        {SIGXFSZ, "XFSZ"}, {SIGVTALRM, "VTALRM"}, {SIGPROF, "PROF"},   {SIGIO, "IO"},        {SIGSYS, "SYS"},
#ifdef SIGSTKFLT
        {SIGSTKFLT, "STKFLT"},
#endif
#ifdef SIGPWR
        {SIGPWR, "PWR"},
#endif
    };
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
        cases.push_back({number, "RTMIN_plus_" + std::to_string(number - SIGRTMIN)});
    return cases;
}

void PrintTo(const SignalCase& c, std::ostream* os) { *os << "SIG" << c.name; }

class EndingSignal : public testing::TestWithParam<SignalCase> {};

// At a prompt with an entry begun: the terminal is put back, the last screen
// stays, and the program dies by that very signal (its parent sees the
// signal, not an exit status).
TEST_P(EndingSignal, PutsTheTerminalBackAndEndsByThatSignal) {
    if (e2e::RunsUnderWine()) GTEST_SKIP() << e2e::kSignalsArePosix;
    const int signal = GetParam().number;
    Session s;
    ASSERT_TRUE(s.Start()) << s.Error();
    ASSERT_TRUE(AtPrompt(s, kF1Prompt)) << s.Dump();
    s.Type("12");
    ASSERT_TRUE(s.WaitForCursorAfter(std::string(kF1Prompt) + "12", kWaitMs)) << s.Dump();
    ASSERT_TRUE(s.WaitForQuiet());

    s.SendSignal(signal);
    auto status = s.WaitForExit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << "still running\n" << EndDump(s);
    EXPECT_FALSE(status->exited) << status->Describe() << "\n" << EndDump(s);
    EXPECT_EQ(status->signal, signal) << status->Describe() << "\n" << EndDump(s);
    EXPECT_EQ(LeftBehindProblems(s), "") << EndDump(s);
    EXPECT_TRUE(s.RowText(kFirstPromptRow).starts_with(std::string(kF1Prompt) + "12")) << s.Dump();
    EXPECT_TRUE(s.RowText(1).starts_with(kTitle)) << s.Dump();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, testing::ValuesIn(EndingSignals()),
                         [](const auto& info) { return info.param.name; });

class SignalDuringOutput : public testing::TestWithParam<SignalCase> {};

// Passes typed ahead keep the program drawing while nobody reads the
// terminal, until it waits with its cursor hidden and output backed up. A
// signal then still leaves the terminal put back, once the terminal reads
// again: no sequence that puts it back is lost.
TEST_P(SignalDuringOutput, StillPutsTheTerminalBack) {
    if (e2e::RunsUnderWine()) GTEST_SKIP() << e2e::kSignalsArePosix;
    const int signal = GetParam().number;
    Session s;
    ASSERT_TRUE(s.Start()) << s.Error();
    ASSERT_TRUE(AtPrompt(s, kF1Prompt)) << s.Dump();
    std::string passes;
    for (int i = 0; i < 300; ++i) passes += "\r\r\r ";
    s.Type(passes);
    ASSERT_TRUE(s.WaitForBackedUpOutput(kWaitMs)) << "the program never waited for the terminal";
    EXPECT_TRUE(s.Running());

    s.SendSignal(signal);
    auto status = s.WaitForExit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << "still running\n" << EndDump(s);
    EXPECT_FALSE(status->exited) << status->Describe() << "\n" << EndDump(s);
    EXPECT_EQ(status->signal, signal) << status->Describe() << "\n" << EndDump(s);
    EXPECT_EQ(LeftBehindProblems(s), "") << EndDump(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringOutput,
                         testing::Values(SignalCase{SIGTERM, "TERM"}, SignalCase{SIGINT, "INT"},
                                         SignalCase{SIGHUP, "HUP"}, SignalCase{SIGUSR1, "USR1"}),
                         [](const auto& info) { return info.param.name; });

struct HangUpCase {
    const char* name;
    bool hangUpSignalIgnored;  // as under nohup
};

void PrintTo(const HangUpCase& c, std::ostream* os) { *os << c.name; }

class HangUp : public testing::TestWithParam<HangUpCase> {};

// The terminal window closes: the program ends by the hang-up signal, or,
// when that signal is ignored, with status 1 once it finds its terminal
// gone.
TEST_P(HangUp, EndsTheProgramAsDocumented) {
    if (e2e::RunsUnderWine()) GTEST_SKIP() << e2e::kSignalsArePosix;
    e2e::LaunchOptions options;
    if (GetParam().hangUpSignalIgnored) options.command = {"/bin/sh", "-c", "trap '' HUP; exec \"$0\"", e2e::ProgramPath()};
    Session s;
    ASSERT_TRUE(s.Start(options)) << s.Error();
    ASSERT_TRUE(AtPrompt(s, kF1Prompt)) << s.Dump();
    s.HangUp();
    auto status = s.WaitForExit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << "still running after the hang-up";
    if (GetParam().hangUpSignalIgnored) {
        EXPECT_TRUE(status->exited && status->code == 1) << status->Describe() << "\n" << EndDump(s);
    } else {
        EXPECT_TRUE(!status->exited && status->signal == SIGHUP) << status->Describe() << "\n" << EndDump(s);
    }
}

INSTANTIATE_TEST_SUITE_P(Terminal, HangUp,
                         testing::Values(HangUpCase{"hang_up_signal", false}, HangUpCase{"hang_up_signal_ignored", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- stop and continue ----

struct StopCase {
    const char* name;
    int signal;
    bool handled;  // SIGSTOP cannot be caught: nothing is put back before it
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << "SIG" << c.name; }

class StopAndContinue : public testing::TestWithParam<StopCase> {};

// Under a job-control shell: stopped in the middle of an entry, the shell
// writes on the terminal and sets its own modes, then the job goes on. The
// terminal is raw again, pastes marked again, the screen exactly as it was,
// and the entry goes on: keys arrive one at a time and Ctrl+C is a key.
TEST_P(StopAndContinue, TakesTheTerminalAgainAndDrawsTheScreen) {
    if (e2e::RunsUnderWine()) GTEST_SKIP() << e2e::kJobControlIsPosix;
    const StopCase& c = GetParam();
    e2e::LaunchOptions options;
    options.jobControl = true;
    Session s;
    ASSERT_TRUE(s.Start(options)) << s.Error();
    ASSERT_TRUE(AtPrompt(s, kF1Prompt)) << s.Dump();
    s.Type("12");
    ASSERT_TRUE(s.WaitForCursorAfter(std::string(kF1Prompt) + "12", kWaitMs)) << s.Dump();
    ASSERT_TRUE(s.WaitForQuiet());
    Picture before = PictureOf(s);

    s.SendSignal(c.signal);
    ASSERT_TRUE(s.WaitUntil([&] { return s.Stopped(); }, kWaitMs)) << "not stopped\n" << s.Dump();
    ASSERT_TRUE(s.WaitForQuiet());
    if (c.handled) {
        EXPECT_EQ(LeftBehindProblems(s), "") << "while stopped";
    }

    s.SetTermios(s.TermiosBefore());
    s.WriteAsAnotherProgram("\r\n[1]+  Stopped                 gpsdo-dividers\r\n$ fg\r\ngpsdo-dividers\r\n");
    ASSERT_NE(Differences(s, before), "") << "the shell's lines did not show";
    s.SendSignal(SIGCONT);
    ASSERT_TRUE(s.WaitUntil([&] { return !s.Stopped() && Differences(s, before).empty(); }, kWaitMs))
        << "the screen was not drawn again:" << Differences(s, before) << "\n" << s.Dump();
    ASSERT_TRUE(s.WaitForQuiet());
    EXPECT_EQ(Differences(s, before), "");
    EXPECT_EQ(RawModeProblems(s.TermiosNow()), "");
    EXPECT_EQ(LastPasteMode(s), 'h');
    EXPECT_TRUE(s.CursorVisible());

    s.Type("3\x03");
    ASSERT_TRUE(s.WaitForCursorAfter(std::string(kF1Prompt) + "123", kWaitMs)) << s.Dump();
    s.Type("\r");
    ASSERT_TRUE(AtPrompt(s, kF2Prompt)) << s.Dump();
    EXPECT_TRUE(s.RowText(kFirstPromptRow).starts_with(std::string(kF1Prompt) + "123 ")) << s.Dump();
    EXPECT_TRUE(s.Running());
}

INSTANTIATE_TEST_SUITE_P(Signals, StopAndContinue,
                         testing::Values(StopCase{"TSTP", SIGTSTP, true}, StopCase{"STOP", SIGSTOP, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- how the program ends ----

// Q ends it with the last screen showing, in its colours, and the shell's
// next words in the terminal's own colours.
TEST(Quit, LeavesTheLastScreenAndTheShellItsOwnColours) {
    Session s;
    ASSERT_TRUE(s.Start()) << s.Error();
    ASSERT_NO_FATAL_FAILURE(CompleteFirstPass(s));
    ASSERT_TRUE(s.WaitForQuiet());
    Picture last = PictureOf(s);
    s.Type("q");
    auto status = s.WaitForExit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << s.Dump();
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe();
    EXPECT_EQ(LeftBehindProblems(s), "") << EndDump(s);
    EXPECT_EQ(Differences(s, last), "") << s.Dump();

    e2e::CursorPos at = s.Cursor();
    s.WriteAsAnotherProgram("$");
    e2e::ScreenCell prompt = s.CellAt(at.column, at.row);
    EXPECT_EQ(prompt.text, "$") << s.Dump();
    // Under Wine the terminal's own colours read back as the console's, 7 on 0.
    EXPECT_EQ(prompt.foreground, e2e::RunsUnderWine() ? 7 : e2e::kDefaultColor);
    EXPECT_EQ(prompt.background, e2e::RunsUnderWine() ? 0 : e2e::kDefaultColor);
}

// The Windows console's own state: its input and output modes, its cursor
// and its text colour, given a state of their own before the program starts
// in the same console, are all as they were after Q.
TEST(Quit, PutsTheConsolesModesCursorAndColourBack) {
    if (!e2e::RunsUnderWine()) GTEST_SKIP() << "the Windows console's state; the terminal's modes are checked above";
    e2e::TempFile before, after;
    ASSERT_FALSE(before.path.empty());
    ASSERT_FALSE(after.path.empty());
    std::string state = e2e::WindowsPath(e2e::WindowsBuildFile("console_state.exe"));
    std::string program = e2e::WindowsPath(e2e::WindowsBuildFile("gpsdo-dividers.exe"));
    e2e::LaunchOptions options;
    options.command = {e2e::WineCommand(), "cmd", "/c",
                       state + " set " + e2e::WindowsPath(before.path) + " & " + program + " & " + state + " " +
                           e2e::WindowsPath(after.path)};
    Session s;
    ASSERT_TRUE(s.Start(options)) << s.Error();
    ASSERT_NO_FATAL_FAILURE(CompleteFirstPass(s));
    s.Type("q");
    auto status = s.WaitForExit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << s.Dump();
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe();
    EXPECT_TRUE(before.Content().starts_with("input mode ")) << before.Content();
    EXPECT_EQ(after.Content(), before.Content());
}

struct PasteCase {
    const char* name;
    bool marked;  // the terminal marks pastes (bracketed paste)
};

void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }

class PasteThatQuits : public testing::TestWithParam<PasteCase> {};

// A paste whose q answers the key prompt ends the program; the rest of it,
// a command among it, is thrown away and never reaches the shell. Unmarked,
// it is the same as typing fast.
TEST_P(PasteThatQuits, LeavesNothingForTheShell) {
    if (GetParam().marked && e2e::RunsUnderWine()) GTEST_SKIP() << e2e::kPasteMarksArePosix;
    std::string paste = "\r\r\rq" + std::string(3000, ' ') + "\recho PWNED > file\r";
    if (GetParam().marked) paste = "\x1b[200~" + paste + "\x1b[201~";
    Session s;
    ASSERT_TRUE(s.Start()) << s.Error();
    ASSERT_TRUE(AtPrompt(s, kF1Prompt)) << s.Dump();
    s.Type(paste);
    auto status = s.WaitForExit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << "still running\n" << EndDump(s);
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe();
    EXPECT_EQ(LeftBehindProblems(s), "") << EndDump(s);
    EXPECT_EQ(s.UnreadInput(), "");
    EXPECT_NE(s.FindRow(kKeyPrompt), 0) << s.Dump();
}

INSTANTIATE_TEST_SUITE_P(Paste, PasteThatQuits,
                         testing::Values(PasteCase{"marked", true}, PasteCase{"unmarked", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- both outputs redirected ----

using e2e::TempFile;

struct RedirectCase {
    const char* name;
    const char* script;  // $0 the program, $1 a file
    bool programStatus;  // the shell's status is the program's
};

void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.script; }

class BothOutputsRedirected : public testing::TestWithParam<RedirectCase> {};

// Standard output and standard error both lead elsewhere: the screen is
// drawn on the terminal the keys come from, and nothing goes to them.
TEST_P(BothOutputsRedirected, DrawsOnTheTerminal) {
    // Wine's console draws into the terminal through its standard output or
    // error only; with both elsewhere it has no terminal to draw on.
    if (e2e::RunsUnderWine()) GTEST_SKIP() << "Wine's console needs a standard output or error on the terminal";
    TempFile file;
    ASSERT_FALSE(file.path.empty());
    e2e::LaunchOptions options;
    options.command = {"/bin/sh", "-c", GetParam().script, e2e::ProgramPath(), file.path};
    Session s;
    ASSERT_TRUE(s.Start(options)) << s.Error();
    ASSERT_TRUE(AtPrompt(s, kF1Prompt)) << s.Dump();
    EXPECT_TRUE(s.RowText(1).starts_with(kTitle)) << s.Dump();
    EXPECT_EQ(s.Cursor().row, kFirstPromptRow) << s.Dump();
    ASSERT_NO_FATAL_FAILURE(CompleteFirstPass(s));
    s.Type("q");
    auto status = s.WaitForExit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << s.Dump();
    if (GetParam().programStatus) {
        EXPECT_TRUE(status->exited && status->code == 0) << status->Describe();
    }
    EXPECT_EQ(LeftBehindProblems(s), "") << EndDump(s);
    EXPECT_EQ(file.Content(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, BothOutputsRedirected,
    testing::Values(RedirectCase{"to_one_file", "exec \"$0\" > \"$1\" 2>&1", true},
                    RedirectCase{"to_dev_null", "exec \"$0\" > /dev/null 2>/dev/null", true},
                    RedirectCase{"into_a_pipe", "\"$0\" 2>&1 | head -c 1000 > \"$1\"", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- standard input redirected ----

class StandardInputRedirected : public testing::TestWithParam<RedirectCase> {};

// Standard input is empty, closed or a file: the keys come from the terminal
// itself (/dev/tty) as ever, and none are read from the file. Under Wine
// the console takes its keys from the standard input, so it has none: the
// program says so in one line and ends with status 1, instead of waiting for
// keys that never come.
TEST_P(StandardInputRedirected, KeysComeFromTheTerminalOrTheProgramSaysThereAreNone) {
    TempFile file;
    ASSERT_FALSE(file.path.empty());
    {
        std::ofstream keys(file.path, std::ios::binary);
        keys << "1\r2\r3\rq";
    }
    e2e::LaunchOptions options;
    options.command = {"/bin/sh", "-c", GetParam().script, e2e::ProgramPath(), file.path};
    Session s;
    ASSERT_TRUE(s.Start(options)) << s.Error();
    if (e2e::RunsUnderWine()) {
        auto status = s.WaitForExit(kWaitMs);
        ASSERT_TRUE(status.has_value()) << "still running\n" << EndDump(s);
        EXPECT_TRUE(status->exited && status->code == 1) << status->Describe();
        const int row = s.FindRow("gpsdo-dividers: no console input to read the keys from");
        EXPECT_NE(row, 0) << s.Dump();
        EXPECT_EQ(s.FindRow("gpsdo-dividers", row + 1), 0) << s.Dump();
        EXPECT_EQ(s.FindRow(kTitle), 0) << s.Dump();
        return;
    }
    ASSERT_TRUE(AtPrompt(s, kF1Prompt)) << s.Dump();
    ASSERT_NO_FATAL_FAILURE(CompleteFirstPass(s));
    EXPECT_EQ(s.FindRow(std::string(kF1Prompt) + "1"), 0) << s.Dump();
    s.Type("q");
    auto status = s.WaitForExit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << s.Dump();
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe();
    EXPECT_EQ(LeftBehindProblems(s), "") << EndDump(s);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, StandardInputRedirected,
    testing::Values(RedirectCase{"from_dev_null", "exec \"$0\" < /dev/null", true},
                    RedirectCase{"closed", "exec \"$0\" 0<&-", true},
                    RedirectCase{"from_a_file", "exec \"$0\" < \"$1\"", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- register text typed at the terminal ----

// The known answers of the chip's reference manual (19.44 MHz in) as typed
// lines, each ended by Enter.
constexpr std::string_view kTypedRegisters =
    "25, C0h\r31, 00h\r32, 00h\r33, 05h\r34, 00h\r35, 00h\r36, 09h\r"
    "40, C0h\r41, 7Eh\r42, F3h\r43, 00h\r44, 05h\r45, 0Fh\r";

struct TypedEndCase {
    const char* name;
    std::string typed;    // after kTypedRegisters; the end of input follows it
    int status;
    const char* message;  // a row of the screen holds it
    bool consoleOnly;     // a Windows console's case (a POSIX terminal stops the job at Ctrl+Z)
};

void PrintTo(const TypedEndCase& c, std::ostream* os) { *os << c.name; }

class TypedRegisterText : public testing::TestWithParam<TypedEndCase> {};

// `check --registers -` reads what is typed at the terminal up to the
// terminal's end of input: Ctrl+D on a POSIX terminal; Ctrl+Z at the start
// of a line, then Enter, at a Windows console. A Ctrl+Z inside a line is no
// end there, only a character the line cannot hold.
TEST_P(TypedRegisterText, EndsAtTheTerminalsEndOfInput) {
    const TypedEndCase& c = GetParam();
    if (c.consoleOnly && !e2e::RunsUnderWine()) GTEST_SKIP() << "Ctrl+Z is a Windows console's end of input";
    if (!e2e::kProgramHasCommandLine) GTEST_SKIP() << "built without the command line";
    std::string typed = std::string(kTypedRegisters) + c.typed;
    e2e::TempFile keys;
    ASSERT_FALSE(keys.path.empty());
    e2e::LaunchOptions options;
    if (e2e::RunsUnderWine()) {
        // Typed into the console as key records: Wine's console in a
        // terminal drops a Ctrl+Z typed there.
        {
            std::ofstream file(keys.path, std::ios::binary);
            file << typed << "\x1a\r";
        }
        options.command = {e2e::WineCommand(), "cmd", "/c",
                           e2e::WindowsPath(e2e::WindowsBuildFile("console_keys.exe")) + " " +
                               e2e::WindowsPath(keys.path) + " & " +
                               e2e::WindowsPath(e2e::WindowsBuildFile("gpsdo-dividers.exe")) +
                               " check --fin 19.44 --registers -"};
    } else {
        options.command = {e2e::ProgramPath(), "check", "--fin", "19.44", "--registers", "-"};
    }
    Session s;
    ASSERT_TRUE(s.Start(options)) << s.Error();
    if (!e2e::RunsUnderWine()) {
        s.Type(typed);
        s.Type("\x04");
    }
    auto status = s.WaitForExit(kWaitMs);
    ASSERT_TRUE(status.has_value()) << "still running\n" << EndDump(s);
    EXPECT_TRUE(status->exited && status->code == c.status) << status->Describe() << "\n" << s.Dump();
    EXPECT_NE(s.FindRow(c.message), 0) << s.Dump();
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, TypedRegisterText,
    testing::Values(TypedEndCase{"all_lines", "", 0, "Every rule holds.", false},
                    TypedEndCase{"ctrl_z_inside_a_line", "ab\x1a\r", 2,
                                 "\"ab\\x1A\": not \"address, value\"", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- no terminal at all ----

// Started without a controlling terminal (a new session), standard input
// empty and both outputs in files: one line on standard error, status 1, and
// nothing on standard output.
TEST(Terminal, WithoutOneSaysSoInOneLineAndEndsWithStatusOne) {
    TempFile out, err;
    ASSERT_FALSE(out.path.empty());
    ASSERT_FALSE(err.path.empty());
    std::string command = "setsid --wait '" + e2e::ProgramPath() + "' </dev/null >'" + out.path + "' 2>'" +
                          err.path + "'";
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << raw;
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_EQ(out.Content(), "");
    std::string message = err.Content();
    EXPECT_TRUE(message.starts_with("gpsdo-dividers: ")) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_TRUE(message.ends_with("\n")) << message;
}

}  // namespace
