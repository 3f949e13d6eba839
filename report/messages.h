// Messages to the user: usage errors and the one line on stderr.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "search/printable.h"

namespace report {

// Text from outside as it may be shown, and a message that may hold it
// (search/printable.h).
using search::Printable;
using search::SafeMessage;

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

}  // namespace report
