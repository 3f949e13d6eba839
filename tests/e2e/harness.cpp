/*
 * Runs a program on a pseudo-terminal and keeps an emulated screen of what it writes, so that a
 * test can type keys, wait for text and look at cells, cursor, terminal modes and exit status.
 * Start opens the terminal pair, forks the child and sets up libvterm. From then on Drain carries
 * bytes from the master side into the raw log and the emulator, whose callbacks update the
 * session. No thread reads in the background: the screen moves on only while a call such as
 * WaitUntil, Type or Resize reads.
 */
#include "tests/e2e/harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds left, rounded down, so the last fraction of one counts as 0. Clamped because
// poll takes a negative timeout as "wait forever".
int MillisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Picks the length by range, then puts six bits in each trailing byte. U+00E9 takes the two-byte
// branch: 0xE9 >> 6 is 3, giving 0xC3, and 0xE9 & 0x3F is 0x29, giving 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += "\xEF\xBF\xBD";  // U+FFFD
    }
}

// A process's /proc/<pid>/stat line, or "" once the process is gone. Read
// with read(2): a process that ends between the open and the read fails the
// read with ESRCH, which a file stream would throw as an exception.
std::string ProcessStat(const std::string& pid) {
    int fd = open(("/proc/" + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text;
    char buffer[1024];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // A failed read also drops what was already read, so callers get a complete line or
        // nothing.
        if (got < 0) text.clear();
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return text;
}

// Translates a libvterm colour into the console numbering used by ScreenCell. The default flag is
// tested first because libvterm keeps it beside the colour's indexed or RGB type.
int ColorNumber(const VTermColor& color, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) {
        return kDefaultColor;
    }
    // Palette entries from 16 up and direct RGB colours have no console number and end as
    // kOtherColor.
    if (VTERM_COLOR_IS_INDEXED(&color) && color.indexed.idx < 16) {
        return ConsoleColorOfAnsi(color.indexed.idx);
    }
    return kOtherColor;
}

// An erased cell becomes a space so that later columns keep their place in the row, while the
// right half of a wide character adds nothing because the left half already holds the whole
// character.
std::string CellText(const VTermScreenCell& cell) {
    if (cell.chars[0] == static_cast<uint32_t>(-1)) return "";  // right half of a wide character
    if (cell.chars[0] == 0) return " ";
    std::string text;
    // Combining characters follow the base character. The list ends at a zero, or at the array's
    // end when it is full.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        AppendUtf8(text, static_cast<char32_t>(cell.chars[i]));
    }
    return text;
}

std::string ColorName(int color) {
    if (color == kDefaultColor) return "def";
    if (color == kOtherColor) return "other";
    return std::to_string(color);
}

}  // namespace

// Glue between libvterm's C callbacks and the session.
struct Callbacks {
    // Only cursor visibility is kept. The 1 tells libvterm that the property was handled.
    static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
        if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Session*>(user)->cursorVisible_ = value->boolean;
        return 1;
    }
    // Rows scrolled off the top are kept, and given back when the terminal
    // grows taller (as xterm and tmux do).
    static int PushLine(int cols, const VTermScreenCell* cells, void* user) {
        // The row is copied as raw bytes, since libvterm lends the cells for this call only. Each
        // row keeps the width it had when it left the screen; readers divide by the cell size to
        // get it back.
        auto* session = static_cast<Session*>(user);
        session->scrollback_.emplace_back(reinterpret_cast<const char*>(cells),
                                          sizeof(VTermScreenCell) * static_cast<size_t>(cols));
        return 1;
    }
    static int PopLine(int cols, VTermScreenCell* cells, void* user) {
        auto* session = static_cast<Session*>(user);
        // 0 tells libvterm that there is no row to give back.
        if (session->scrollback_.empty()) return 0;
        const std::string& line = session->scrollback_.back();
        size_t kept = line.size() / sizeof(VTermScreenCell);
        const auto* from = reinterpret_cast<const VTermScreenCell*>(line.data());
        for (size_t i = 0; i < static_cast<size_t>(cols); ++i) {
            // A row narrower than the terminal is filled up with copies of its last cell, which
            // keep the colours but lose the text. With 80 kept cells and 100 columns, cells 80 to
            // 99 copy cell 79 and become blank.
            cells[i] = from[i < kept ? i : kept - 1];
            if (i >= kept) {
                cells[i].chars[0] = 0;
                cells[i].width = 1;
            }
        }
        // Removed only after the copy, because line and from point into this element.
        session->scrollback_.pop_back();
        return 1;
    }
    // Passes the emulator's replies, such as a cursor position report, to the program as if they
    // had been typed. They are dropped when the options turn answers off or after HangUp.
    static void Output(const char* bytes, size_t length, void* user) {
        auto* session = static_cast<Session*>(user);
        if (!session->options_.answerQueries || session->master_ < 0) return;
        while (length > 0) {
            ssize_t n = write(session->master_, bytes, length);
            if (n < 0 && errno == EINTR) continue;
            // The master does not block, so a full input queue ends the reply here instead of
            // hanging the test.
            if (n <= 0) return;
            bytes += n;
            length -= static_cast<size_t>(n);
        }
    }
};

