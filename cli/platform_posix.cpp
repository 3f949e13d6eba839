// The command line on POSIX systems: see platform.h.
#include "cli/platform.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace cli::platform {

namespace {
struct sigaction g_previousPipeAction;
bool g_pipeCaught = false;
}  // namespace

void PrepareStreams() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (sigaction(SIGPIPE, &ignore, &g_previousPipeAction) == 0) g_pipeCaught = true;
}

std::vector<std::string> Arguments(int argc, char** argv) { return {argv, argv + argc}; }

WriteResult WriteAll(int fd, const char* data, std::size_t size) {
    WriteResult r;
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            const int error = n < 0 ? errno : EIO;
            r.ok = false;
            r.readerGone = error == EPIPE;
            if (!r.readerGone) r.error = std::strerror(error);
            break;
        }
    }
    return r;
}

int EndForGoneReader() {
    // Where the caller had SIGPIPE ignored, raising it does nothing and the
    // status says what the shell would have shown.
    if (g_pipeCaught) sigaction(SIGPIPE, &g_previousPipeAction, nullptr);
    std::raise(SIGPIPE);
    return 128 + SIGPIPE;
}

const char* FurtherReading() { return "man gpsdo-dividers"; }

std::FILE* OpenForReading(const std::string& name) { return std::fopen(name.c_str(), "rb"); }

std::optional<TypedInput> ReadTypedStandardInput() { return std::nullopt; }

}  // namespace cli::platform
