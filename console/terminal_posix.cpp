// The POSIX back end: raw keyboard mode on the controlling terminal, the
// choice of the terminal that shows the screen, its size, the ECMA-48
// renderer's bytes written to it, and putting it back however the program
// ends or stops.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "console/back_end.h"
#include "console/renderer.h"

namespace console {
namespace {

// Read by the signal handlers: set before they are installed.
int keyFd = -1;          // the controlling terminal, for keys (non-blocking)
int screenFd = -1;       // the terminal that shows the screen, or -1
int screenAsideFd = -1;  // the screen's terminal again, non-blocking, for the sequences that put it back
int wakeRead = -1;       // a byte arrives here when the terminal changed size or the program continued
int wakeWrite = -1;
termios savedModes;
termios rawModes;
volatile sig_atomic_t rawModesTaken = 0;  // raw mode was taken at start, and is again after a stop
volatile sig_atomic_t modesChanged = 0;
volatile sig_atomic_t pasteMarked = 0;  // the terminal marks pastes (bracketed paste on)
volatile sig_atomic_t ended = 0;
volatile sig_atomic_t resizeSeen = 0;
volatile sig_atomic_t continueSeen = 0;
bool hangUpIgnored = false;  // SIGHUP ignored from the start (nohup)

// SGR 0 and the cursor shown: the shell goes on in its own colours.
constexpr char kResetScreen[] = "\x1b[0m\x1b[?25h";
// Bracketed paste: the terminal sends a paste between ESC [ 200 ~ and
// ESC [ 201 ~, so that pasted text is told apart from keys.
constexpr char kMarkPastes[] = "\x1b[?2004h";
constexpr char kStopMarkingPastes[] = "\x1b[?2004l";

// Every signal whose default action ends the process (SIGKILL aside, which
// cannot be caught), besides the real-time signals.
constexpr int kEndingSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,
    SIGALRM, SIGTERM,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
    SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
    SIGSYS,
};
// Faults of the program itself: handled even when ignored at start.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// How long one write that puts the terminal back waits for a backed-up
// terminal to take its bytes before it gives up.
constexpr int kStallMs = 5000;

// Writes all of text to fd, waiting while the terminal takes nothing.
// Only async-signal-safe calls.
void SendAll(int fd, const char* text, size_t length) {
    if (fd < 0) return;
    while (length > 0) {
        ssize_t n = ::write(fd, text, length);
        if (n > 0) {
            text += n;
            length -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            int ready = ::poll(&p, 1, kStallMs);
            if (ready == 0 || (ready < 0 && errno != EINTR)) return;
        } else {
            return;
        }
    }
}

template <size_t n>
void Send(int fd, const char (&text)[n]) {
    SendAll(fd, text, n - 1);
}

bool InForeground() { return keyFd >= 0 && ::tcgetpgrp(keyFd) == ::getpgrp(); }

// Colours reset, cursor shown, pastes no longer marked, the modes back and
// whatever was typed for the program and not read thrown away, so that none
// of it reaches the shell. drainOutput: the modes change once the output
// has gone out (not in a signal handler, where that could wait long). A
// program in the background leaves the shell's terminal modes alone. Only
// async-signal-safe calls.
void PutTerminalBack(bool drainOutput) {
    if (screenFd >= 0) Send(screenAsideFd >= 0 ? screenAsideFd : screenFd, kResetScreen);
    if (!InForeground()) return;
    if (pasteMarked) {
        Send(keyFd, kStopMarkingPastes);
        pasteMarked = 0;
    }
    if (modesChanged) {
        ::tcsetattr(keyFd, drainOutput ? TCSAFLUSH : TCSANOW, &savedModes);
        modesChanged = 0;
    }
    ::tcflush(keyFd, TCIFLUSH);
}

void Wake() {
    if (wakeWrite >= 0) {
        ssize_t ignored = ::write(wakeWrite, "w", 1);
        (void)ignored;
    }
}

// Raw mode and marked pastes again after a stop; the screen is drawn again
// by the main flow (TakeTerminalChanges). In the background the terminal
// belongs to the shell and is left alone. Only async-signal-safe calls.
void TakeTerminalAgain() {
    if (ended || !rawModesTaken) return;
    if (InForeground()) {
        if (::tcsetattr(keyFd, TCSANOW, &rawModes) == 0) {
            modesChanged = 1;
            pasteMarked = 1;
            Send(keyFd, kMarkPastes);
        }
    }
    continueSeen = 1;
    Wake();
}

// Raises signalNumber with its default action and unblocked; returns the
// set that holds only that signal, for a caller that goes on afterwards.
sigset_t RaiseByDefault(int signalNumber) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signalNumber, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
    return only;
}

