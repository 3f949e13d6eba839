#include "cli/output.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <unistd.h>

#include "cli/messages.h"

namespace cli {

namespace {
struct sigaction g_previousPipeAction;
bool g_pipeCaught = false;
}  // namespace

Output::Output(int fd) : fd_(fd), buffer_(new char[kSize]) {}

Output::~Output() { delete[] buffer_; }

void Output::Drain() {
    std::size_t done = 0;
    while (done < used_ && error_ == 0) {
        ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            error_ = n < 0 ? errno : EIO;
        }
    }
    used_ = 0;
}

void Output::WriteSlow(std::string_view text) {
    while (!text.empty()) {
        if (used_ == kSize) Drain();
        std::size_t n = std::min(text.size(), kSize - used_);
        text.copy(buffer_ + used_, n);
        used_ += n;
        text.remove_prefix(n);
    }
}

void Output::Flush() {
    if (used_ > 0) Drain();
}

bool Output::ReaderGone() const { return error_ == EPIPE; }

void CatchBrokenPipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGPIPE, &ignore, &g_previousPipeAction) == 0) g_pipeCaught = true;
}

int FinishOutput(Output& out, int status) {
    out.Flush();
    if (out.ReaderGone()) {
        // Nobody reads any more: no message. Where SIGPIPE was in force the
        // process ends by it, as `yes | head -1` does; where the caller had
        // it ignored, the status says what the shell would (128 + SIGPIPE).
        if (g_pipeCaught) sigaction(SIGPIPE, &g_previousPipeAction, nullptr);
        std::raise(SIGPIPE);
        return 128 + SIGPIPE;
    }
    if (out.Failed()) {
        ReportError(std::string("standard output: ") + std::strerror(out.Error()));
        return 2;
    }
    return status;
}

}  // namespace cli
