#include "console/key_press.h"

#include <cstdint>

namespace console {
namespace {

bool IsLetterRowScanCode(uint8_t scan) {
    return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) || (scan >= 0x2C && scan <= 0x32);
}

// Shift, Ctrl, Alt and the lock keys: pressed alone they are no key press.
bool IsModifierScanCode(uint8_t scan) {
    switch (scan) {
        case 0x1D: case 0x2A: case 0x36: case 0x38: case 0x3A: case 0x45: case 0x46:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<KeyPress> KeyPressOf(const InputEvent& event) {
    if (event.kind != InputEvent::Kind::Key || !event.pressed) return std::nullopt;
    if (event.character != 0) {
        if ((event.leftAlt || event.rightAlt) && IsLetterRowScanCode(event.scanCode)) {
            return KeyPress{true, event.scanCode};
        }
        return KeyPress{false, event.character};
    }
    if (event.scanCode == 0x01) return KeyPress{false, 0};  // Escape without a character
    if (!IsModifierScanCode(event.scanCode)) return KeyPress{true, event.scanCode};
    return std::nullopt;
}

}  // namespace console
