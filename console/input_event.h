// One event of the keyboard: decoded from a terminal's bytes, or taken as it
// is from a console's own input queue.
#pragma once

#include <cstdint>

namespace console {

struct InputEvent {
    enum class Kind { Key, Mouse, Focus, Menu, WindowSize };
    Kind kind = Kind::Key;
    bool pressed = true;
    char16_t character = 0;
    uint8_t scanCode = 0;
    bool leftAlt = false;
    bool rightAlt = false;
};

}  // namespace console