// The slots are positional, in libvterm's order. The empty ones are damage, moverect, movecursor,
// bell and resize: cells and cursor are queried when needed. libvterm keeps the pointer, so the
// table must outlive the sessions.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, &Callbacks::SetTermProp, nullptr, nullptr, &Callbacks::PushLine, &Callbacks::PopLine,
};

// ANSI has red in bit 0 and blue in bit 2, the console the other way round; the table swaps them
// and the bright bit 8 stays. ANSI 9, bright red, gives 8 + 4 = 12.
int ConsoleColorOfAnsi(int ansiIndex) {
    static constexpr int kConsoleOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (ansiIndex < 0 || ansiIndex > 15) return kOtherColor;
    return (ansiIndex & 8) + kConsoleOfAnsi[ansiIndex & 7];
}

// An empty result means that flags, control characters and speeds all match. Otherwise each
// difference adds a piece such as "c_cc[6] 1 -> 0; ".
std::string CompareTermios(const termios& before, const termios& after) {
    std::string differences;
    char line[128];
    auto flags = [&](const char* name, tcflag_t a, tcflag_t b) {
        if (a == b) return;
        std::snprintf(line, sizeof line, "%s 0x%x -> 0x%x; ", name, unsigned(a), unsigned(b));
        differences += line;
    };
    flags("c_iflag", before.c_iflag, after.c_iflag);
    flags("c_oflag", before.c_oflag, after.c_oflag);
    flags("c_cflag", before.c_cflag, after.c_cflag);
    flags("c_lflag", before.c_lflag, after.c_lflag);
    for (int i = 0; i < NCCS; ++i) {
        if (before.c_cc[i] == after.c_cc[i]) continue;
        std::snprintf(line, sizeof line, "c_cc[%d] %u -> %u; ", i, unsigned(before.c_cc[i]),
                      unsigned(after.c_cc[i]));
        differences += line;
    }
    if (cfgetispeed(&before) != cfgetispeed(&after) || cfgetospeed(&before) != cfgetospeed(&after)) {
        differences += "speed differs; ";
    }
    return differences;
}

