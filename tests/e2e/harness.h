// End-to-end harness: runs a program in a pseudo-terminal and keeps a model
// of the terminal's screen (libvterm) that tests read back cell by cell.
//
// Typical use:
//   e2e::Session s;
//   ASSERT_TRUE(s.Start()) << s.Error();
//   ASSERT_TRUE(s.WaitForCursorAfter("Output Freq 1 , Hz (or MHz < 500) .. ")) << s.Dump();
//   s.Type("q");
//   auto status = s.WaitForExit();
//
// One thread, no background reading: the program's output is taken in only
// while the test waits (or types), by poll on the pty master.
#pragma once

#include <termios.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

inline constexpr int kDefaultTimeoutMs = 5000;

// A colour that the program never set (the terminal's default).
inline constexpr int kDefaultColor = -1;
// A colour outside the 16-colour palette (256-colour index or RGB).
inline constexpr int kOtherColor = -2;

struct LaunchOptions {
    // argv of the program to run; empty runs gpsdo-dividers (the build's,
    // or the one named by the environment variable GPSDO_E2E_PROGRAM).
    std::vector<std::string> command;
    // When not empty, the child's standard output goes to this file
    // (created or truncated); standard error stays on the terminal.
    std::string stdoutFile;
    std::string term = "xterm-256color";
    int columns = 80;
    int rows = 60;
    // Whether the terminal model's replies (cursor reports, device
    // attributes) are sent back to the program. Off: nothing is answered.
    bool answerQueries = false;
    // Runs the program as a job of a stand-in for an interactive shell: in a
    // process group of its own, which is the terminal's foreground group and
    // not orphaned, so that a stop signal stops it as it would under bash.
    // Pid() is the program's, and its exit status or signal is passed on.
    bool jobControl = false;
    // Under Wine, whose console does not pass the terminal's size changes
    // on: run the test build of the program that takes a size fed from
    // outside, and let Resize() feed it the new size as well (the console's
    // buffer and a buffer-size event, as a console window gives).
    bool feedResizes = false;
};

// The program the sessions run: gpsdo-dividers of this build, or the one
// named by GPSDO_E2E_PROGRAM.
std::string ProgramPath();

// The program is the Windows build under Wine (the build's choice, or
// GPSDO_E2E_UNDER_WINE=1); ProgramPath() is then a script that execs Wine
// with it. Wine's console, started in the pseudo-terminal, draws the
// console's cells into it, the console's default colours (7 on 0) as the
// terminal's default colours, which the harness reads back as 7 and 0.
// Everything the tests wait for may take kWineTimeScale times as long.
bool RunsUnderWine();
// The program under test has its command line (plan, check): a build of the
// interactive planner alone says in one line that it is missing.
#ifdef GPSDO_E2E_COMMAND_LINE
inline constexpr bool kProgramHasCommandLine = true;
#else
inline constexpr bool kProgramHasCommandLine = false;
#endif
inline constexpr int kWineTimeScale = 6;
// Under Wine: the wine command, a file of the Windows build's folder, and a
// path as the Windows programs see it (drive Z: is the root).
std::string WineCommand();
std::string WindowsBuildFile(std::string_view name);
std::string WindowsPath(std::string_view path);

struct ScreenCell {
    std::string text;  // UTF-8; " " for an empty cell, "" for the right half of a wide character
    std::u32string chars;
    int foreground = kDefaultColor;  // console colour number 0-15, or kDefaultColor / kOtherColor
    int background = kDefaultColor;
};

struct CursorPos {
    int column = 1;  // 1-based
    int row = 1;     // 1-based
    bool operator==(const CursorPos&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const CursorPos& pos) {
    return out << "column " << pos.column << ", row " << pos.row;
}

struct ExitStatus {
    bool exited = false;  // ended through exit(); else killed by a signal
    int code = 0;         // exit status when exited
    int signal = 0;       // the signal when killed
    std::string Describe() const;
};

// Console colour number of an ANSI colour index 0-15 (red is 1 in ANSI, 4 on
// the console: the console numbers have blue as bit 0 and red as bit 2).
int ConsoleColorOfAnsi(int ansiIndex);

// "" when both hold the same modes, flags and control characters; otherwise
// a description of what differs.
std::string CompareTermios(const termios& before, const termios& after);

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Opens the pty, forks and executes the program. False (see Error())
    // when any of it fails.
    bool Start(const LaunchOptions& options = {});
    const std::string& Error() const { return error_; }

