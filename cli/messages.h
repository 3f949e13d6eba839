// Messages to the user, and making any text that came from outside safe to
// show on a terminal.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cli {

// Text from the arguments or a file as it may be shown: printable ASCII is
// kept, every other byte (control characters, escape sequences, bytes of
// UTF-8 sequences, DEL) becomes \xNN and a backslash becomes \\, so nothing
// in it can act on a terminal. Longer texts are cut after `limit` bytes of
// the original and end in "...".
std::string Printable(std::string_view text, std::size_t limit = 80);

// A message that may already hold escaped text from the user (the plan
// search's own messages escape what they quote): every byte outside
// printable ASCII still becomes \xNN, but a backslash stays as it is; cut
// after `limit` bytes.
std::string SafeMessage(std::string_view text, std::size_t limit = 200);

// A usage error or unreadable input: exit status 2, one line on stderr,
// "gpsdo-dividers: <subject>: <what>". The subject names the argument, the
// file and line, or the option; `what` says what is wrong. Both are shown as
// given: whatever came from the user must already be passed through
// Printable.
class UsageError : public std::runtime_error {
public:
    UsageError(std::string subject, std::string what);
    const std::string& subject() const { return subject_; }
    const std::string& what_text() const { return what_; }

private:
    std::string subject_;
    std::string what_;
};

// Writes "gpsdo-dividers: <line>\n" to stderr (the line passed through
// Printable once more, so a stray control character can never get out).
void ReportError(std::string_view line);

}  // namespace cli
