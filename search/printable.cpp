/*
 * One escaping loop serves both public functions, which differ only in whether a backslash is
 * doubled.
 */
#include "search/printable.h"

namespace search {

namespace {

std::string Escape(std::string_view text, std::size_t limit, bool backslash) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The limit counts input bytes, so the result can reach four times that, plus the dots.
    const bool cut = text.size() > limit;
    if (cut) text = text.substr(0, limit);
    // Unsigned, so byte 0xC3 indexes kHex with 12 and 3, never with a negative number.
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

}  // namespace search
