// The harness itself, against small commands whose output is known.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using e2e::LaunchOptions;
using e2e::Session;

// Runs the script through sh -c, so one string can chain several commands, redirect output and
// rely on the shell's printf to decode octal escapes.
LaunchOptions Shell(const std::string& script) {
    LaunchOptions options;
    options.command = {"/bin/sh", "-c", script};
    return options;
}

// Each colour code puts one 'X' into its own column of row 1.
struct ColourCase {
    int sgr;
    // Here and in background, -1 stands for a cell left at the terminal's default colour.
    int foreground;
    int background;
};
// Console numbering swaps the red and blue bits of the SGR order and adds 8 for the bright set:
// SGR 31 (red) becomes 4, 34 (blue) becomes 1, and 91 becomes 12. The last entry, a bare reset,
// must leave both colours at default.
constexpr ColourCase kColourCases[] = {
    {30, 0, -1}, {31, 4, -1}, {32, 2, -1}, {33, 6, -1}, {34, 1, -1}, {35, 5, -1},
    {36, 3, -1}, {37, 7, -1}, {90, 8, -1}, {91, 12, -1}, {92, 10, -1}, {93, 14, -1},
    {94, 9, -1}, {95, 13, -1}, {96, 11, -1}, {97, 15, -1}, {40, -1, 0}, {41, -1, 4},
    {42, -1, 2}, {43, -1, 6}, {44, -1, 1}, {45, -1, 5}, {46, -1, 3}, {47, -1, 7},
    {100, -1, 8}, {101, -1, 12}, {102, -1, 10}, {103, -1, 14}, {104, -1, 9}, {105, -1, 13},
    {106, -1, 11}, {107, -1, 15}, {0, -1, -1},
};

TEST(Harness, ReadsColoursInConsoleNumbering) {
    std::string script = "printf '";
    // The leading 0 resets the attributes first, so a colour from the previous case can't leak
    // into this cell. The doubled backslash leaves \033 for the shell's printf to decode.
    for (const auto& c : kColourCases) script += "\\033[0;" + std::to_string(c.sgr) + "mX";
    // The sleep keeps the command alive while the cells are read.
    script += "\\033[0m'; sleep 5";
    Session s;
    ASSERT_TRUE(s.Start(Shell(script))) << s.Error();
    int count = static_cast<int>(std::size(kColourCases));
    // One X per case moves the cursor from column 1 to count + 1, so reaching that column means
    // every cell has been drawn.
    ASSERT_TRUE(s.WaitUntil([&] { return s.Cursor().column == count + 1; })) << s.Dump();
    for (int i = 0; i < count; ++i) {
        const auto& c = kColourCases[i];
        e2e::ScreenCell cell = s.CellAt(i + 1, 1);
        EXPECT_EQ(cell.text, "X");
        EXPECT_EQ(cell.foreground, c.foreground) << "SGR " << c.sgr;
        EXPECT_EQ(cell.background, c.background) << "SGR " << c.sgr;
    }
}

TEST(Harness, ReportsCursorModesAndExit) {
    Session s;
    // The steps leave separate traces: the size on row 1, a hidden cursor, text at row 5 column
    // 10, changed terminal modes and exit code 3.
    ASSERT_TRUE(s.Start(Shell("stty size; printf '\\033[?25l\\033[5;10Hab'; stty raw -echo; exit 3")))
        << s.Error();
    auto status = s.WaitForExit();
    ASSERT_TRUE(status.has_value()) << s.Dump();
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 3);
    EXPECT_EQ(s.RowText(1).substr(0, 6), "60 80 ");  // the size was set before the start
    EXPECT_EQ(s.RowText(5).substr(9, 3), "ab ");
    // CursorPos is column first, then row: "ab" fills columns 10 and 11, so the cursor rests at
    // 12.
    EXPECT_EQ(s.Cursor(), (e2e::CursorPos{12, 5}));
    EXPECT_FALSE(s.CursorVisible());
    // stty raw -echo outlives the shell, so the modes must differ; comparing a snapshot with
    // itself must give an empty string.
    EXPECT_NE(e2e::CompareTermios(s.TermiosBefore(), s.TermiosNow()), "");
    EXPECT_EQ(e2e::CompareTermios(s.TermiosBefore(), s.TermiosBefore()), "");
}

TEST(Harness, TypesAndSeesTheEcho) {
    Session s;
    ASSERT_TRUE(s.Start(Shell("printf 'name? '; read a; printf '[%s]' \"$a\"; sleep 5"))) << s.Error();
    ASSERT_TRUE(s.WaitForCursorAfter("name? ")) << s.Dump();
    // Enter sends a carriage return, which the terminal's input modes turn into the newline that
    // ends the read.
    s.Type("abc\r");
    ASSERT_TRUE(s.WaitForText("[abc]")) << s.Dump();
    EXPECT_EQ(s.FindRow("name? abc"), 1);
    EXPECT_TRUE(s.Running());
}

