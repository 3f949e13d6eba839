// The key decoder: the bytes a terminal sends for the keyboard, turned into
// key press events.
//
// Bytes may come in chunks of any size; a sequence split across two reads is
// put together. What comes out:
// - UTF-8 characters as 16-bit codes; a character beyond U+FFFF as two events,
//   a surrogate pair. Broken UTF-8 (stray continuation bytes, overlong forms,
//   surrogates, values above U+10FFFF, C0/C1/F5..FF lead bytes, a sequence cut
//   short) is dropped; the byte that cut a sequence short is then read afresh,
//   so an ESC or an Enter behind it is never lost.
// - 127 and 8 as Backspace (character 8), CR and LF as Enter (character 13),
//   a LF straight after a CR being the same Enter; other control bytes as
//   their own codes (Ctrl+C 3, Tab 9, ...); NUL (Ctrl+Space) as a key without a
//   character.
// - The xterm, VT220 and linux console sequences of the arrows, Home, End,
//   Insert, Delete, Page Up, Page Down, keypad 5 and F1 to F12, with or without
//   modifier parameters, as keys without a character (character 0) and their
//   PC scan code. The keypad in application mode gives its characters.
// - ESC followed by a printable character as that character with left Alt
//   held; a letter also carries its key's scan code, so that Alt+letter is
//   told apart from the letter. ESC followed by ESC, by a control byte or by a
//   non-ASCII character gives Escape (character 27), and the byte after it is
//   read afresh.
// - A lone ESC, and ESC with only the first byte of a sequence ("[", "O", "]"
//   or "P"), stays pending: when nothing follows in time (the caller decides,
//   EndPendingEscape), it becomes Escape, or Alt with that character.
// - Every other sequence is swallowed whole without an event: CSI up to and
//   including its final byte, SS3 with the byte after it, OSC and DCS strings
//   up to BEL or ESC \. Lengths are capped, so an endless sequence cannot
//   grow memory; a string beyond its cap is given up. A control byte or a
//   non-ASCII byte inside a CSI or SS3 sequence ends it unfinished and is read
//   afresh.
// - A paste: between the markers ESC [ 200 ~ and ESC [ 201 ~ every byte is
//   text, so that a pasted escape sequence can never act as keys. UTF-8,
//   Enter (CR, LF, CR LF) and Backspace (127, 8) decode as above and the other
//   control bytes keep their codes; ESC is the plain character 27. The end
//   marker is the only sequence recognised inside a paste (a second start
//   marker is text); while part of it has come in, nothing is pending and no
//   time limit applies, so an end marker split across reads at any byte is
//   still recognised. The markers themselves give no event. An end marker
//   outside a paste is swallowed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/input_event.h"

namespace console {

// How long a pending ESC waits for the rest of its sequence.
inline constexpr int kEscapeTimeoutMs = 50;

struct KeyDecoder {
    enum class State : uint8_t {
        Ground,         // between keys
        Utf8,           // inside a multi-byte character
        Escape,         // after ESC
        CsiEntry,       // after ESC [
        Csi,            // inside a CSI sequence
        LinuxFunction,  // after ESC [ [
        Ss3,            // after ESC O
        StringEntry,    // after ESC ] or ESC P
        String,         // inside an OSC or DCS string
        StringEscape,   // after ESC inside a string
    };
    static constexpr size_t kParameterCapacity = 32;
    static constexpr size_t kStringCapacity = 4096;

    State state = State::Ground;
    // A multi-byte character: the bits so far, the bytes still wanted and the
    // range the next byte must lie in.
    uint32_t codePoint = 0;
    int bytesWanted = 0;
    uint8_t nextLowest = 0x80;
    uint8_t nextHighest = 0xBF;
    // A sequence: its parameter and intermediate bytes (up to the capacity;
    // a longer run is noted and the sequence counts as unknown).
    char parameters[kParameterCapacity] = {};
    size_t parameterCount = 0;
    bool parametersOverflowed = false;
    char stringIntroducer = 0;  // ']' or 'P'
    size_t stringLength = 0;
    bool afterCarriageReturn = false;
    // Inside a paste, and how many bytes of the end marker have come in so
    // far (held back until the marker is complete or proves to be text).
    bool inPaste = false;
    uint8_t pasteEndMatched = 0;
};

// Decodes the bytes and appends the key presses they complete to events.
void DecodeKeyBytes(KeyDecoder& decoder, std::string_view bytes, std::vector<InputEvent>& events);

// True while an ESC waits to learn whether a sequence follows.
bool EscapePending(const KeyDecoder& decoder);

// Nothing followed a pending ESC in time: appends Escape (or Alt with the one
// character that followed) to events. Does nothing when no ESC is pending.
void EndPendingEscape(KeyDecoder& decoder, std::vector<InputEvent>& events);

}  // namespace console
