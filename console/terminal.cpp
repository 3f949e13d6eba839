// The terminal: raw keyboard mode on the controlling terminal, the choice of
// the terminal that shows the screen, its size, and putting it back however
// the program ends.
#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "console/renderer.h"
#include "console/screen.h"

namespace console {
namespace {

// Read by the signal handlers: set before they are installed.
int keyFd = -1;     // the controlling terminal, for keys
int screenFd = -1;  // the terminal that shows the screen, or -1
int wakeRead = -1;  // a byte arrives here when the terminal changed size
int wakeWrite = -1;
termios savedModes;
volatile sig_atomic_t modesChanged = 0;
volatile sig_atomic_t pasteMarked = 0;  // the terminal marks pastes (bracketed paste on)
volatile sig_atomic_t ended = 0;

constexpr char kShowCursor[] = "\x1b[?25h";
// Bracketed paste: the terminal sends a paste between ESC [ 200 ~ and
// ESC [ 201 ~, so that pasted text is told apart from keys.
constexpr char kMarkPastes[] = "\x1b[?2004h";
constexpr char kStopMarkingPastes[] = "\x1b[?2004l";
constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Modes back and the cursor visible; only async-signal-safe calls.
void PutTerminalBack(int when) {
    if (pasteMarked) {
        ssize_t ignored = ::write(keyFd, kStopMarkingPastes, sizeof kStopMarkingPastes - 1);
        (void)ignored;
        pasteMarked = 0;
    }
    if (modesChanged) {
        ::tcsetattr(keyFd, when, &savedModes);
        modesChanged = 0;
    }
    if (screenFd >= 0) {
        ssize_t ignored = ::write(screenFd, kShowCursor, sizeof kShowCursor - 1);
        (void)ignored;
    }
}

extern "C" void OnEndingSignal(int signalNumber) {
    if (!ended) {
        ended = 1;
        PutTerminalBack(TCSANOW);
    }
    // The handler was reset to the default action on entry.
    ::raise(signalNumber);
    ::_exit(128 + signalNumber);
}

extern "C" void OnResize(int) {
    int savedErrno = errno;
    if (wakeWrite >= 0) {
        ssize_t ignored = ::write(wakeWrite, "w", 1);
        (void)ignored;
    }
    errno = savedErrno;
}

void OnExit() {
    if (ended) return;
    ended = 1;
    DrawFinalCursor();
    PutTerminalBack(TCSADRAIN);
}

// The terminal has gone for good: put back what can be, end with status 1.
[[noreturn]] void EndOnHangUp() {
    if (!ended) {
        ended = 1;
        PutTerminalBack(TCSANOW);
    }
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

// True when a resize was signalled since the last look.
bool DrainWake() {
    if (wakeRead < 0) return false;
    bool any = false;
    char bytes[64];
    while (::read(wakeRead, bytes, sizeof bytes) > 0) any = true;
    return any;
}

// Takes a resize of the terminal into the grid and shows it at once.
void TakeResize() {
    if (!DrainWake()) return;
    auto [columns, rows] = TerminalSize(screenFd);
    if (columns == 0) return;
    ResizeScreen(columns, rows);
    FlushScreen();
}

void SetNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

void InstallHandlers() {
    struct sigaction ending {};
    ending.sa_handler = OnEndingSignal;
    sigfillset(&ending.sa_mask);
    ending.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signalNumber : kTerminationSignals) {
        // A termination signal ignored from the start (nohup) stays ignored.
        struct sigaction before {};
        if (::sigaction(signalNumber, nullptr, &before) == 0 && !(before.sa_flags & SA_SIGINFO) &&
            before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signalNumber, &ending, nullptr);
    }
    for (int signalNumber : kFaultSignals) ::sigaction(signalNumber, &ending, nullptr);

    struct sigaction resize {};
    resize.sa_handler = OnResize;
    sigemptyset(&resize.sa_mask);
    resize.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &resize, nullptr);
}

}  // namespace

bool StartConsole() {
    if (keyFd >= 0) return true;
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    if (::tcgetattr(fd, &savedModes) != 0) {
        ::close(fd);
        return false;
    }
    keyFd = fd;
    screenFd = ::isatty(STDOUT_FILENO) ? STDOUT_FILENO : ::isatty(STDERR_FILENO) ? STDERR_FILENO : -1;

    int pipeEnds[2];
    if (::pipe(pipeEnds) == 0) {
        SetNonBlocking(pipeEnds[0]);
        SetNonBlocking(pipeEnds[1]);
        wakeRead = pipeEnds[0];
        wakeWrite = pipeEnds[1];
    }

    auto [columns, rows] = TerminalSize(screenFd >= 0 ? screenFd : keyFd);
    if (columns == 0) {
        columns = 80;
        rows = 25;
    }
    StartScreen(columns, rows);
    AttachRenderer(screenFd, TakesUtf8());

    InstallHandlers();
    std::atexit(OnExit);

    // Every key arrives as typed: no echo, no line editing, no signals from
    // Ctrl+C, Ctrl+Z or Ctrl+\, no flow control, Enter as CR.
    termios raw = savedModes;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(keyFd, TCSANOW, &raw) == 0) {
        modesChanged = 1;
        // Sent to the terminal the keys come from: a paste arrives there. A
        // terminal that does not know the mode ignores it.
        pasteMarked = 1;
        ssize_t ignored = ::write(keyFd, kMarkPastes, sizeof kMarkPastes - 1);
        (void)ignored;
    }
    return true;
}

std::pair<int, int> RequestTerminalSize(int columns, int rows) {
    if (screenFd < 0) return {0, 0};
    bool inRange = columns >= 1 && columns <= 65535 && rows >= 1 && rows <= 65535;
    if (inRange && TerminalSize(screenFd) != std::pair<int, int>{columns, rows}) {
        DrawSizeRequest(columns, rows);
        FlushScreen();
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
    DrainWake();  // the size read now accounts for every resize so far
    return TerminalSize(screenFd);
}

void EndProgram(int status) {
    if (!ended) {
        ended = 1;
        DrawFinalCursor();
        PutTerminalBack(TCSADRAIN);
    }
    std::exit(status);
}

bool WaitForTerminal(int timeoutMs) {
    FlushScreen();
    if (keyFd < 0) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    pollfd fds[2] = {{keyFd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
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
        if (n == 0) return false;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) EndOnHangUp();
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) fds[1].fd = -1;
        if (fds[1].revents & POLLIN) TakeResize();
        if (fds[0].revents & POLLIN) return true;
    }
}

size_t ReadTerminalBytes(char* buffer, size_t capacity) {
    if (keyFd < 0 || capacity == 0) return 0;
    TakeResize();
    for (;;) {
        ssize_t n = ::read(keyFd, buffer, capacity);
        if (n > 0) return static_cast<size_t>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        if (n == 0) {
            // End of input; only a terminal that hung up says so for good.
            pollfd p{keyFd, POLLIN, 0};
            if (::poll(&p, 1, 0) >= 0 && !(p.revents & (POLLHUP | POLLERR | POLLNVAL))) return 0;
        }
        EndOnHangUp();
    }
}

}  // namespace console
