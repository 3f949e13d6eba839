#include "console/glyph.h"

namespace console {
namespace {

// Letters and signs that every UTF-8 terminal and every console font shows
// in exactly one column.
bool OneColumnLetter(char16_t c) {
    if (c >= 0xA0 && c <= 0xFF) return c != 0xAD;  // Latin-1, not the soft hyphen
    if (c >= 0x100 && c <= 0x24F) return true;      // Latin Extended-A and -B
    if (c >= 0x370 && c <= 0x3FF) {                 // Greek, assigned codes only
        return !(c == 0x378 || c == 0x379 || (c >= 0x380 && c <= 0x383) || c == 0x38B || c == 0x38D ||
                 c == 0x3A2);
    }
    if (c >= 0x400 && c <= 0x4FF) return c < 0x483 || c > 0x489;  // Cyrillic, no combining marks
    return false;
}

}  // namespace

char16_t ShownCharacter(char16_t code, bool utf8) {
    if (code >= 0x20 && code <= 0x7E) return code;
    if (utf8 && OneColumnLetter(code)) return code;
    return u'?';
}

void AppendGlyph(std::string& text, char16_t code, bool utf8) {
    char16_t shown = ShownCharacter(code, utf8);
    if (shown < 0x80) {
        text += static_cast<char>(shown);
    } else {
        text += static_cast<char>(0xC0 | (shown >> 6));
        text += static_cast<char>(0x80 | (shown & 0x3F));
    }
}

std::string GlyphOf(char16_t code, bool utf8) {
    std::string text;
    AppendGlyph(text, code, utf8);
    return text;
}

}  // namespace console