// Ends the process by signalNumber itself, with its default action.
[[noreturn]] void DieBy(int signalNumber) {
    RaiseByDefault(signalNumber);
    ::_exit(128 + signalNumber);  // only if the default action did not end it
}

extern "C" void OnEndingSignal(int signalNumber) {
    if (!ended) {
        ended = 1;
        PutTerminalBack(false);
    }
    DieBy(signalNumber);
}

void InstallStopHandler();

// SIGTSTP: the terminal put back, stopped with the default action; when the
// program goes on, the terminal is taken again.
extern "C" void OnStopSignal(int signalNumber) {
    int savedErrno = errno;
    if (!ended) PutTerminalBack(false);
    sigset_t only = RaiseByDefault(signalNumber);
    // Continued, or never stopped (the kernel does not stop an orphaned
    // process group): either way the program runs on in its terminal.
    ::sigprocmask(SIG_BLOCK, &only, nullptr);
    InstallStopHandler();
    TakeTerminalAgain();
    errno = savedErrno;
}

// SIGCONT, also after a SIGSTOP, which cannot be caught: whatever the
// terminal went through meanwhile, raw mode and the screen come back.
extern "C" void OnContinue(int) {
    int savedErrno = errno;
    TakeTerminalAgain();
    errno = savedErrno;
}

extern "C" void OnResize(int) {
    int savedErrno = errno;
    resizeSeen = 1;
    Wake();
    errno = savedErrno;
}

// No signal handler runs from here on: the end is under way.
void BlockSignals() {
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, nullptr);
}

// The terminal has gone for good: put back what can be, then end as a
// hang-up ends a program, by SIGHUP, or with status 1 when SIGHUP is ignored.
// The kernel sends SIGHUP too, but a moment after the terminal reads as
// gone: the program does not wait for it, so the end is the same either way.
[[noreturn]] void EndOnHangUp() {
    BlockSignals();
    if (!ended) {
        ended = 1;
        PutTerminalBack(false);
    }
    if (!hangUpIgnored) DieBy(SIGHUP);
    std::exit(1);
}

bool TakesUtf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        std::string lower;
        for (const char* p = value; *p != '\0'; ++p)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
    }
    return false;
}

// The size of the terminal that shows the screen; (0, 0) when unknown.
std::pair<int, int> TerminalSize(int fd) {
    winsize size{};
    if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {0, 0};
    return {size.ws_col, size.ws_row};
}

void DrainWake() {
    if (wakeRead < 0) return;
    char bytes[64];
    while (::read(wakeRead, bytes, sizeof bytes) > 0) {
    }
}

void SetNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

bool IgnoredAtStart(int signalNumber) {
    struct sigaction before {};
    return ::sigaction(signalNumber, nullptr, &before) == 0 && !(before.sa_flags & SA_SIGINFO) &&
           before.sa_handler == SIG_IGN;
}

void InstallStopHandler() {
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigfillset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    ::sigaction(SIGTSTP, &stop, nullptr);
}

