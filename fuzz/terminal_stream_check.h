// For the fuzz targets: checks that the bytes the renderer sends to a terminal
// hold nothing but the sequences it is meant to send, so that no typed or
// written character can ever act on the terminal as a control.
//
// Allowed: CSI row;column H inside the grid, CSI fg;bg m with the sixteen
// foreground and background codes, CSI H, CSI 2 J, CSI 2 K, CSI ? 25 l and
// CSI ? 25 h, CSI 8;rows;columns t, CR, LF, printable ASCII, and (when the
// terminal takes UTF-8) two-byte UTF-8 of a character from U+00A0 on.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzzcheck {

[[noreturn]] inline void StreamFault(const char* what, std::string_view stream, size_t at) {
    std::fprintf(stderr, "terminal stream: %s at byte %zu of %zu\n", what, at, stream.size());
    size_t from = at > 24 ? at - 24 : 0;
    std::fprintf(stderr, "near:");
    for (size_t i = from; i < stream.size() && i < at + 24; ++i) {
        std::fprintf(stderr, i == at ? " [%02X]" : " %02X", static_cast<unsigned char>(stream[i]));
    }
    std::fprintf(stderr, "\n");
    std::abort();
}

// Reads a decimal number at i (at least one digit); -1 when there is none.
inline long ReadNumber(std::string_view s, size_t& i) {
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return -1;
    long v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (v < 1000000) v = v * 10 + (s[i] - '0');
        ++i;
    }
    return v;
}

inline bool IsForegroundCode(long c) { return (c >= 30 && c <= 37) || (c >= 90 && c <= 97); }
inline bool IsBackgroundCode(long c) { return (c >= 40 && c <= 47) || (c >= 100 && c <= 107); }

// Aborts with a dump when the stream holds anything else than the allowed
// bytes; columns and rows bound the cursor positions.
inline void CheckTerminalStream(std::string_view s, int columns, int rows, bool utf8) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        size_t start = i;
        if (b >= 0x20 && b <= 0x7E) {
            ++i;
        } else if (b == '\n' || b == '\r') {
            ++i;
        } else if (b == 0x1B) {
            if (i + 1 >= s.size() || s[i + 1] != '[') StreamFault("ESC without [", s, start);
            i += 2;
            if (s.substr(i).starts_with("?25l") || s.substr(i).starts_with("?25h")) {
                i += 4;
                continue;
            }
            // Parameters: numbers separated by ";", then the final byte.
            long p[4] = {};
            size_t count = 0;
            for (;;) {
                long v = ReadNumber(s, i);
                if (v < 0) break;
                if (count == 4) StreamFault("too many parameters", s, start);
                p[count++] = v;
                if (i < s.size() && s[i] == ';') {
                    ++i;
                    continue;
                }
                break;
            }
            if (i >= s.size()) StreamFault("control sequence cut short", s, start);
            char final = s[i++];
            if (final == 'H' && count == 0) {
                // cursor home
            } else if (final == 'H' && count == 2) {
                if (p[0] < 1 || p[0] > rows || p[1] < 1 || p[1] > columns) {
                    StreamFault("cursor placed outside the grid", s, start);
                }
            } else if ((final == 'J' || final == 'K') && count == 1 && p[0] == 2) {
                // erase the display, erase the row
            } else if (final == 'm' && count == 2) {
                if (!IsForegroundCode(p[0]) || !IsBackgroundCode(p[1])) StreamFault("bad colour codes", s, start);
            } else if (final == 't' && count == 3 && p[0] == 8) {
                // size request
            } else {
                StreamFault("unknown control sequence", s, start);
            }
        } else if (utf8 && b >= 0xC2 && b <= 0xDF) {
            if (i + 1 >= s.size()) StreamFault("UTF-8 cut short", s, start);
            unsigned char c = static_cast<unsigned char>(s[i + 1]);
            if ((c & 0xC0) != 0x80) StreamFault("bad UTF-8 continuation", s, start);
            unsigned code = (b & 0x1Fu) << 6 | (c & 0x3Fu);
            if (code < 0xA0) StreamFault("C1 control sent as UTF-8", s, start);
            i += 2;
        } else {
            StreamFault("byte that may act as a control", s, start);
        }
    }
}

}  // namespace fuzzcheck