// Only one of code and signal has a meaning, depending on exited; Reap sets the other to 0.
std::string ExitStatus::Describe() const {
    if (exited) return "exit status " + std::to_string(code);
    return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

Session::Session() = default;

std::string ProgramPath() {
    // GPSDO_E2E_PROGRAM runs the tests against another build of the program.
    const char* program = std::getenv("GPSDO_E2E_PROGRAM");
    // A variable that is set but empty counts as unset, and the path compiled in is used.
    return program != nullptr && *program != '\0' ? program : GPSDO_PROGRAM;
}

#ifndef GPSDO_UNDER_WINE
#define GPSDO_UNDER_WINE 0
#endif
#ifndef GPSDO_RESIZE_FEED_PROGRAM
#define GPSDO_RESIZE_FEED_PROGRAM GPSDO_PROGRAM
#endif

bool RunsUnderWine() {
    const char* wine = std::getenv("GPSDO_E2E_UNDER_WINE");
    // The environment wins over the build setting in both directions: "0" asks for a native run,
    // and any other non-empty value, even "no", means Wine.
    if (wine != nullptr && *wine != '\0') return std::string_view(wine) != "0";
    return GPSDO_UNDER_WINE != 0;
}

#ifndef GPSDO_WINE
#define GPSDO_WINE "wine"
#endif
#ifndef GPSDO_WINDOWS_BUILD_DIR
#define GPSDO_WINDOWS_BUILD_DIR ""
#endif

std::string WineCommand() { return GPSDO_WINE; }

std::string WindowsBuildFile(std::string_view name) {
    return std::string(GPSDO_WINDOWS_BUILD_DIR) + "/" + std::string(name);
}

// Meant for absolute paths: "/tmp/a/size" becomes "Z:\tmp\a\size". A relative path would get the
// drive letter but no leading backslash.
std::string WindowsPath(std::string_view path) {
    std::string windows = "Z:";
    for (char c : path) windows += c == '/' ? '\\' : c;
    return windows;
}

// Apply this once per timeout. WaitUntil scales by itself, so its callers hand over the plain
// value.
int Scaled(int timeoutMs) { return RunsUnderWine() ? timeoutMs * kWineTimeScale : timeoutMs; }

Session::~Session() {
    // Once status_ is set the pid has been reaped and may belong to another process, so it must
    // not be signalled.
    if (pid_ > 0 && !status_) {
        if (programPid_ > 0 && programPid_ != pid_) kill(programPid_, SIGKILL);
        kill(pid_, SIGKILL);
        int raw = 0;
        // Waits for the killed child so that no zombie stays behind in the test process.
        while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
        }
    }
    if (vterm_ != nullptr) vterm_free(vterm_);
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    // The files go first because rmdir removes only an empty directory. The ".part" file exists if
    // a resize was cut short before its rename.
    if (!resizeFeedDirectory_.empty()) {
        std::remove(resizeFeed_.c_str());
        std::remove((resizeFeed_ + ".part").c_str());
        rmdir(resizeFeedDirectory_.c_str());
    }
}

