// The command line on Windows: see platform.h.
#include "cli/platform.h"

#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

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

const char* FurtherReading() {
    return "and README.md\n(in the release archive, beside gpsdo-dividers.exe)";
}

namespace {

std::wstring Wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), -1, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), -1, wide.data(), length);
    wide.pop_back();  // the terminating zero
    return wide;
}

bool IsFolder(const std::wstring& name) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether a leading part of the path names a file: then the path cannot
// go on below it.
bool PartOfPathIsAFile(const std::wstring& name) {
    for (std::size_t at = name.find_first_of(L"\\/"); at != std::wstring::npos;
         at = name.find_first_of(L"\\/", at + 1)) {
        if (at == 0 || name[at - 1] == L':' || name[at - 1] == L'\\' || name[at - 1] == L'/') continue;
        const DWORD attributes = GetFileAttributesW(name.substr(0, at).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return true;
        }
    }
    return false;
}

// CON, NUL, COM1 and the other names Windows keeps for its devices, in any
// folder and, before Windows 11, with any extension (con.txt is CON).
bool IsDeviceName(const std::wstring& name) {
    const std::size_t slash = name.find_last_of(L"\\/:");
    std::wstring base = name.substr(slash == std::wstring::npos ? 0 : slash + 1);
    base = base.substr(0, base.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    for (wchar_t& c : base)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL" || base == L"CONIN$" ||
        base == L"CONOUT$")
        return true;
    return base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) && base[3] >= L'1' &&
           base[3] <= L'9';
}

// The errno a POSIX system sets when it cannot open `name` for the same
// cause as the Windows error.
int OpenErrno(DWORD error, const std::wstring& name) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY:
        case ERROR_INVALID_NAME:  // a wildcard or other character no name holds
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return PartOfPathIsAFile(name) ? ENOTDIR : ENOENT;
        case ERROR_ACCESS_DENIED:
            return IsFolder(name) ? EISDIR : EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        default:
            return EIO;
    }
}

}  // namespace

std::FILE* OpenForReading(const std::string& name) {
    const std::wstring wide = Wide(name);
    if (wide.empty()) {
        errno = name.empty() ? ENOENT : EILSEQ;
        return nullptr;
    }
    // A folder opens only with backup semantics, so it is refused here.
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = IsDeviceName(wide) ? ENODEV : OpenErrno(GetLastError(), wide);
        return nullptr;
    }
    // A device by its reserved name (a file where the name is a file's, as
    // con.txt is on Windows 11), or the console by any name (\\.\CONIN$),
    // which would wait for typing. Other devices are read as bytes, as a
    // POSIX system reads /dev/zero.
    DWORD mode = 0;
    if ((GetFileType(handle) != FILE_TYPE_DISK && IsDeviceName(wide)) || GetConsoleMode(handle, &mode)) {
        CloseHandle(handle);
        errno = ENODEV;
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        errno = EMFILE;
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        _close(fd);
        errno = error;
    }
    return file;
}

std::optional<TypedInput> ReadTypedStandardInput() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const int error = EBADF;
    if (input == nullptr || input == INVALID_HANDLE_VALUE)
        return TypedInput{{}, std::string("cannot read: ") + std::strerror(error)};
    DWORD mode = 0;
    if (!GetConsoleMode(input, &mode)) {
        // Wine gives a closed Unix descriptor 0 as a handle that looks like
        // a file but that no read can use, not even one of no bytes (which
        // leaves a file where it is).
        char none[1];
        DWORD count = 0;
        if (GetFileType(input) == FILE_TYPE_DISK && !ReadFile(input, none, 0, &count, nullptr) &&
            GetLastError() == ERROR_INVALID_FUNCTION)
            return TypedInput{{}, std::string("cannot read: ") + std::strerror(error)};
        return std::nullopt;
    }
    // The console's lines as they were typed, until one starts with Ctrl+Z
    // or the console has nothing more to give.
    TypedInput typed;
    std::wstring line;
    wchar_t buffer[512];
    for (;;) {
        DWORD count = 0;
        if (!ReadConsoleW(input, buffer, static_cast<DWORD>(std::size(buffer)), &count, nullptr)) {
            typed.error = std::string("cannot read: ") + std::strerror(EIO);
            return typed;
        }
        if (count == 0) break;
        bool ended = false;
        for (DWORD i = 0; i < count && !ended; ++i) {
            if (line.empty() && buffer[i] == 0x1A) {
                ended = true;
                break;
            }
            line += buffer[i];
            if (buffer[i] == L'\n') {
                // The console ends a line with CR LF; the text, as a POSIX
                // terminal gives it, with LF.
                if (line.size() >= 2 && line[line.size() - 2] == L'\r') line.erase(line.size() - 2, 1);
                typed.text += Utf8(line.c_str());
                line.clear();
            }
        }
        if (ended) break;
    }
    typed.text += Utf8(line.c_str());
    return typed;
}

}  // namespace cli::platform