TEST(Harness, StandardOutputCanGoToAFile) {
    char path[] = "/tmp/e2e-harness-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the unique name is needed; the command's output is sent to the file by path.
    close(fd);
    LaunchOptions options = Shell("echo to-file; echo to-screen >&2");
    options.stdoutFile = path;
    Session s;
    ASSERT_TRUE(s.Start(options)) << s.Error();
    ASSERT_TRUE(s.WaitForExit().has_value());
    EXPECT_EQ(s.FindRow("to-screen"), 1) << s.Dump();
    // FindRow counts rows from 1, so 0 means the text is on no row.
    EXPECT_EQ(s.FindRow("to-file"), 0) << s.Dump();
    std::stringstream content;
    content << std::ifstream(path).rdbuf();
    EXPECT_EQ(content.str(), "to-file\n");
    std::remove(path);
}

// Rows that scroll off the top go to the scrollback; a shorter terminal
// pushes rows above the cursor there too, and a taller one takes them back
// at the top, as xterm and tmux do.
TEST(Harness, KeepsTheScrollbackThroughResizes) {
    Session s;
    ASSERT_TRUE(s.Start(Shell("seq 1 70; sleep 30"))) << s.Error();
    ASSERT_TRUE(s.WaitForText("70")) << s.Dump();
    std::vector<std::string> scrolled = s.Scrollback();
    // seq ends with a newline, so 70 numbers take 71 rows with the cursor on the last; 71 - 60
    // leaves 11 in the scrollback.
    ASSERT_EQ(scrolled.size(), 11u) << s.Dump();
    EXPECT_EQ(scrolled.front().substr(0, 2), "1 ");
    EXPECT_EQ(scrolled.back().substr(0, 3), "11 ");
    EXPECT_EQ(s.RowText(1).substr(0, 3), "12 ");
    EXPECT_EQ(s.Cursor(), (e2e::CursorPos{1, 60}));

    // Ten rows fewer push ten more into the scrollback: 11 + 10 = 21, and the top row becomes 22.
    s.Resize(80, 50);
    EXPECT_EQ(s.Rows(), 50);
    EXPECT_EQ(s.Scrollback().size(), 21u);
    EXPECT_EQ(s.RowText(1).substr(0, 3), "22 ") << s.Dump();
    EXPECT_EQ(s.Cursor(), (e2e::CursorPos{1, 50}));

    // Twenty rows more take back twenty: 21 - 20 leaves only "1" in the scrollback, and the cursor
    // moves down to row 70.
    s.Resize(100, 70);
    EXPECT_EQ(s.Columns(), 100);
    EXPECT_EQ(s.Scrollback().size(), 1u);
    EXPECT_EQ(s.RowText(1).substr(0, 2), "2 ") << s.Dump();
    EXPECT_EQ(s.RowText(69).substr(0, 3), "70 ") << s.Dump();
    EXPECT_EQ(s.Cursor(), (e2e::CursorPos{1, 70}));
}

// What was typed and not read waits for the next reader, as a shell would
// find it; reading it with the modes left as they were.
TEST(Harness, TellsWhatInputIsLeftUnread) {
    Session s;
    ASSERT_TRUE(s.Start(Shell("printf ready; sleep 30"))) << s.Error();
    ASSERT_TRUE(s.WaitForText("ready")) << s.Dump();
    termios before = s.TermiosNow();
    s.Type("echo left\r");
    // Waiting for the echo makes sure the terminal has taken in the typed line before the unread
    // input is collected.
    s.WaitUntil([&] { return s.FindRow("echo left") != 0; });  // the terminal echoes it
    EXPECT_EQ(s.UnreadInput(), "echo left\n");
    // Reading consumes the input, so a second call finds nothing.
    EXPECT_EQ(s.UnreadInput(), "");
    EXPECT_EQ(e2e::CompareTermios(before, s.TermiosNow()), "");
}

TEST(Harness, GivesUpOnAProgramThatNeverAnswers) {
    Session s;
    ASSERT_TRUE(s.Start(Shell("sleep 30"))) << s.Error();
    // The short limit of 200 ms keeps this expected timeout from slowing the test.
    EXPECT_FALSE(s.WaitForText("anything", 200));
    EXPECT_TRUE(s.WaitForQuiet(50, 1000));
    s.SendSignal(SIGTERM);
    auto status = s.WaitForExit();
    ASSERT_TRUE(status.has_value());
    // Death by a signal is reported apart from a normal exit: exited is false and signal holds the
    // number.
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->signal, SIGTERM);
}

}  // namespace