// On false, error_ tells the reason. Terminal descriptors opened by then stay in the members and
// are closed by the destructor.
bool Session::Start(const LaunchOptions& options) {
    if (pid_ > 0) {
        error_ = "already started";
        return false;
    }
    options_ = options;
    columns_ = options.columns;
    rows_ = options.rows;

    std::vector<std::string> command = options.command;
    if (command.empty()) command.push_back(ProgramPath());
    // The feed replaces only the default program; a command given by the caller runs as it is.
    if (options.feedResizes && RunsUnderWine() && options.command.empty()) {
        // A writable array, because mkdtemp puts the chosen name over the X characters.
        char directory[] = "/tmp/gpsdo-e2e-resize-XXXXXX";
        if (mkdtemp(directory) == nullptr) {
            error_ = std::string("mkdtemp: ") + std::strerror(errno);
            return false;
        }
        resizeFeedDirectory_ = directory;
        resizeFeed_ = resizeFeedDirectory_ + "/size";
        command = {GPSDO_RESIZE_FEED_PROGRAM};
    }

    // The size is set as the terminal is opened, so the program's first query already sees it.
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns_);
    size.ws_row = static_cast<unsigned short>(rows_);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        error_ = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    // The started program must not inherit the master: with another copy open, HangUp would not
    // hang up the terminal.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Drain reads until nothing is left, which on a blocking descriptor would hang at the end of
    // the output.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Taken before the child exists, so these are the modes that no program has changed yet.
    if (tcgetattr(slave_, &termiosBefore_) != 0) {
        error_ = std::string("tcgetattr: ") + std::strerror(errno);
        return false;
    }

    int stdoutFd = -1;
    if (!options.stdoutFile.empty()) {
        stdoutFd = open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (stdoutFd < 0) {
            error_ = "open " + options.stdoutFile + ": " + std::strerror(errno);
            return false;
        }
    }

    // Everything the child needs is built before the fork.
    std::vector<char*> argv;
    // The pointers refer into command, which must stay unchanged until the exec. The same holds
    // for envp and environment.
    for (auto& arg : command) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view e(*entry);
        // COLUMNS and LINES may describe the terminal the tests were started from, and programs
        // such as those using curses prefer them to the real size. TERM is replaced below.
        if (e.starts_with("TERM=") || e.starts_with("COLUMNS=") || e.starts_with("LINES=")) continue;
        environment.emplace_back(e);
    }
    environment.push_back("TERM=" + options.term);
    // Wine's drive Z: is the root of the file system.
    if (!resizeFeed_.empty()) environment.push_back("GPSDO_RESIZE_FEED=" + WindowsPath(resizeFeed_));
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The stand-in shell tells the program's pid here.
    int pidPipe[2] = {-1, -1};
    // Close-on-exec keeps the pipe out of the program. Its end of file is also how the parent
    // learns that the shell failed before reporting a pid.
    if (options.jobControl && pipe2(pidPipe, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return false;
    }

    pid_ = fork();
    if (pid_ < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        if (stdoutFd >= 0) close(stdoutFd);
        return false;
    }
    if (pid_ == 0) {
        close(master_);
        int slave = dup(slave_);  // login_tty closes it; the original keeps FD_CLOEXEC
        // login_tty starts a new session with the slave as controlling terminal and as descriptors
        // 0 to 2. The child's pid therefore becomes the session id that SessionHasProcesses looks
        // for.
        if (slave < 0 || login_tty(slave) != 0) _exit(126);
        // Has to follow login_tty, which would otherwise put the terminal back on standard output.
        if (stdoutFd >= 0) dup2(stdoutFd, STDOUT_FILENO);
        // Blocked and ignored signals survive an exec, so both are reset; otherwise the program
        // would inherit whatever the test runner had set.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig = 1; sig < NSIG; ++sig) {
            if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
        }
        // A signal that dumps core leaves no file behind.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        if (options.jobControl) {
            // The stand-in shell: the program in a group of its own, made the
            // terminal's foreground group before it starts.
            int go[2];
            // This pipe holds the job back until the shell has made it the foreground group.
            if (pipe(go) != 0) _exit(126);
            pid_t job = fork();
            if (job < 0) _exit(126);
            if (job == 0) {
                // With its own copy of the write end open, the job would wait forever if the shell
                // ended before sending the byte.
                close(go[1]);
                // The shell makes the same call for the job below, so the group exists whichever
                // of the two runs first.
                setpgid(0, 0);
                char byte;
                if (read(go[0], &byte, 1) != 1) _exit(126);
                close(go[0]);
                execve(argv[0], argv.data(), envp.data());
                _exit(127);
            }
            close(go[0]);
            setpgid(job, job);
            // Must come before the byte that releases the job: a background group that reads from
            // the terminal is stopped with SIGTTIN.
            if (tcsetpgrp(STDIN_FILENO, job) != 0) _exit(126);
            (void)!write(pidPipe[1], &job, sizeof job);
            (void)!write(go[1], "g", 1);
            close(go[1]);
            int raw = 0;
            // Without WUNTRACED only the job's end is reported, so the shell keeps waiting here
            // while the job is suspended.
            while (waitpid(job, &raw, 0) < 0 && errno == EINTR) {
            }
            if (WIFEXITED(raw)) _exit(WEXITSTATUS(raw));
            // The job's signal ends the shell too, so the harness sees it.
            int sig = WTERMSIG(raw);
            signal(sig, SIG_DFL);
            sigset_t only;
            sigemptyset(&only);
            sigaddset(&only, sig);
            sigprocmask(SIG_UNBLOCK, &only, nullptr);
            kill(getpid(), sig);
            // Reached only if the signal did not end the shell. The status follows shell custom,
            // for example 143 for signal 15.
            _exit(128 + sig);
        }
        // execve does not search PATH, so the first word of the command has to be a path.
        execve(argv[0], argv.data(), envp.data());
        // Standard error is the terminal here, so the message turns up on the emulated screen and
        // in Dump.
        const char message[] = "e2e harness: exec failed\r\n";
        (void)!write(STDERR_FILENO, message, sizeof message - 1);
        _exit(127);
    }
    if (stdoutFd >= 0) close(stdoutFd);
    // Signals and state checks go to programPid_, waiting goes to pid_. The two differ only under
    // job control.
    programPid_ = pid_;
    if (options.jobControl) {
        // While the parent holds a write end, the read below cannot see the end of file left by a
        // shell that died early.
        close(pidPipe[1]);
        pid_t job = -1;
        ssize_t got;
        do {
            got = read(pidPipe[0], &job, sizeof job);
        } while (got < 0 && errno == EINTR);
        close(pidPipe[0]);
        if (got != sizeof job) {
            error_ = "the stand-in shell did not start the program";
            return false;
        }
        programPid_ = job;
    }

    // The child may already be writing. Its output waits in the terminal until the first Drain, so
    // creating the emulator after the fork loses nothing.
    vterm_ = vterm_new(rows_, columns_);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, &Callbacks::Output, this);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
    // Gives the emulator a second buffer, so a program that leaves the alternate screen gets the
    // earlier contents back.
    vterm_screen_enable_altscreen(screen_, 1);
    // libvterm wants a reset before first use. It comes after the callbacks are set because it
    // reports initial properties, cursor visibility among them.
    vterm_screen_reset(screen_, 1);
    return true;
}

