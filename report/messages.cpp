#include "report/messages.h"

#include <cstdio>

namespace report {

UsageError::UsageError(std::string subject, std::string what)
    : std::runtime_error(subject + ": " + what), subject_(std::move(subject)), what_(std::move(what)) {}

void ReportError(std::string_view line) {
    // The messages are built from Printable pieces; this second pass keeps
    // the terminal safe should one ever be built otherwise. It does not
    // touch printable text, so it never changes a correct message.
    std::string safe;
    for (unsigned char c : line) {
        if (c >= 0x20 && c < 0x7F) safe += static_cast<char>(c);
        else safe += '?';
    }
    std::fprintf(stderr, "gpsdo-dividers: %s\n", safe.c_str());
}

}  // namespace report