    // Sends bytes to the program as if typed (a paste when several).
    void Type(std::string_view bytes);
    // The terminal changes size, as a terminal window does: the model takes
    // the new size (rows leave the top for the scrollback as far as the
    // cursor's row needs; rows added come back from the scrollback first),
    // then the pseudo-terminal, which signals the program. Under Wine with
    // feedResizes, the program's console then takes the size too.
    void Resize(int columns, int rows);
    // The terminal hangs up (its window is closed): the program can no
    // longer be read from or typed to; WaitForExit still reaps it.
    void HangUp();
    // Writes to the terminal from another program on it (a shell that says
    // a job has stopped, say); what it shows is taken in like the program's.
    void WriteAsAnotherProgram(std::string_view bytes);
    // Sets the terminal's modes, as a shell does when it takes the terminal.
    void SetTermios(const termios& modes);
    // What was typed and is still waiting to be read on the terminal: what
    // the shell would read next. Leaves the modes as they were.
    std::string UnreadInput();

    // Takes in output until predicate() holds (true) or timeoutMs pass, or
    // the program has ended and all its output is in (false).
    bool WaitUntil(const std::function<bool()>& predicate, int timeoutMs = kDefaultTimeoutMs);
    // Takes in output until none has come for quietMs (true), or timeoutMs
    // pass (false).
    bool WaitForQuiet(int quietMs = 200, int timeoutMs = kDefaultTimeoutMs);
    // Some row contains text.
    bool WaitForText(std::string_view text, int timeoutMs = kDefaultTimeoutMs);
    // Takes in nothing until the program waits to write because the
    // terminal holds output that nobody has read (true), or timeoutMs pass.
    bool WaitForBackedUpOutput(int timeoutMs = kDefaultTimeoutMs);
    // The cells just left of the cursor, on its row, hold text.
    bool WaitForCursorAfter(std::string_view text, int timeoutMs = kDefaultTimeoutMs);

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    ScreenCell CellAt(int column, int row) const;  // 1-based
    std::string RowText(int row) const;            // every cell of the row
    // First row (1-based) whose text contains text, searching from row
    // `from`; 0 when none.
    int FindRow(std::string_view text, int from = 1) const;
    bool CursorAfter(std::string_view text) const;
    // The terminal delivers keys as typed, without echo or line editing:
    // the program (under Wine, its console) has taken it. Keys typed before
    // that are edited and echoed by the terminal itself.
    bool TakesKeysRaw() const;
    CursorPos Cursor() const;
    bool CursorVisible() const { return cursorVisible_; }
    // The terminal's colours for what is written next are its defaults.
    bool DefaultColoursInEffect() const;
    // The rows that have scrolled off the top, oldest first, each as wide
    // as the terminal was when it left.
    std::vector<std::string> Scrollback() const;
    // Rows with text, each followed by its runs of colours; for failure
    // messages.
    std::string Dump() const;
    // Everything the program has written so far, as received.
    const std::string& Output() const { return output_; }

    bool Running();
    pid_t Pid() const { return programPid_; }
    void SendSignal(int signal);
    // The program is stopped (job control), as the kernel says.
    bool Stopped() const;
    // Waits for the program to end, taking in its output meanwhile.
    std::optional<ExitStatus> WaitForExit(int timeoutMs = kDefaultTimeoutMs);

    // The terminal's modes as the pty had them before the program started,
    // and as they are now.
    const termios& TermiosBefore() const { return termiosBefore_; }
    termios TermiosNow() const;

private:
    // Reads what the master has without blocking; true when anything came.
    bool Drain();
    // Polls the master for up to timeoutMs and takes in what arrives.
    bool PollOnce(int timeoutMs);
    void Reap(int options);
    // Some process still runs in the program's session: under Wine, its
    // console, which goes on writing to the terminal after the program.
    bool SessionHasProcesses() const;
    friend struct Callbacks;

    LaunchOptions options_;
    std::string error_;
    int master_ = -1;
    int slave_ = -1;  // kept open so the modes can be read after the program ends
    pid_t pid_ = -1;         // the child that is waited for
    pid_t programPid_ = -1;  // the program: the child itself, or the stand-in shell's job
    std::optional<ExitStatus> status_;
    termios termiosBefore_{};
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int columns_ = 80;
    int rows_ = 60;
    bool cursorVisible_ = true;
    std::string output_;
    // The scrollback: each row's cells as libvterm keeps them, byte for byte.
    std::vector<std::string> scrollback_;
    // The file through which Resize() feeds a size under Wine, or "".
    std::string resizeFeed_;
    std::string resizeFeedDirectory_;
};

}  // namespace e2e