void InstallHandlers() {
    struct sigaction ending {};
    ending.sa_handler = OnEndingSignal;
    sigfillset(&ending.sa_mask);
    ending.sa_flags = SA_RESETHAND;
    hangUpIgnored = IgnoredAtStart(SIGHUP);
    auto install = [&](int signalNumber) {
        // A signal ignored from the start (nohup) stays ignored.
        if (!IgnoredAtStart(signalNumber)) ::sigaction(signalNumber, &ending, nullptr);
    };
    for (int signalNumber : kEndingSignals) install(signalNumber);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) install(signalNumber);
    for (int signalNumber : kFaultSignals) ::sigaction(signalNumber, &ending, nullptr);

    if (!IgnoredAtStart(SIGTSTP)) InstallStopHandler();
    struct sigaction resume {};
    resume.sa_handler = OnContinue;
    sigfillset(&resume.sa_mask);
    resume.sa_flags = SA_RESTART;
    ::sigaction(SIGCONT, &resume, nullptr);

    struct sigaction resize {};
    resize.sa_handler = OnResize;
    sigemptyset(&resize.sa_mask);
    resize.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &resize, nullptr);
}

bool SameTerminal(int a, int b) {
    struct stat x {}, y {};
    return ::fstat(a, &x) == 0 && ::fstat(b, &y) == 0 && S_ISCHR(x.st_mode) && x.st_rdev == y.st_rdev;
}

// The terminal that shows the screen: standard output when it is a
// terminal, else standard error, else the controlling terminal itself (never
// a redirected standard output). Also sets screenAsideFd.
void ChooseScreen() {
    if (::isatty(STDOUT_FILENO)) {
        screenFd = STDOUT_FILENO;
    } else if (::isatty(STDERR_FILENO)) {
        screenFd = STDERR_FILENO;
    } else {
        screenFd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (screenFd < 0) return;
    }
    // The sequences that put the terminal back go through a non-blocking
    // description of their own, so that a backed-up terminal is waited for
    // only as long as it makes progress.
    if (SameTerminal(screenFd, keyFd)) {
        screenAsideFd = keyFd;
    } else if (const char* name = ::ttyname(screenFd)) {
        screenAsideFd = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    }
}

// Writes all of text to fd; false when not all of it could be written.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0) return false;
        } else {
            return false;
        }
    }
    return true;
}

class PosixTerminal final : public BackEnd {
public:
    // False when no terminal can be opened.
    bool Open();

    void DrawCells(const ConsoleState& grid, int column, int row, int count) override {
        if (renderer_) renderer_->DrawCells(grid, column, row, count);
    }
    void DrawScroll(const ConsoleState& grid) override {
        if (renderer_) renderer_->DrawScroll(grid);
    }
    void DrawClear(const ConsoleState& grid) override {
        if (renderer_) renderer_->DrawClear(grid);
    }
    void DrawWholeScreen(const ConsoleState& grid) override {
        if (renderer_) renderer_->DrawWholeScreen(grid);
    }
    void Flush(const ConsoleState& grid) override {
        if (renderer_) renderer_->Flush(grid);
    }
    std::pair<int, int> Size() override { return TerminalSize(screenFd >= 0 ? screenFd : keyFd); }
    std::pair<int, int> RequestSize(const ConsoleState& grid, int columns, int rows) override;
    TerminalChanges TakeChanges(const ConsoleState& grid) override;
    WaitResult WaitForInput(int timeoutMs) override;
    bool PullInput(KeyInput& input) override;
    void Finish(const ConsoleState& grid, bool atExit) override;

private:
    std::optional<Ecma48Renderer> renderer_;
    bool wakeBroken_ = false;  // the wake pipe hung up: only the keys are waited on
};

bool PosixTerminal::Open() {
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    if (::tcgetattr(fd, &savedModes) != 0) {
        ::close(fd);
        return false;
    }
    keyFd = fd;
    ChooseScreen();

    int pipeEnds[2];
    if (::pipe(pipeEnds) == 0) {
        SetNonBlocking(pipeEnds[0]);
        SetNonBlocking(pipeEnds[1]);
        wakeRead = pipeEnds[0];
        wakeWrite = pipeEnds[1];
    }

    if (screenFd >= 0) {
        const int fdShown = screenFd;
        renderer_.emplace([fdShown](const std::string& text) { return WriteAll(fdShown, text); }, TakesUtf8());
    }

    // Every key arrives as typed: no echo, no line editing, no signals from
    // Ctrl+C, Ctrl+Z or Ctrl+\, no flow control, Enter as CR.
    rawModes = savedModes;
    rawModes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP);
    rawModes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    rawModes.c_cc[VMIN] = 1;
    rawModes.c_cc[VTIME] = 0;

    InstallHandlers();

    if (::tcsetattr(keyFd, TCSANOW, &rawModes) == 0) {
        modesChanged = 1;
        rawModesTaken = 1;
        // Sent to the terminal the keys come from: a paste arrives there. A
        // terminal that does not know the mode ignores it.
        pasteMarked = 1;
        Send(keyFd, kMarkPastes);
    }
    return true;
}

