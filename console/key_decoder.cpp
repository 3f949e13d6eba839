#include "console/key_decoder.h"

namespace console {
namespace {

using State = KeyDecoder::State;

// PC scan codes (set 1) of the keys the decoder names.
constexpr uint8_t kScanEscape = 0x01;
constexpr uint8_t kScanBackspace = 0x0E;
constexpr uint8_t kScanTab = 0x0F;
constexpr uint8_t kScanEnter = 0x1C;
constexpr uint8_t kScanSpace = 0x39;
constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kScanF2 = 0x3C;
constexpr uint8_t kScanF3 = 0x3D;
constexpr uint8_t kScanF4 = 0x3E;
constexpr uint8_t kScanF5 = 0x3F;
constexpr uint8_t kScanF6 = 0x40;
constexpr uint8_t kScanF7 = 0x41;
constexpr uint8_t kScanF8 = 0x42;
constexpr uint8_t kScanF9 = 0x43;
constexpr uint8_t kScanF10 = 0x44;
constexpr uint8_t kScanF11 = 0x57;
constexpr uint8_t kScanF12 = 0x58;
constexpr uint8_t kScanHome = 0x47;
constexpr uint8_t kScanUp = 0x48;
constexpr uint8_t kScanPageUp = 0x49;
constexpr uint8_t kScanLeft = 0x4B;
constexpr uint8_t kScanKeypad5 = 0x4C;
constexpr uint8_t kScanRight = 0x4D;
constexpr uint8_t kScanEnd = 0x4F;
constexpr uint8_t kScanDown = 0x50;
constexpr uint8_t kScanPageDown = 0x51;
constexpr uint8_t kScanInsert = 0x52;
constexpr uint8_t kScanDelete = 0x53;

constexpr unsigned char kEsc = 0x1B;

// The bytes that end a paste.
constexpr char kPasteEnd[] = "\x1b[201~";
constexpr size_t kPasteEndLength = sizeof kPasteEnd - 1;

InputEvent CharacterEvent(char16_t character, uint8_t scanCode = 0) {
    InputEvent event;
    event.character = character;
    event.scanCode = scanCode;
    return event;
}

InputEvent KeyEvent(uint8_t scanCode, bool alt) {
    InputEvent event;
    event.scanCode = scanCode;
    event.leftAlt = alt;
    return event;
}

// The scan code of a letter key (either case), 0 for any other character.
uint8_t LetterScanCode(unsigned char c) {
    static constexpr uint8_t kLetters[26] = {
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A..M
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N..Z
    };
    if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
    if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
    return 0;
}

// A printable character typed with Alt (the terminal sends ESC before it).
InputEvent AltEvent(unsigned char c) {
    InputEvent event = CharacterEvent(c, LetterScanCode(c));
    event.leftAlt = true;
    return event;
}

InputEvent EscapeEvent() { return CharacterEvent(27, kScanEscape); }

void EmitCodePoint(uint32_t codePoint, std::vector<InputEvent>& events) {
    if (codePoint <= 0xFFFF) {
        events.push_back(CharacterEvent(static_cast<char16_t>(codePoint)));
        return;
    }
    uint32_t offset = codePoint - 0x10000;
    events.push_back(CharacterEvent(static_cast<char16_t>(0xD800 + (offset >> 10))));
    events.push_back(CharacterEvent(static_cast<char16_t>(0xDC00 + (offset & 0x3FF))));
}

void ClearParameters(KeyDecoder& d) {
    d.parameterCount = 0;
    d.parametersOverflowed = false;
}

void AddParameterByte(KeyDecoder& d, unsigned char b) {
    if (d.parameterCount < KeyDecoder::kParameterCapacity) {
        d.parameters[d.parameterCount++] = static_cast<char>(b);
    } else {
        d.parametersOverflowed = true;
    }
}

// The numbers of a parameter run such as "1;5": false when the run holds
// anything but digits and semicolons (private markers, sub-parameters,
// intermediates) or was too long. An empty number reads as -1. Values are
// capped so that no digit run can overflow.
struct Parameters {
    static constexpr int kMaxCount = 4;
    int values[kMaxCount] = {-1, -1, -1, -1};
    int count = 0;
};

bool ParseParameters(const KeyDecoder& d, Parameters& out) {
    if (d.parametersOverflowed) return false;
    out = Parameters{};
    if (d.parameterCount == 0) return true;
    out.count = 1;
    for (size_t i = 0; i < d.parameterCount; ++i) {
        char c = d.parameters[i];
        if (c == ';') {
            if (out.count == Parameters::kMaxCount) return false;
            ++out.count;
        } else if (c >= '0' && c <= '9') {
            int& v = out.values[out.count - 1];
            v = v < 0 ? 0 : v;
            if (v < 100000) v = v * 10 + (c - '0');
        } else {
            return false;
        }
    }
    return true;
}

// Whether the modifier parameter of a key sequence (1 + a bit mask of
// Shift 1, Alt 2, Ctrl 4, Meta 8) has Alt in it.
bool ModifierHasAlt(const Parameters& p) { return p.count >= 2 && p.values[1] >= 1 && ((p.values[1] - 1) & 2) != 0; }

// The key of a final byte that names the key by itself (ESC [ A, ESC [ 1;5 A,
// ESC O P ...), 0 when it names none.
uint8_t ScanCodeOfFinalLetter(unsigned char final) {
    switch (final) {
        case 'A': return kScanUp;
        case 'B': return kScanDown;
        case 'C': return kScanRight;
        case 'D': return kScanLeft;
        case 'E': return kScanKeypad5;
        case 'F': return kScanEnd;
        case 'H': return kScanHome;
        case 'P': return kScanF1;
        case 'Q': return kScanF2;
        case 'R': return kScanF3;
        case 'S': return kScanF4;
        default: return 0;
    }
}

// The key of ESC [ n ~, 0 when n names none.
uint8_t ScanCodeOfTildeNumber(int n) {
    switch (n) {
        case 1: case 7: return kScanHome;
        case 2: return kScanInsert;
        case 3: return kScanDelete;
        case 4: case 8: return kScanEnd;
        case 5: return kScanPageUp;
        case 6: return kScanPageDown;
        case 11: return kScanF1;
        case 12: return kScanF2;
        case 13: return kScanF3;
        case 14: return kScanF4;
        case 15: return kScanF5;
        case 17: return kScanF6;
        case 18: return kScanF7;
        case 19: return kScanF8;
        case 20: return kScanF9;
        case 21: return kScanF10;
        case 23: return kScanF11;
        case 24: return kScanF12;
        default: return 0;
    }
}

void FinishCsi(KeyDecoder& d, unsigned char final, std::vector<InputEvent>& events) {
    Parameters p;
    if (!ParseParameters(d, p)) return;  // private or malformed: swallowed
    if (final == '~') {
        // 200 starts a paste; 201 (its end, met outside a paste) and other
        // unknown numbers deliver nothing.
        if (p.count == 1 && p.values[0] == 200) {
            d.inPaste = true;
            d.pasteEndMatched = 0;
            return;
        }
        if (p.count < 1 || p.count > 2) return;
        uint8_t scan = ScanCodeOfTildeNumber(p.values[0]);
        if (scan != 0) events.push_back(KeyEvent(scan, ModifierHasAlt(p)));
        return;
    }
    // Keys named by the final byte take no number but 1 before the modifier.
    if (p.count > 2 || (p.count >= 1 && p.values[0] != -1 && p.values[0] != 1)) return;
    if (final == 'Z') {  // Shift+Tab
        events.push_back(CharacterEvent(9, kScanTab));
        return;
    }
    uint8_t scan = ScanCodeOfFinalLetter(final);
    if (scan != 0) events.push_back(KeyEvent(scan, ModifierHasAlt(p)));
}

void FinishSs3(unsigned char final, std::vector<InputEvent>& events) {
    if (uint8_t scan = ScanCodeOfFinalLetter(final); scan != 0) {
        events.push_back(KeyEvent(scan, false));
        return;
    }
    // The keypad in application mode.
    if (final == 'M') {
        events.push_back(CharacterEvent(13, kScanEnter));
    } else if (final >= 'p' && final <= 'y') {
        events.push_back(CharacterEvent(static_cast<char16_t>('0' + (final - 'p'))));
    } else if (final >= 'j' && final <= 'o') {
        static constexpr char kOperators[] = "*+,-./";
        events.push_back(CharacterEvent(static_cast<char16_t>(kOperators[final - 'j'])));
    } else if (final == 'X') {
        events.push_back(CharacterEvent('='));
    }
}

void Feed(KeyDecoder& d, unsigned char b, std::vector<InputEvent>& events);

void FeedGround(KeyDecoder& d, unsigned char b, std::vector<InputEvent>& events) {
    bool lineFeedOfPair = b == 0x0A && d.afterCarriageReturn;
    d.afterCarriageReturn = b == 0x0D;
    if (lineFeedOfPair) return;

    if (b == kEsc) {
        d.state = State::Escape;
    } else if (b == 0x7F || b == 0x08) {
        events.push_back(CharacterEvent(8, kScanBackspace));
    } else if (b == 0x0D || b == 0x0A) {
        events.push_back(CharacterEvent(13, kScanEnter));
    } else if (b == 0x09) {
        events.push_back(CharacterEvent(9, kScanTab));
    } else if (b == 0x00) {
        events.push_back(KeyEvent(kScanSpace, false));
    } else if (b < 0x80) {
        events.push_back(CharacterEvent(b));
    } else if (b >= 0xC2 && b <= 0xDF) {
        d.state = State::Utf8;
        d.codePoint = b & 0x1Fu;
        d.bytesWanted = 1;
        d.nextLowest = 0x80;
        d.nextHighest = 0xBF;
    } else if (b >= 0xE0 && b <= 0xEF) {
        d.state = State::Utf8;
        d.codePoint = b & 0x0Fu;
        d.bytesWanted = 2;
        d.nextLowest = b == 0xE0 ? 0xA0 : 0x80;   // shorter forms are overlong
        d.nextHighest = b == 0xED ? 0x9F : 0xBF;  // D800..DFFF are surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        d.state = State::Utf8;
        d.codePoint = b & 0x07u;
        d.bytesWanted = 3;
        d.nextLowest = b == 0xF0 ? 0x90 : 0x80;   // shorter forms are overlong
        d.nextHighest = b == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    }
    // Anything else (a stray continuation byte, C0, C1, F5..FF) is dropped.
}

void FeedUtf8(KeyDecoder& d, unsigned char b, std::vector<InputEvent>& events) {
    if (b < d.nextLowest || b > d.nextHighest) {
        // Cut short: the character so far is dropped, the byte read afresh.
        d.state = State::Ground;
        FeedGround(d, b, events);
        return;
    }
    d.codePoint = (d.codePoint << 6) | (b & 0x3Fu);
    d.nextLowest = 0x80;
    d.nextHighest = 0xBF;
    if (--d.bytesWanted == 0) {
        d.state = State::Ground;
        EmitCodePoint(d.codePoint, events);
    }
}

void FeedEscape(KeyDecoder& d, unsigned char b, std::vector<InputEvent>& events) {
    switch (b) {
        case '[':
            d.state = State::CsiEntry;
            ClearParameters(d);
            return;
        case 'O':
            d.state = State::Ss3;
            ClearParameters(d);
            return;
        case ']':
        case 'P':
            d.state = State::StringEntry;
            d.stringIntroducer = static_cast<char>(b);
            d.stringLength = 0;
            return;
        case kEsc:
            events.push_back(EscapeEvent());  // and the second ESC is pending
            return;
        default:
            break;
    }
    if (b >= 0x20 && b <= 0x7E) {
        d.state = State::Ground;
        events.push_back(AltEvent(b));
        return;
    }
    events.push_back(EscapeEvent());
    d.state = State::Ground;
    FeedGround(d, b, events);
}

// A byte that cannot belong to the sequence in hand: the sequence is given up
// and the byte read afresh (an ESC starts a new sequence).
void AbandonSequence(KeyDecoder& d, unsigned char b, std::vector<InputEvent>& events) {
    d.state = State::Ground;
    Feed(d, b, events);
}

void FeedCsi(KeyDecoder& d, unsigned char b, std::vector<InputEvent>& events) {
    if (b >= 0x20 && b <= 0x3F) {
        AddParameterByte(d, b);
    } else if (b >= 0x40 && b <= 0x7E) {
        d.state = State::Ground;
        FinishCsi(d, b, events);
    } else {
        AbandonSequence(d, b, events);
    }
}

void FeedLinuxFunction(KeyDecoder& d, unsigned char b, std::vector<InputEvent>& events) {
    if (b >= 0x20 && b <= 0x7E) {
        d.state = State::Ground;
        if (b >= 'A' && b <= 'E') events.push_back(KeyEvent(static_cast<uint8_t>(kScanF1 + (b - 'A')), false));
    } else {
        AbandonSequence(d, b, events);
    }
}

void FeedSs3(KeyDecoder& d, unsigned char b, std::vector<InputEvent>& events) {
    if (b >= 0x30 && b <= 0x3F) {
        AddParameterByte(d, b);  // a modifier, as some terminals send: ignored
    } else if (b >= 0x20 && b <= 0x7E) {
        d.state = State::Ground;
        FinishSs3(b, events);
    } else {
        AbandonSequence(d, b, events);
    }
}

// A byte of pasted text other than ESC: decoded as typed. The state is
// Ground or Utf8 here, and never becomes anything else, since no ESC reaches
// FeedGround inside a paste.
void FeedPastedText(KeyDecoder& d, unsigned char b, std::vector<InputEvent>& events) {
    if (d.state == State::Utf8) {
        FeedUtf8(d, b, events);
    } else {
        FeedGround(d, b, events);
    }
}

// The bytes of the end marker held so far turned out to be text.
void ReleaseHeldPasteEnd(KeyDecoder& d, std::vector<InputEvent>& events) {
    size_t held = d.pasteEndMatched;
    d.pasteEndMatched = 0;
    if (held == 0) return;
    events.push_back(CharacterEvent(27));  // plain text, not the Escape key
    d.afterCarriageReturn = false;
    for (size_t i = 1; i < held; ++i) FeedPastedText(d, static_cast<unsigned char>(kPasteEnd[i]), events);
}

void FeedPaste(KeyDecoder& d, unsigned char b, std::vector<InputEvent>& events) {
    if (b == static_cast<unsigned char>(kPasteEnd[d.pasteEndMatched])) {
        if (d.pasteEndMatched == 0) d.state = State::Ground;  // an ESC cuts a character short
        if (++d.pasteEndMatched == kPasteEndLength) {
            d.inPaste = false;
            d.pasteEndMatched = 0;
            d.afterCarriageReturn = false;
        }
        return;
    }
    ReleaseHeldPasteEnd(d, events);
    if (b == kEsc) {  // the marker only has ESC first: this one may start it
        d.state = State::Ground;
        d.pasteEndMatched = 1;
        return;
    }
    FeedPastedText(d, b, events);
}

void FeedString(KeyDecoder& d, unsigned char b) {
    if (b == 0x07 || b == 0x18 || b == 0x1A) {  // BEL ends it, CAN and SUB cancel it
        d.state = State::Ground;
    } else if (b == kEsc) {
        d.state = State::StringEscape;
    } else if (++d.stringLength > KeyDecoder::kStringCapacity) {
        d.state = State::Ground;
    }
}

void Feed(KeyDecoder& d, unsigned char b, std::vector<InputEvent>& events) {
    if (d.inPaste) {
        FeedPaste(d, b, events);
        return;
    }
    switch (d.state) {
        case State::Ground:
            FeedGround(d, b, events);
            return;
        case State::Utf8:
            FeedUtf8(d, b, events);
            return;
        case State::Escape:
            FeedEscape(d, b, events);
            return;
        case State::CsiEntry:
            if (b == '[') {
                d.state = State::LinuxFunction;
            } else {
                d.state = State::Csi;
                FeedCsi(d, b, events);
            }
            return;
        case State::Csi:
            FeedCsi(d, b, events);
            return;
        case State::LinuxFunction:
            FeedLinuxFunction(d, b, events);
            return;
        case State::Ss3:
            FeedSs3(d, b, events);
            return;
        case State::StringEntry:
            d.state = State::String;
            FeedString(d, b);
            return;
        case State::String:
            FeedString(d, b);
            return;
        case State::StringEscape:
            if (b == '\\') {
                d.state = State::Ground;
            } else {
                // ESC inside a string ends it and begins a sequence of its own.
                d.state = State::Escape;
                FeedEscape(d, b, events);
            }
            return;
    }
}

}  // namespace

void DecodeKeyBytes(KeyDecoder& decoder, std::string_view bytes, std::vector<InputEvent>& events) {
    for (char c : bytes) {
        Feed(decoder, static_cast<unsigned char>(c), events);
    }
}

bool EscapePending(const KeyDecoder& decoder) {
    switch (decoder.state) {
        case State::Escape:
        case State::CsiEntry:
        case State::StringEntry:
            return true;
        case State::Ss3:
            return decoder.parameterCount == 0 && !decoder.parametersOverflowed;
        default:
            return false;
    }
}

void EndPendingEscape(KeyDecoder& decoder, std::vector<InputEvent>& events) {
    if (!EscapePending(decoder)) return;
    switch (decoder.state) {
        case State::Escape:
            events.push_back(EscapeEvent());
            break;
        case State::CsiEntry:
            events.push_back(AltEvent('['));
            break;
        case State::Ss3:
            events.push_back(AltEvent('O'));
            break;
        case State::StringEntry:
            events.push_back(AltEvent(static_cast<unsigned char>(decoder.stringIntroducer)));
            break;
        default:
            break;
    }
    decoder.state = State::Ground;
}

}  // namespace console
