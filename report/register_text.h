// The divider registers as text, in the common register-map form that
// register-writing tools and scripts read: one "address, valueh" line per
// register, in address order, after comment lines starting with '#'.
//
//   # ...
//   25, E0h
//   31, 00h
//
// The reader takes what the writer writes and a little more:
// - blank lines, and comments: a line starting with '#', or '#' and anything
//   after a value;
// - ADDRESS, VALUE with the comma and optional blanks between; each number
//   decimal (25, 192), hexadecimal with an h suffix (19h, C0h) or with a 0x
//   prefix (0x19, 0xC0), in any case;
// - lines of other registers, which are skipped: a whole register map can be
//   checked as it is;
// - Windows line ends, and a UTF-8 byte-order mark at the start.
// It refuses an address above 255, a value above FFh, an address given
// twice, a line it cannot read and a line longer than 200 characters, and
// names every divider register that is missing. Text in UTF-16 (its mark
// at the start) is refused in one line that says how to write it instead.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "search/chip.h"
#include "search/registers.h"

namespace report {

// The comment lines that go above every register listing: which registers
// and bits these are, and that the user merges them with the chip's other
// settings.
std::vector<std::string> RegisterComments();

// The lines for the plan: `comments` (each written as "# " + comment), the
// standard comments, then one "address, valueh" line per register.
std::string RegisterText(const search::Plan& plan, const std::vector<std::string>& comments);

struct RegisterReading {
    bool ok = false;
    std::vector<search::RegisterValue> registers;  // the divider registers, in address order
    std::string error;  // when not ok: "<source>:<line>: ..." or "<source>: ...", safe to show
};

// Reads register text from `file`; `source` names it in messages (already
// safe to show).
RegisterReading ReadRegisterText(std::FILE* file, const std::string& source);
// The same from a string (for the tests and for text already in memory).
RegisterReading ReadRegisterText(const std::string& text, const std::string& source);

}  // namespace report
