// Text that came from outside (arguments, a file, a field of the page) made
// safe to show on a terminal or a page, for every message that quotes it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace search {

// Printable ASCII is kept, every other byte (control characters, escape
// sequences, bytes of UTF-8 sequences, DEL) becomes \xNN and a backslash
// becomes \\, so nothing in it can act on a terminal. Longer texts are cut
// after `limit` bytes of the original and end in "...".
std::string Printable(std::string_view text, std::size_t limit = 80);

// A message that may already hold escaped text from the user (the plan
// search's own messages escape what they quote): every byte outside
// printable ASCII still becomes \xNN, but a backslash stays as it is; cut
// after `limit` bytes.
std::string SafeMessage(std::string_view text, std::size_t limit = 200);

}  // namespace search
