// What a cell looks like on the screen: the same choice for every back end,
// so that the screen shows the same cells everywhere.
#pragma once

#include <string>

namespace console {

// The bytes that show a cell's character: printable ASCII as itself, a small
// set of one-column letters and signs as UTF-8 (only when the terminal takes
// UTF-8), and everything else (controls, wide and combining characters,
// surrogates, ...) as the one-column placeholder "?".
std::string GlyphOf(char16_t code, bool utf8 = true);
// The same choice as one code: the character itself, or '?'. Only what this
// gives is ever drawn, by any back end.
char16_t ShownCharacter(char16_t code, bool utf8 = true);
// Appends GlyphOf(code, utf8) to text.
void AppendGlyph(std::string& text, char16_t code, bool utf8);

}  // namespace console