// Takes in everything that can be read now without waiting and tells whether there was anything.
// Feeding the emulator can run the callbacks, so scrollback_ may change and replies may be sent
// during this call.
bool Session::Drain() {
    bool any = false;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
            output_.append(buffer, static_cast<size_t>(n));
            vterm_input_write(vterm_, buffer, static_cast<size_t>(n));
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return any;  // EAGAIN: nothing more for now; EIO / 0: no writer
    }
}

// False means that no output came: the time ran out, a signal interrupted the poll, or nothing was
// readable. As the session keeps slave_ open, the program's end looks like mere silence here; Reap
// is what notices it.
bool Session::PollOnce(int timeoutMs) {
    pollfd fd{master_, POLLIN, 0};
    int ready = poll(&fd, 1, timeoutMs);
    if (ready <= 0) return false;
    return Drain();
}

// Records the end of the child once. With WNOHANG it returns at once, leaving status_ empty while
// the child still runs.
void Session::Reap(int options) {
    if (pid_ <= 0 || status_) return;
    int raw = 0;
    pid_t got;
    do {
        got = waitpid(pid_, &raw, options);
    } while (got < 0 && errno == EINTR);
    if (got != pid_) return;
    ExitStatus status;
    status.exited = WIFEXITED(raw);
    // The wait macros give a meaningful code or signal only for the matching kind of end.
    status.code = status.exited ? WEXITSTATUS(raw) : 0;
    status.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    status_ = status;
}

// Sends the bytes as keyboard input and returns silently if the default timeout passes or a write
// fails, so the effect has to be checked on the screen.
void Session::Type(std::string_view bytes) {
    if (master_ < 0) return;
    auto deadline = Clock::now() + std::chrono::milliseconds(kDefaultTimeoutMs);
    while (!bytes.empty()) {
        // Keep reading while writing so that neither side can block the other.
        pollfd fd{master_, POLLIN | POLLOUT, 0};
        if (poll(&fd, 1, MillisecondsUntil(deadline)) <= 0) return;
        if (fd.revents & POLLIN) Drain();
        if (fd.revents & POLLOUT) {
            ssize_t n = write(master_, bytes.data(), bytes.size());
            // A write may take only part of the bytes; the rest waits for the next round.
            if (n > 0) bytes.remove_prefix(static_cast<size_t>(n));
            else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        }
    }
}