std::pair<int, int> PosixTerminal::RequestSize(const ConsoleState& grid, int columns, int rows) {
    if (screenFd < 0) return {0, 0};
    bool inRange = columns >= 1 && columns <= 65535 && rows >= 1 && rows <= 65535;
    if (inRange && TerminalSize(screenFd) != std::pair<int, int>{columns, rows}) {
        renderer_->DrawSizeRequest(columns, rows);
        renderer_->Flush(grid);
        // A terminal that takes the request says so with a resize signal; one
        // that ignores it is not waited for long.
        if (wakeRead >= 0) {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            for (;;) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) break;
                pollfd wake{wakeRead, POLLIN, 0};
                int n = ::poll(&wake, 1, static_cast<int>(left.count()));
                if (n > 0 || (n < 0 && errno != EINTR)) break;
            }
        }
    }
    // The size read now accounts for every resize so far.
    resizeSeen = 0;
    DrainWake();
    return TerminalSize(screenFd);
}

TerminalChanges PosixTerminal::TakeChanges(const ConsoleState&) {
    TerminalChanges changes;
    if (!resizeSeen && !continueSeen) return changes;
    if (continueSeen) {
        continueSeen = 0;
        changes.drawAgain = true;
    }
    if (resizeSeen) {
        resizeSeen = 0;
        auto [columns, rows] = TerminalSize(screenFd);
        if (columns > 0) {
            changes.resized = true;  // everything is drawn again at the new size
            changes.columns = columns;
            changes.rows = rows;
            changes.drawAgain = false;
        }
    }
    return changes;
}

void PosixTerminal::Finish(const ConsoleState& grid, bool atExit) {
    if (ended) return;
    if (!atExit) BlockSignals();
    ended = 1;
    if (renderer_) renderer_->DrawFinalCursor(grid);
    PutTerminalBack(true);
}

WaitResult PosixTerminal::WaitForInput(int timeoutMs) {
    if (keyFd < 0) return WaitResult::Timeout;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    pollfd fds[2] = {{keyFd, POLLIN, 0}, {wakeBroken_ ? -1 : wakeRead, POLLIN, 0}};
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        fds[0].revents = fds[1].revents = 0;
        int n = ::poll(fds, 2, wait);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            EndOnHangUp();
        }
        if (n == 0) return WaitResult::Timeout;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) EndOnHangUp();
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            wakeBroken_ = true;
            fds[1].fd = -1;
        }
        if (fds[1].revents & POLLIN) {
            DrainWake();
            return WaitResult::Changed;
        }
        if (fds[0].revents & POLLIN) return WaitResult::Input;
    }
}

bool PosixTerminal::PullInput(KeyInput& input) {
    if (keyFd < 0) return false;
    char buffer[1024];
    for (;;) {
        ssize_t n = ::read(keyFd, buffer, sizeof buffer);
        if (n > 0) {
            input.bytes.assign(buffer, static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        if (n == 0) {
            // End of input; only a terminal that hung up says so for good.
            pollfd p{keyFd, POLLIN, 0};
            if (::poll(&p, 1, 0) >= 0 && !(p.revents & (POLLHUP | POLLERR | POLLNVAL))) return false;
        }
        EndOnHangUp();
    }
}

}  // namespace

BackEnd* OpenPlatformTerminal() {
    static PosixTerminal terminal;
    return terminal.Open() ? &terminal : nullptr;
}

const char* PlatformNoTerminalMessage() { return "gpsdo-dividers: no terminal to run on (it needs /dev/tty)\n"; }

}  // namespace console
