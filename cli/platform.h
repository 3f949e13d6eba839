// The little the command line does differently on each system, behind one
// interface: platform_posix.cpp and platform_windows.cpp implement it, and
// the build picks one. Everything above sees UTF-8 arguments, byte-exact
// standard streams (LF line ends on every system) and one way of hearing
// that the reader of standard output went away.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace cli::platform {

// Sets up the standard streams before anything is read or written.
// POSIX: SIGPIPE is ignored, so that a closed pipe shows as a failed write
// the command can stop at. Windows: standard input, output and error are
// put in binary mode, so that output has LF line ends as on Linux and input
// is read byte for byte.
void PrepareStreams();

// The program's arguments (argv[0] first) as UTF-8. POSIX: argv as it is.
// Windows: taken from the wide command line, so that no character is lost
// to the code page; main's argc and argv are not used.
std::vector<std::string> Arguments(int argc, char** argv);

// How a write ended.
struct WriteResult {
    bool ok = true;
    bool readerGone = false;  // a pipe whose reader closed it
    std::string error;        // what went wrong, when !ok and !readerGone
};

// Writes all `size` bytes at `data` to the file descriptor `fd`, retrying
// short and interrupted writes.
WriteResult WriteAll(int fd, const char* data, std::size_t size);

// The end of a command whose reader went away, without a message. POSIX:
// the process ends by SIGPIPE as a filter does (`yes | head -1`) where
// SIGPIPE was in force before PrepareStreams; otherwise the status a shell
// shows for that, 128 + SIGPIPE. Windows: that same status, 141.
int EndForGoneReader();

// Where the whole manual is, for the end of --help. POSIX: the manual page
// (man gpsdo-dividers). Windows, which has no man: the README of the release
// archive.
const char* FurtherReading();

// Opens the file named `name` (UTF-8) to read bytes; nullptr with errno
// set when it cannot, to the code a POSIX system gives for the same cause:
// ENOENT for a name that names nothing (also one that cannot be a file
// name, such as *.txt on Windows), ENOTDIR when a part of the path is a
// file, EISDIR for a folder, EACCES when reading is not allowed. Windows:
// ENODEV for a device name (CON, NUL, COM1, ...), which is no file to read,
// and for the console by any other name.
std::FILE* OpenForReading(const std::string& name);

// Standard input as typed text, where the system ends typed text with a
// mark of its own rather than at the end of a stream.
struct TypedInput {
    std::string text;   // UTF-8, each line ended by LF
    std::string error;  // when it could not be read: "cannot read: <reason>"
};
// POSIX: always nullopt, standard input is read as the stream of bytes it
// is (a terminal ends it with Ctrl+D itself). Windows: when standard input
// is a console, the lines typed up to a Ctrl+Z at the start of a line (how
// a Windows console ends typed input); when there is no standard input at
// all, the error of a closed descriptor (EBADF); otherwise (a pipe or a
// file) nullopt, and the bytes are read as they are.
std::optional<TypedInput> ReadTypedStandardInput();

}  // namespace cli::platform
