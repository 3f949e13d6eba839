// What the fuzz targets of the command line's readers share: the check that
// a message is safe to show on a terminal, and a failure report that shows
// the input as bytes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzzing {

// Printable ASCII only: nothing in the message can act on a terminal.
inline bool ShowsSafely(const std::string& message) {
    for (unsigned char c : message)
        if (c < 0x20 || c >= 0x7f) return false;
    return true;
}

[[noreturn]] inline void Fail(const char* target, const char* what, std::string_view input,
                              const std::string& detail) {
    std::fprintf(stderr, "%s: %s\ninput (hex):", target, what);
    for (unsigned char c : input) std::fprintf(stderr, " %02X", c);
    std::fprintf(stderr, "\n%s\n", detail.c_str());
    std::abort();
}

}  // namespace fuzzing
