// The key classes: which events are key presses, and what each press is.
#pragma once

#include <optional>

#include "console/input_event.h"

namespace console {

struct KeyPress {
    bool extended = false;  // a key without a character, or Alt with a letter
    char16_t code = 0;      // the character code, or the scan code of an extended key
};

// The key press the event is; none for a release, a modifier alone, and
// whatever is no key (mouse, focus, menu, size events).
std::optional<KeyPress> KeyPressOf(const InputEvent& event);

}  // namespace console
