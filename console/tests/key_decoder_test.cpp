/*
 * Feeds byte strings, as a terminal sends them for keys, to DecodeKeyBytes and compares the
 * events, turned into text by Describe, with an expected string. One table runs three ways: whole,
 * cut in two at each position, and byte by byte, so the state a KeyDecoder carries between calls
 * must make chunk borders invisible. A second table holds bytes that stay ambiguous until
 * EndPendingEscape settles them. The remaining tests cover what does not count as pending, pauses
 * inside a paste, and the cap on swallowed strings. Because a decoder remembers earlier bytes,
 * each case starts with a fresh one.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace console {
namespace {

// A readable form of a list of events, so that a mismatch shows at a glance:
// "U+0071" a character, "U+0008/0E" with a scan code, "key 48" a key without
// a character, "alt " in front with left Alt held.
std::string Describe(const std::vector<InputEvent>& events) {
    std::string out;
    for (const InputEvent& e : events) {
        // Large enough even for two 32-bit values: "alt U+" takes 6 characters, then 8 digits, a
        // slash, 8 digits and the closing nul make 24.
        char piece[48];
        // The character decides the form and 0 means there is none, so an event with neither
        // character nor scan code would read "key 00".
        if (e.character != 0) {
            if (e.scanCode != 0) {
                std::snprintf(piece, sizeof piece, "%sU+%04X/%02X", e.leftAlt ? "alt " : "", unsigned(e.character),
                              unsigned(e.scanCode));
            } else {
                std::snprintf(piece, sizeof piece, "%sU+%04X", e.leftAlt ? "alt " : "", unsigned(e.character));
            }
        } else {
            std::snprintf(piece, sizeof piece, "%skey %02X", e.leftAlt ? "alt " : "", unsigned(e.scanCode));
        }
        if (!out.empty()) out += ", ";
        out += piece;
        // The text has no place for these fields, so an unexpected value is flagged instead. No
        // expected string contains "(?)", so a key release, another kind of event or a right Alt
        // fails the comparison.
        if (e.kind != InputEvent::Kind::Key || !e.pressed || e.rightAlt) out += "(?)";
    }
    return out;
}

// Returns the events of this call alone. The decoder is taken by reference and keeps its state, so
// a second call goes on where the first one stopped.
std::string Decode(KeyDecoder& decoder, std::string_view bytes) {
    std::vector<InputEvent> events;
    DecodeKeyBytes(decoder, bytes, events);
    return Describe(events);
}

struct DecodeCase {
    const char* name;
    // A std::string and not a char pointer, because the input may contain a nul: "nul is ctrl
    // space" builds its single byte by count, where a literal would end before it.
    std::string bytes;
    const char* events;
};

// A hex escape in a literal takes in every hex digit that follows, so "\xbf" "b" must stay two
// pieces. The surrogate case works out as U+1F600 less 0x10000 = 0xF600: the upper ten bits, 0x3D,
// give U+D83D and the lower ten, 0x200, give U+DE00. Describe shows no Ctrl or Shift, so the cases
// with those modifiers check just the key.
const DecodeCase kCases[] = {
    // Characters and control bytes.
    {"letters", "q1 Z", "U+0071, U+0031, U+0020, U+005A"},
    {"backspace keys", "\x7f\x08", "U+0008/0E, U+0008/0E"},
    {"enter as cr or lf", std::string("\r") + "a\n", "U+000D/1C, U+0061, U+000D/1C"},
    {"cr lf is one enter", "1\r\n2\n\n\r\r", "U+0031, U+000D/1C, U+0032, U+000D/1C, U+000D/1C, U+000D/1C, U+000D/1C"},
    {"controls keep their codes", "\x03\x1a\x1c\x11", "U+0003, U+001A, U+001C, U+0011"},
    {"tab", "\t", "U+0009/0F"},
    {"nul is ctrl space", std::string(1, '\0'), "key 39"},
    // UTF-8.
    {"two-byte", "\xc3\xa9", "U+00E9"},
    {"three-byte", "\xe2\x82\xac", "U+20AC"},
    {"highest bmp", "\xef\xbf\xbf", "U+FFFF"},
    {"four-byte is a surrogate pair", "\xf0\x9f\x98\x80", "U+D83D, U+DE00"},
    {"highest code point", "\xf4\x8f\xbf\xbf", "U+DBFF, U+DFFF"},
    {"stray continuation dropped", "a\x80\xbf" "b", "U+0061, U+0062"},
    {"overlong two-byte dropped", "\xc0\xaf\xc1\xbf" "b", "U+0062"},
    {"overlong three-byte dropped", "\xe0\x80\xaf" "b", "U+0062"},
    {"overlong four-byte dropped", "\xf0\x8f\xbf\xbf" "b", "U+0062"},
    {"encoded surrogate dropped", "\xed\xa0\x80\xed\xbf\xbf" "b", "U+0062"},
    {"above U+10FFFF dropped", "\xf4\x90\x80\x80\xf5\x80\x80\x80" "b", "U+0062"},
    {"truncated then ascii", "\xe2\x82" "5", "U+0035"},
    {"truncated then enter", "\xf0\x9f\r", "U+000D/1C"},
    {"truncated then new character", "\xc3\xc3\xa9", "U+00E9"},
    {"truncated then escape sequence", "\xe2\x1b[A", "key 48"},
    // Keys without a character, CSI forms.
    {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", "key 48, key 50, key 4D, key 4B"},
    {"home and end letters", "\x1b[H\x1b[F", "key 47, key 4F"},
    {"keypad five", "\x1b[E", "key 4C"},
    {"arrow with ctrl", "\x1b[1;5A", "key 48"},
    {"arrow with alt", "\x1b[1;3D", "alt key 4B"},
    {"tilde keys", "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
     "key 47, key 52, key 53, key 4F, key 49, key 51, key 47, key 4F"},
    {"delete with shift", "\x1b[3;2~", "key 53"},
    {"f1 to f5 tilde", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", "key 3B, key 3C, key 3D, key 3E, key 3F"},
    {"f6 to f12", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     "key 40, key 41, key 42, key 43, key 44, key 57, key 58"},
    {"f1 to f4 with modifier", "\x1b[1;2P\x1b[1;5Q\x1b[1;2R\x1b[1;6S", "key 3B, key 3C, key 3D, key 3E"},
    {"f5 with modifier", "\x1b[15;5~", "key 3F"},
    {"linux console f1 to f5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", "key 3B, key 3C, key 3D, key 3E, key 3F"},
    {"shift tab", "\x1b[Z", "U+0009/0F"},
    // SS3 forms.
    {"ss3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", "key 48, key 50, key 4D, key 4B"},
    {"ss3 home end", "\x1bOH\x1bOF", "key 47, key 4F"},
    {"ss3 f1 to f4", "\x1bOP\x1bOQ\x1bOR\x1bOS", "key 3B, key 3C, key 3D, key 3E"},
    {"ss3 with modifier", "\x1bO2P", "key 3B"},
    {"application keypad", "\x1bOq\x1bOn\x1bOk\x1bOM", "U+0031, U+002E, U+002B, U+000D/1C"},
    // Alt and Escape.
    {"alt letters", "\x1bq\x1bQ\x1b" "a\x1bm\x1bp",
     "alt U+0071/10, alt U+0051/10, alt U+0061/1E, alt U+006D/32, alt U+0070/19"},
    {"alt digit", "\x1b" "5", "alt U+0035"},
    {"escape escape", "\x1b\x1b[A", "U+001B/01, key 48"},
    {"escape then control", "\x1b\r", "U+001B/01, U+000D/1C"},
    {"escape then backspace", "\x1b\x7f", "U+001B/01, U+0008/0E"},
    {"escape then non-ascii", "\x1b\xc3\xa9", "U+001B/01, U+00E9"},
    // Swallowed whole.
    {"unknown csi", "a\x1b[99~b\x1b[2J" "c", "U+0061, U+0062, U+0063"},
    {"private csi", "\x1b[?1;2c\x1b[<0;10;5M" "x", "U+0078"},
    {"number before arrow", "\x1b[5A" "x", "U+0078"},
    {"cursor report", "\x1b[24;80R" "x", "U+0078"},
    {"too many parameters", "\x1b[1;2;3;4;5~" "x", "U+0078"},
    {"huge parameter", "\x1b[99999999999999999999~" "x", "U+0078"},
    {"endless parameter run", "\x1b[" + std::string(5000, '1') + "~x", "U+0078"},
    {"unknown ss3", "\x1bOz" "x", "U+0078"},
    {"unknown linux console key", "\x1b[[Z" "x", "U+0078"},
    {"osc with bel", "\x1b]0;title\x07" "x", "U+0078"},
    {"osc with st", "\x1b]11;rgb:0000/0000/0000\x1b\\" "x", "U+0078"},
    {"dcs", "\x1bP1$r0m\x1b\\" "x", "U+0078"},
    {"string cancelled", "\x1b]abc\x18" "x", "U+0078"},
    {"escape inside string starts anew", "\x1b]abc\x1b[A", "key 48"},
    {"bracketed paste", "\x1b[200~12\r\x1b[201~", "U+0031, U+0032, U+000D/1C"},
    // Inside a paste every byte is text up to the end marker.
    {"pasted escape sequences are text", "\x1b[200~\x1b[31m\x1b[2J\x1b[201~x",
     "U+001B, U+005B, U+0033, U+0031, U+006D, U+001B, U+005B, U+0032, U+004A, U+0078"},
    {"pasted keys are text", "\x1b[200~\x1b[A\x1bOP\x1bq\x1b\x1b[201~\x1b[A",
     "U+001B, U+005B, U+0041, U+001B, U+004F, U+0050, U+001B, U+0071, U+001B, key 48"},
    {"pasted string is text", "\x1b[200~\x1b]0;t\x07\x1b[201~", "U+001B, U+005D, U+0030, U+003B, U+0074, U+0007"},
    {"pasted utf-8, enter, backspace, controls", "\x1b[200~\xc3\xa9\r\n\n\x7f\x08\t\x03\x1b[201~",
     "U+00E9, U+000D/1C, U+000D/1C, U+0008/0E, U+0008/0E, U+0009/0F, U+0003"},
    {"start marker inside a paste is text", "\x1b[200~a\x1b[200~b\x1b[201~\x1b[B",
     "U+0061, U+001B, U+005B, U+0032, U+0030, U+0030, U+007E, U+0062, key 50"},
    {"near end markers are text", "\x1b[200~\x1b[201\x1b[20~\x1b[2011~\x1b[201~",
     "U+001B, U+005B, U+0032, U+0030, U+0031, U+001B, U+005B, U+0032, U+0030, U+007E, "
     "U+001B, U+005B, U+0032, U+0030, U+0031, U+0031, U+007E"},
    {"end marker cuts a character short", "\x1b[200~\xe2\x82\x1b[201~5", "U+0035"},
    {"pasted escape cuts a character short", "\x1b[200~\xe2\x1bx\x1b[201~", "U+001B, U+0078"},
    {"markers break a cr lf pair", "\r\x1b[200~\n\r\x1b[201~\n", "U+000D/1C, U+000D/1C, U+000D/1C, U+000D/1C"},
    {"paste that never ends", "\x1b[200~\x1b[2J", "U+001B, U+005B, U+0032, U+004A"},
    {"end marker partly in", "\x1b[200~ab\x1b[20", "U+0061, U+0062"},
    {"end marker outside a paste", "\x1b[201~x", "U+0078"},
    {"start marker with a modifier is no paste", "\x1b[200;5~\x1b[A", "key 48"},
    {"control ends a broken csi", "\x1b[12\r", "U+000D/1C"},
    {"escape ends a broken csi", "\x1b[12\x1b[B", "key 50"},
    {"non-ascii ends a broken csi", "\x1b[1\xc3\xa9", "U+00E9"},
};

// GoogleTest finds this through the namespace of the type, so it must stay beside DecodeCase.
// Failures then show the case's name instead of a dump of the object.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, WholeChunk) {
    const DecodeCase& c = GetParam();
    KeyDecoder decoder;
    EXPECT_EQ(Decode(decoder, c.bytes), c.events);
    // Holds even for input that stops midway: "end marker partly in" ends on ESC [ 2 0, but inside
    // a paste that is not an Escape key waiting for its timeout.
    EXPECT_FALSE(EscapePending(decoder));
}

// "\x1b[A" is tried as ESC then "[A", and as "\x1b[" then "A"; both must give key 48. No timeout
// is played between the halves, so a pending ESC simply waits. Inputs of one byte have no cut and
// run no round, while the 5004 bytes of the endless parameter run take 5003 rounds.
TEST_P(DecodeTable, SplitAtEveryPosition) {
    const DecodeCase& c = GetParam();
    for (size_t split = 1; split < c.bytes.size(); ++split) {
        KeyDecoder decoder;
        // Both calls share this list, which relies on DecodeKeyBytes appending to it and not
        // clearing it first.
        std::vector<InputEvent> events;
        DecodeKeyBytes(decoder, std::string_view(c.bytes).substr(0, split), events);
        DecodeKeyBytes(decoder, std::string_view(c.bytes).substr(split), events);
        EXPECT_EQ(Describe(events), c.events) << "split after byte " << split;
    }
}

TEST_P(DecodeTable, ByteByByte) {
    const DecodeCase& c = GetParam();
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    // The view points at the loop variable, which changes with the next byte, so the decoder has
    // to copy whatever it still needs after the call.
    for (char b : c.bytes) DecodeKeyBytes(decoder, std::string_view(&b, 1), events);
    EXPECT_EQ(Describe(events), c.events);
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique.
// "above U+10FFFF dropped" becomes "above_U_10FFFF_dropped", so two case names that differ only in
// punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Bytes, DecodeTable, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        // isalnum is undefined for negative values, which a plain char can have, hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
});

// What is left waiting when the bytes stop, and what it becomes when nothing
// more comes in time.
struct PendingCase {
    const char* name;
    std::string bytes;
    // Events that come out at once, while the last ESC or ESC pair is still undecided. The next
    // field lists only what the timeout adds to them.
    const char* beforeTimeout;
    const char* afterTimeout;
};

// ESC followed by [, O, P or ] may open a longer sequence, so only silence turns it into Alt with
// that key. Of two escapes the first is certain as soon as the second arrives and comes out at
// once; the second one waits in turn.
const PendingCase kPendingCases[] = {
    {"lone escape", "\x1b", "", "U+001B/01"},
    {"escape after a key", "a\x1b", "U+0061", "U+001B/01"},
    {"second escape", "\x1b\x1b", "U+001B/01", "U+001B/01"},
    {"alt open bracket", "\x1b[", "", "alt U+005B"},
    {"alt shift o", "\x1bO", "", "alt U+004F/18"},
    {"alt shift p", "\x1bP", "", "alt U+0050/19"},
    {"alt close bracket", "\x1b]", "", "alt U+005D"},
};

void PrintTo(const PendingCase& c, std::ostream* os) { *os << c.name; }

class PendingTable : public ::testing::TestWithParam<PendingCase> {};

TEST_P(PendingTable, BecomesAKeyOnlyWhenTimedOut) {
    const PendingCase& c = GetParam();
    KeyDecoder decoder;
    EXPECT_EQ(Decode(decoder, c.bytes), c.beforeTimeout);
    EXPECT_TRUE(EscapePending(decoder));
    // A new list, so that events already delivered before the timeout cannot be mistaken for those
    // it causes.
    std::vector<InputEvent> events;
    EndPendingEscape(decoder, events);
    EXPECT_EQ(Describe(events), c.afterTimeout);
    EXPECT_FALSE(EscapePending(decoder));
    // The decoder is back between keys.
    EXPECT_EQ(Decode(decoder, "A"), "U+0041");
}

INSTANTIATE_TEST_SUITE_P(Bytes, PendingTable, ::testing::ValuesIn(kPendingCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
});

// Once a parameter or string text has followed the introducer, the bytes can no longer be an Alt
// key: "\x1b[" is pending but "\x1b[1" is not. A half-received UTF-8 character is no Escape
// either. A timeout must then produce nothing.
TEST(KeyDecoder, NothingPendingBetweenKeysOrInsideSequences) {
    for (std::string_view bytes : {"", "a", "\x1b[1", "\x1b[1;", "\x1bO5", "\x1b]0;t", "\xe2\x82"}) {
        KeyDecoder decoder;
        Decode(decoder, bytes);
        EXPECT_FALSE(EscapePending(decoder)) << "after " << bytes.size() << " bytes";
        std::vector<InputEvent> events;
        EndPendingEscape(decoder, events);
        EXPECT_TRUE(events.empty());
    }
}

// Inside a paste a pause after ESC is no Escape key: what follows still
// decides, whether it ends the paste or is text.
TEST(KeyDecoder, PausesInsideAPasteMakeNoKeys) {
    const struct {
        std::string_view first;
        std::string_view rest;
        const char* events;
    } cases[] = {
        {"\x1b[200~a\x1b", "[201~\x1b[A", "U+0061, key 48"},
        {"\x1b[200~a\x1b[2", "01~q", "U+0061, U+0071"},
        {"\x1b[200~\x1b", "[31m", "U+001B, U+005B, U+0033, U+0031, U+006D"},
        {"\x1b[200~\x1b[20", "\x1b[201~", "U+001B, U+005B, U+0032, U+0030"},
    };
    for (const auto& c : cases) {
        KeyDecoder decoder;
        std::vector<InputEvent> events;
        DecodeKeyBytes(decoder, c.first, events);
        EXPECT_FALSE(EscapePending(decoder)) << c.events;
        // Plays the timeout between the two chunks. It must neither release nor forget the held
        // bytes: in the last case ESC [ 2 0 comes out as text only when the next ESC shows that it
        // was no end marker, and that ESC then starts the real one.
        EndPendingEscape(decoder, events);
        DecodeKeyBytes(decoder, c.rest, events);
        EXPECT_EQ(Describe(events), c.events);
    }
}

TEST(KeyDecoder, StringBeyondItsCapIsGivenUp) {
    // A string that never ends stops swallowing after its cap, so keys typed
    // later are not lost for good.
    KeyDecoder decoder;
    // One byte more than the cap, and no terminator. The bytes must vanish without turning into
    // letters, and the decoder must be back between keys for the "7".
    std::string bytes = "\x1b]" + std::string(KeyDecoder::kStringCapacity + 1, 'a');
    EXPECT_EQ(Decode(decoder, bytes), "");
    EXPECT_EQ(Decode(decoder, "7"), "U+0037");
}

}  // namespace
}  // namespace console