// Alternates between testing the predicate and taking in output, so the predicate sees a screen
// that is up to date. The timeout is scaled here for Wine.
bool Session::WaitUntil(const std::function<bool()>& predicate, int timeoutMs) {
    timeoutMs = Scaled(timeoutMs);
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (master_ < 0) {
        // Hung up: nothing to take in, only the end of the program to see.
        for (;;) {
            if (predicate()) return true;
            Reap(WNOHANG);
            // Asked once more because the predicate may depend on status_ itself, as in
            // WaitForExit.
            if (status_) return predicate();
            if (MillisecondsUntil(deadline) == 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    Drain();
    for (;;) {
        // Tested before the deadline, so even a timeout of 0 gets one evaluation.
        if (predicate()) return true;
        Reap(WNOHANG);
        if (status_) {
            // The program has ended: take in what is still on its way. Under
            // Wine its console, a process of its own in the same session,
            // writes its last words (the colours put back) after the
            // program; a loaded machine may take a while to run it.
            while (SessionHasProcesses() && MillisecondsUntil(deadline) > 0) PollOnce(20);
            // Ends at the first silent interval. Nothing more is expected after that, so the
            // predicate's next answer is final.
            while (PollOnce(Scaled(50))) {
            }
            return predicate();
        }
        int left = MillisecondsUntil(deadline);
        if (left == 0) return false;
        // Short slices only so that the end of the program is noticed.
        PollOnce(left < 50 ? left : 50);
    }
}

// Each piece of output starts the quiet period again. Only a full silent period counts: with
// quietMs at 100 and 40 ms left, a silent slice of 40 returns false.
bool Session::WaitForQuiet(int quietMs, int timeoutMs) {
    if (master_ < 0) return false;
    // Wine's console passes the screen on to the terminal a little later.
    if (RunsUnderWine()) quietMs *= 2;
    timeoutMs = Scaled(timeoutMs);
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int left = MillisecondsUntil(deadline);
        int slice = quietMs < left ? quietMs : left;
        if (slice <= 0) return false;
        if (!PollOnce(slice)) return slice == quietMs;
    }
}

// Waits until the program is stuck writing to a full terminal. It must not call Drain, since
// reading would make room and let the program go on; FIONREAD only counts the bytes.
bool Session::WaitForBackedUpOutput(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int previous = -1;
    int steady = 0;
    while (MillisecondsUntil(deadline) > 0) {
        Reap(WNOHANG);
        if (status_) return false;
        int waiting = 0;
        if (ioctl(master_, FIONREAD, &waiting) != 0) return false;
        // Unread output that no longer grows, and a program that is not
        // running: it waits for the terminal to take more.
        steady = waiting > 0 && waiting == previous && !Stopped() ? steady + 1 : 0;
        // Five matching samples in a row, 20 ms apart, mean about 100 ms without growth.
        if (steady >= 5) {
            std::string text = ProcessStat(std::to_string(programPid_));
            // The command name stands in parentheses and may itself contain ')', so the last one
            // is searched for. After it come a space and the state letter, where S is a sleep that
            // signals can interrupt.
            size_t close = text.rfind(')');
            if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S') return true;
        }
        previous = waiting;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool Session::WaitForText(std::string_view text, int timeoutMs) {
    return WaitUntil([&] { return FindRow(text) != 0; }, timeoutMs);
}

bool Session::WaitForCursorAfter(std::string_view text, int timeoutMs) {
    return WaitUntil([&] { return CursorAfter(text); }, timeoutMs);
}

// Columns and rows count from 1, libvterm's from 0. A position outside the screen, or a session
// without one, gives a blank cell.
ScreenCell Session::CellAt(int column, int row) const {
    ScreenCell result;
    result.text = " ";
    if (screen_ == nullptr || column < 1 || column > columns_ || row < 1 || row > rows_) return result;
    VTermScreenCell cell{};
    if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell)) return result;
    result.text = CellText(cell);
    if (cell.chars[0] != static_cast<uint32_t>(-1)) {
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
            result.chars += static_cast<char32_t>(cell.chars[i]);
        }
    }
    result.foreground = ColorNumber(cell.fg, true);
    result.background = ColorNumber(cell.bg, false);
    // Swapped so that the result tells the colours as they are seen, not as they were set.
    if (cell.attrs.reverse) std::swap(result.foreground, result.background);
    // Under Wine a cell's default colours are reported as 7 on 0, so tests get console numbers
    // there.
    if (RunsUnderWine()) {
        if (result.foreground == kDefaultColor) result.foreground = 7;
        if (result.background == kDefaultColor) result.background = 0;
    }
    return result;
}

// A wide character fills two columns but appears once, and non-ASCII text takes several bytes, so
// an offset in this string is not a column.
std::string Session::RowText(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) text += CellAt(column, row).text;
    return text;
}

