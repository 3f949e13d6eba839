#include "cli/messages.h"

#include <cstdio>

namespace cli {

namespace {

std::string Escape(std::string_view text, std::size_t limit, bool backslash) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    const bool cut = text.size() > limit;
    if (cut) text = text.substr(0, limit);
    for (unsigned char c : text) {
        if (c == '\\' && backslash) {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    if (cut) out += "...";
    return out;
}

}  // namespace

std::string Printable(std::string_view text, std::size_t limit) { return Escape(text, limit, true); }

std::string SafeMessage(std::string_view text, std::size_t limit) { return Escape(text, limit, false); }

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

}  // namespace cli
