// The command line on Windows: see platform.h.
#include "cli/platform.h"

#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

namespace cli::platform {

namespace {

std::string Utf8(const wchar_t* text) {
    // Conversion never fails on a valid string; a lone surrogate becomes
    // U+FFFD, which the messages then show escaped like any other non-ASCII.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
    out.pop_back();  // the terminating zero
    return out;
}

// The text of a failed write, in the words the Linux build uses where the
// cause is the same.
std::string WriteErrorText(DWORD error) {
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return std::strerror(ENOSPC);
        case ERROR_ACCESS_DENIED:
            return std::strerror(EACCES);
        case ERROR_INVALID_HANDLE:
            return std::strerror(EBADF);
        default:
            return "Windows error " + std::to_string(error);
    }
}

}  // namespace

void PrepareStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::vector<std::string> Arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return {argv, argv + argc};
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

WriteResult WriteAll(int fd, const char* data, std::size_t size) {
    WriteResult r;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        r.ok = false;
        r.error = std::strerror(EBADF);
        return r;
    }
    // In pieces a console accepts in one call on every Windows version.
    constexpr std::size_t kPiece = 32 * 1024;
    std::size_t done = 0;
    while (done < size) {
        const DWORD piece = static_cast<DWORD>(size - done < kPiece ? size - done : kPiece);
        DWORD written = 0;
        if (!WriteFile(handle, data + done, piece, &written, nullptr)) {
            const DWORD error = GetLastError();
            r.ok = false;
            // The reader closed the pipe: ERROR_NO_DATA on Windows ("the pipe
            // is being closed"), ERROR_PIPE_NOT_CONNECTED under Wine on a
            // POSIX pipe, ERROR_BROKEN_PIPE on some others.
            r.readerGone = error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED ||
                           error == ERROR_BROKEN_PIPE;
            if (!r.readerGone) r.error = WriteErrorText(error);
            break;
        }
        if (written == 0) {
            r.ok = false;
            r.error = std::strerror(EIO);
            break;
        }
        done += written;
    }
    return r;
}

int EndForGoneReader() { return 141; }

std::FILE* OpenForReading(const std::string& name) {
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.c_str(), -1, nullptr, 0);
    if (length <= 0) {
        errno = EILSEQ;
        return nullptr;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.c_str(), -1, wide.data(), length);
    return _wfopen(wide.c_str(), L"rb");
}

}  // namespace cli::platform