// Matches within a single row, so text that wraps to the next one is not found. Rows count from 1,
// which leaves 0 free for "not found".
int Session::FindRow(std::string_view text, int from) const {
    for (int row = from < 1 ? 1 : from; row <= rows_; ++row) {
        if (RowText(row).find(text) != std::string::npos) return row;
    }
    return 0;
}

// Counts one column per byte, so the text should be ASCII. For "C:>" with the cursor in column 4,
// first is 1 and columns 1 to 3 are compared.
bool Session::CursorAfter(std::string_view text) const {
    CursorPos cursor = Cursor();
    int first = cursor.column - static_cast<int>(text.size());
    if (first < 1) return false;
    std::string before;
    for (int column = first; column < cursor.column; ++column) before += CellAt(column, cursor.row).text;
    return before == text;
}

bool Session::TakesKeysRaw() const {
    termios now = TermiosNow();
    return (now.c_lflag & (ICANON | ECHO)) == 0;
}

// Looks through /proc for a live process whose session id is pid_, which also finds helpers that
// outlive the program. WaitUntil uses it to decide whether more output can come.
bool Session::SessionHasProcesses() const {
    if (pid_ <= 0) return false;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return false;
    bool found = false;
    while (dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        std::string text = ProcessStat(entry->d_name);
        // After the command's name: state, parent, group, session.
        size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 1));
        char state = 0;
        long parent = 0, group = 0, session = 0;
        // Skips entries whose fields cannot be read.
        if (!(fields >> state >> parent >> group >> session)) continue;
        // A zombie writes nothing (and nobody may reap it in a container).
        if (session == pid_ && state != 'Z' && state != 'X') {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

CursorPos Session::Cursor() const {
    if (vterm_ == nullptr) return {};
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return CursorPos{pos.col + 1, pos.row + 1};
}

// Describes the screen for a failure message. Rows holding only spaces are left out, whatever
// their colours.
std::string Session::Dump() const {
    std::string dump;
    CursorPos cursor = Cursor();
    dump += "cursor at column " + std::to_string(cursor.column) + ", row " + std::to_string(cursor.row) +
            (cursorVisible_ ? ", visible" : ", hidden");
    if (status_) dump += "; program ended: " + status_->Describe();
    dump += "\n";
    for (int row = 1; row <= rows_; ++row) {
        std::string text = RowText(row);
        size_t end = text.find_last_not_of(' ');
        if (end == std::string::npos) continue;
        char label[16];
        std::snprintf(label, sizeof label, "%2d|", row);
        dump += label + text.substr(0, end + 1) + "|\n   colours (fg/bg):";
        int runStart = 1;
        ScreenCell first = CellAt(1, row);
        // Runs one column past the edge so that the last run is written too. A plain row of 80
        // columns is closed at column 81 as "1-80:def/def".
        for (int column = 2; column <= columns_ + 1; ++column) {
            ScreenCell cell = column <= columns_ ? CellAt(column, row) : ScreenCell{};
            bool same = column <= columns_ && cell.foreground == first.foreground &&
                        cell.background == first.background;
            if (same) continue;
            dump += " " + std::to_string(runStart) + "-" + std::to_string(column - 1) + ":" +
                    ColorName(first.foreground) + "/" + ColorName(first.background);
            runStart = column;
            first = cell;
        }
        dump += "\n";
    }
    return dump;
}

// Reaps first, so the answer is current and not that of the last wait.
bool Session::Running() {
    Reap(WNOHANG);
    return pid_ > 0 && !status_;
}

// Running() comes first so that a child already reaped is not signalled by a pid that may have
// been reused.
void Session::SendSignal(int signal) {
    if (Running()) kill(programPid_, signal);
}

bool Session::Stopped() const {
    if (programPid_ <= 0 || status_) return false;
    std::string text = ProcessStat(std::to_string(programPid_));
    size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return false;
    char state = text[close + 2];
    return state == 'T' || state == 't';
}

// Changes the emulator first, then the kernel's size, which sends SIGWINCH to the foreground
// group. A change in height can run PushLine or PopLine, so scrollback_ may change as well.
void Session::Resize(int columns, int rows) {
    if (vterm_ == nullptr || master_ < 0) return;
    // Output still on its way is taken in at the new size, as by a terminal
    // window that changes size while the program writes.
    vterm_set_size(vterm_, rows, columns);
    columns_ = columns;
    rows_ = rows;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
    if (resizeFeed_.empty()) return;
    // Written whole under another name, then renamed: the program never
    // reads half of it. It deletes the file once the console has the size.
    std::string part = resizeFeed_ + ".part";
    {
        // The block ends the stream's life, which flushes and closes the file before the rename.
        std::ofstream file(part);
        file << columns << ' ' << rows << '\n';
    }
    std::rename(part.c_str(), resizeFeed_.c_str());
    // The file's disappearance is the program's acknowledgement. Output is still read meanwhile,
    // so the program cannot block on a full terminal; when the time is up the call returns without
    // an error.
    auto deadline = Clock::now() + std::chrono::milliseconds(Scaled(kDefaultTimeoutMs));
    while (access(resizeFeed_.c_str(), F_OK) == 0 && MillisecondsUntil(deadline) > 0) PollOnce(10);
}

// After this WaitUntil only watches for the program's end, and Type and Resize do nothing.
void Session::HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
}

// Writes on the slave side, so the bytes pass through the terminal's output processing and mix
// with the program's own. The final Drain puts them on the emulated screen.
void Session::WriteAsAnotherProgram(std::string_view bytes) {
    if (slave_ < 0) return;
    while (!bytes.empty()) {
        ssize_t n = write(slave_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    Drain();
}

void Session::SetTermios(const termios& modes) {
    if (slave_ >= 0) tcsetattr(slave_, TCSANOW, &modes);
}

// Takes the waiting input away from the program, so a second call returns only what has been typed
// since.
std::string Session::UnreadInput() {
    std::string unread;
    if (slave_ < 0) return unread;
    termios modes{};
    if (tcgetattr(slave_, &modes) != 0) return unread;
    // Without canonical mode every byte waiting is readable, a line
    // finished or not.
    termios everything = modes;
    everything.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With both at 0 a read returns at once, and an empty queue ends the loop instead of blocking
    // it.
    everything.c_cc[VMIN] = 0;
    everything.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &everything);
    char buffer[4096];
    for (;;) {
        ssize_t n = read(slave_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        unread.append(buffer, static_cast<size_t>(n));
    }
    // The modes are put back with TCSANOW, which discards no input that arrives meanwhile.
    tcsetattr(slave_, TCSANOW, &modes);
    return unread;
}

// Looks at the pen, the colours the next character would get, not at cells already drawn.
bool Session::DefaultColoursInEffect() const {
    if (vterm_ == nullptr) return false;
    VTermState* state = vterm_obtain_state(vterm_);
    VTermValue foreground{}, background{};
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &foreground);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &background);
    return VTERM_COLOR_IS_DEFAULT_FG(&foreground.color) && VTERM_COLOR_IS_DEFAULT_BG(&background.color);
}

// Oldest row first, since PushLine appends. Rows that PopLine gave back to the screen are no
// longer included.
std::vector<std::string> Session::Scrollback() const {
    std::vector<std::string> lines;
    for (const std::string& line : scrollback_) {
        const auto* cells = reinterpret_cast<const VTermScreenCell*>(line.data());
        size_t count = line.size() / sizeof(VTermScreenCell);
        std::string text;
        for (size_t i = 0; i < count; ++i) text += CellText(cells[i]);
        lines.push_back(text);
    }
    return lines;
}

// The predicate becomes true through the Reap inside WaitUntil, which also takes in the last
// output. The result is empty if the program is still running at the timeout.
std::optional<ExitStatus> Session::WaitForExit(int timeoutMs) {
    WaitUntil([this] { return status_.has_value(); }, timeoutMs);
    return status_;
}

// Reads through the session's own slave descriptor, so it still works after the program has ended.
// Without that descriptor the result is all zeros.
termios Session::TermiosNow() const {
    termios now{};
    if (slave_ >= 0) tcgetattr(slave_, &now);
    return now;
}

}  // namespace e2e
