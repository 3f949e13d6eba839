// The keyboard: the queue of key events, the key tests of the main loop and
// the line editor.
//
// Bytes from the terminal go through the key decoder into the queue of
// events; classification then looks at the head of the queue. Nothing here
// spins: when no key is queued, the wait is a blocking wait on the terminal.
#include "console/input.h"

#include <chrono>
#include <deque>
#include <optional>
#include <thread>
#include <vector>

#include "console/key_decoder.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace console {
namespace {

using Clock = std::chrono::steady_clock;

// The line editor holds at most this many characters (the Enter not counted).
constexpr size_t kLineCapacity = 10000;

std::deque<InputEvent> queue;
KeyDecoder decoder;
Clock::time_point pendingEscapeSince;  // the last byte that left an ESC pending
bool returnFromReadLineWhenIdle = false;

// What the event at the head of the queue is as a key press.
struct KeyPress {
    bool extended = false;  // a key without a character, or Alt with a letter
    char16_t code = 0;      // the character code, or the scan code of an extended key
};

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

// Removes the events at the head of the queue that are no key presses and
// classifies the key press found there, which stays in the queue.
std::optional<KeyPress> ClassifyHead() {
    while (!queue.empty()) {
        const InputEvent& event = queue.front();
        if (event.kind == InputEvent::Kind::Key && event.pressed) {
            if (event.character != 0) {
                if ((event.leftAlt || event.rightAlt) && IsLetterRowScanCode(event.scanCode)) {
                    return KeyPress{true, event.scanCode};
                }
                return KeyPress{false, event.character};
            }
            if (event.scanCode == 0x01) return KeyPress{false, 0};  // Escape without a character
            if (!IsModifierScanCode(event.scanCode)) return KeyPress{true, event.scanCode};
        }
        queue.pop_front();
    }
    return std::nullopt;
}

void Decode(std::string_view bytes) {
    std::vector<InputEvent> events;
    DecodeKeyBytes(decoder, bytes, events);
    queue.insert(queue.end(), events.begin(), events.end());
    if (EscapePending(decoder)) pendingEscapeSince = Clock::now();
}

void EndEscape() {
    std::vector<InputEvent> events;
    EndPendingEscape(decoder, events);
    queue.insert(queue.end(), events.begin(), events.end());
}

bool EscapeTimedOut() {
    return Clock::now() - pendingEscapeSince >= std::chrono::milliseconds(kEscapeTimeoutMs);
}


// The key press at the head of the queue, reading the terminal while the
// queue holds none. Never blocks. A resize or a return from a stop is taken
// first, also while keys typed ahead are queued.
std::optional<KeyPress> HeadKeyPress() {
    TakeTerminalChanges();
    for (;;) {
        if (std::optional<KeyPress> key = ClassifyHead()) return key;
        if (!PullTerminalInput()) break;
    }
    if (EscapePending(decoder) && EscapeTimedOut()) {
        EndEscape();
        return ClassifyHead();
    }
    return std::nullopt;
}

// Blocks until the terminal has sent something or a pending ESC has waited
// long enough to count as Escape. False when there is no terminal to wait on.
bool AwaitKeyboard() {
    if (HeadKeyPress()) {
        FlushScreen();
        return true;
    }
    if (EscapePending(decoder)) {
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pendingEscapeSince);
        int remaining = kEscapeTimeoutMs - static_cast<int>(waited.count());
        if (remaining > 0 && WaitForTerminal(remaining)) {
            PullTerminalInput();
        } else {
            EndEscape();
        }
        return true;
    }
    if (!WaitForTerminal(-1)) return false;
    PullTerminalInput();
    return true;
}

Text TextOf(const KeyPress& key) {
    if (key.extended) return Text{char16_t(0), key.code};
    return Text(1, key.code);
}

// Steps the cursor back one cell, onto the last character echoed.
void StepCursorBack() {
    auto [columns, rows] = ScreenSize();
    if (ScrollPending()) {
        MoveCursor(columns, rows);  // onto the bottom-right cell; the scroll is no longer due
        return;
    }
    auto [column, row] = CursorPosition();
    if (column > 1) {
        MoveCursor(column - 1, row);
    } else {
        MoveCursor(columns, row - 1);  // on row 1 the row stays, being out of range
    }
}

// The upper-case forms that are one code: ranges of lower-case letters and
// how each maps.
struct CaseRange {
    char16_t first;
    char16_t last;
    enum Kind : uint8_t {
        Offset,    // every code in the range: code + delta
        OddPairs,  // odd codes: code - 1 (upper case even, lower case odd)
        EvenPairs  // even codes: code - 1 (upper case odd, lower case even)
    } kind;
    int delta;
};

constexpr CaseRange kCaseRanges[] = {
    {0x0061, 0x007A, CaseRange::Offset, -32},  // a..z
    {0x00B5, 0x00B5, CaseRange::Offset, 0x039C - 0x00B5},  // micro sign
    {0x00E0, 0x00F6, CaseRange::Offset, -32},  // à..ö
    {0x00F8, 0x00FE, CaseRange::Offset, -32},  // ø..þ
    {0x00FF, 0x00FF, CaseRange::Offset, 0x0178 - 0x00FF},  // ÿ
    {0x0100, 0x012F, CaseRange::OddPairs, 0},
    {0x0131, 0x0131, CaseRange::Offset, 0x0049 - 0x0131},  // dotless i
    {0x0132, 0x0137, CaseRange::OddPairs, 0},
    {0x0139, 0x0148, CaseRange::EvenPairs, 0},
    {0x014A, 0x0177, CaseRange::OddPairs, 0},
    {0x0179, 0x017E, CaseRange::EvenPairs, 0},
    {0x017F, 0x017F, CaseRange::Offset, 0x0053 - 0x017F},  // long s
    {0x0180, 0x0180, CaseRange::Offset, 0x0243 - 0x0180},
    {0x0182, 0x0185, CaseRange::OddPairs, 0},
    {0x0188, 0x0188, CaseRange::Offset, -1},
    {0x018C, 0x018C, CaseRange::Offset, -1},
    {0x0192, 0x0192, CaseRange::Offset, -1},
    {0x0199, 0x0199, CaseRange::Offset, -1},
    {0x01A0, 0x01A5, CaseRange::OddPairs, 0},
    {0x01A8, 0x01A8, CaseRange::Offset, -1},
    {0x01AD, 0x01AD, CaseRange::Offset, -1},
    {0x01B0, 0x01B0, CaseRange::Offset, -1},
    {0x01B4, 0x01B4, CaseRange::Offset, -1},
    {0x01B6, 0x01B6, CaseRange::Offset, -1},
    {0x01B9, 0x01B9, CaseRange::Offset, -1},
    {0x01BD, 0x01BD, CaseRange::Offset, -1},
    {0x01C5, 0x01C5, CaseRange::Offset, -1},  // Dž
    {0x01C6, 0x01C6, CaseRange::Offset, -2},  // dž
    {0x01C8, 0x01C8, CaseRange::Offset, -1},  // Lj
    {0x01C9, 0x01C9, CaseRange::Offset, -2},  // lj
    {0x01CB, 0x01CB, CaseRange::Offset, -1},  // Nj
    {0x01CC, 0x01CC, CaseRange::Offset, -2},  // nj
    {0x01CD, 0x01DC, CaseRange::EvenPairs, 0},
    {0x01DD, 0x01DD, CaseRange::Offset, 0x018E - 0x01DD},
    {0x01DE, 0x01EF, CaseRange::OddPairs, 0},
    {0x01F2, 0x01F2, CaseRange::Offset, -1},  // Dz
    {0x01F3, 0x01F3, CaseRange::Offset, -2},  // dz
    {0x01F4, 0x01F5, CaseRange::OddPairs, 0},
    {0x01F8, 0x021F, CaseRange::OddPairs, 0},
    {0x0222, 0x0233, CaseRange::OddPairs, 0},
    {0x0246, 0x024F, CaseRange::OddPairs, 0},
    {0x0371, 0x0373, CaseRange::OddPairs, 0},
    {0x0377, 0x0377, CaseRange::Offset, -1},
    {0x037B, 0x037D, CaseRange::Offset, 0x03FD - 0x037B},
    {0x03AC, 0x03AC, CaseRange::Offset, 0x0386 - 0x03AC},
    {0x03AD, 0x03AF, CaseRange::Offset, 0x0388 - 0x03AD},
    {0x03B1, 0x03C1, CaseRange::Offset, -32},  // α..ρ
    {0x03C2, 0x03C2, CaseRange::Offset, 0x03A3 - 0x03C2},  // final sigma
    {0x03C3, 0x03CB, CaseRange::Offset, -32},  // σ..ϋ
    {0x03CC, 0x03CC, CaseRange::Offset, 0x038C - 0x03CC},
    {0x03CD, 0x03CE, CaseRange::Offset, 0x038E - 0x03CD},
    {0x03D8, 0x03EF, CaseRange::OddPairs, 0},
    {0x0430, 0x044F, CaseRange::Offset, -32},  // а..я
    {0x0450, 0x045F, CaseRange::Offset, -80},  // ѐ..џ
    {0x0460, 0x0481, CaseRange::OddPairs, 0},
    {0x048A, 0x04BF, CaseRange::OddPairs, 0},
    {0x04C1, 0x04CE, CaseRange::EvenPairs, 0},
    {0x04CF, 0x04CF, CaseRange::Offset, 0x04C0 - 0x04CF},
    {0x04D0, 0x052F, CaseRange::OddPairs, 0},
    {0x0561, 0x0586, CaseRange::Offset, -48},  // Armenian
    {0x1E00, 0x1E95, CaseRange::OddPairs, 0},
    {0x1EA0, 0x1EFF, CaseRange::OddPairs, 0},
    {0x2170, 0x217F, CaseRange::Offset, -16},  // small Roman numerals
    {0x24D0, 0x24E9, CaseRange::Offset, -26},  // circled small letters
    {0xFF41, 0xFF5A, CaseRange::Offset, -32},  // fullwidth a..z
};

char16_t UpperOf(char16_t c) {
    for (const CaseRange& range : kCaseRanges) {
        if (c < range.first) break;  // the table is in ascending order
        if (c > range.last) continue;
        switch (range.kind) {
            case CaseRange::Offset:
                return static_cast<char16_t>(c + range.delta);
            case CaseRange::OddPairs:
                return (c & 1) ? static_cast<char16_t>(c - 1) : c;
            case CaseRange::EvenPairs:
                return (c & 1) ? c : static_cast<char16_t>(c - 1);
        }
    }
    return c;
}

// The screen knows the line being typed while ReadLine runs.
struct EntryOnScreen {
    explicit EntryOnScreen(const Text& held) { BeginEntry(held); }
    ~EntryOnScreen() { EndEntry(); }
    EntryOnScreen(const EntryOnScreen&) = delete;
    EntryOnScreen& operator=(const EntryOnScreen&) = delete;
};

}  // namespace

bool KeyWaiting() { return HeadKeyPress().has_value(); }

Text ReadKey() {
    std::optional<KeyPress> key = HeadKeyPress();
    if (!key) return Text();
    queue.pop_front();
    return TextOf(*key);
}

void WaitForInput() { AwaitKeyboard(); }

Text ReadLine() {
    bool shownHere = false;
    if (!CursorVisible()) {
        SetCursorVisible(true);
        shownHere = true;
    }
    Text held;
    std::optional<EntryOnScreen> onScreen(std::in_place, held);
    for (;;) {
        std::optional<KeyPress> key = HeadKeyPress();
        if (!key) {
            if (!AwaitKeyboard()) {
                // No terminal to wait on: nothing can ever arrive.
                if (returnFromReadLineWhenIdle) return held;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            continue;
        }
        queue.pop_front();
        if (key->extended || key->code == 0) continue;
        char16_t c = key->code;
        if (c == 8) {
            if (held.empty()) continue;
            StepCursorBack();
            WriteText(TextView(u" "));
            StepCursorBack();
            held.pop_back();
        } else if (c == 13) {
            TakeTerminalChanges();  // the line stands as it is read
            NewLine();
            onScreen.reset();
            if (shownHere) SetCursorVisible(false);
            return held;
        } else if (c >= 32 && held.size() < kLineCapacity) {
            held.push_back(c);
            WriteText(TextView(&c, 1));
        }
        // Other control codes (Tab, Escape, Ctrl+C ...) do nothing.
    }
}

Text ToUpper(TextView text) {
    Text upper(text);
    for (char16_t& c : upper) c = UpperOf(c);
    return upper;
}

bool TextEquals(TextView a, TextView b) { return a.size() == b.size() && a == b; }

void SkipPasteInProgress(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (decoder.inPaste) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || !WaitForTerminal(static_cast<int>(left))) return;
        // Decoded only to find the end of the paste; the keys are never read.
        PullTerminalInput();
    }
}

void QueueKeyBytes(std::string_view bytes) { Decode(bytes); }

void QueueKeyEvent(const InputEvent& event) { queue.push_back(event); }

void QueueEventForTest(const InputEvent& event) { queue.push_back(event); }

void FeedKeyBytesForTest(std::string_view bytes) { Decode(bytes); }

void ResetInputForTest() {
    queue.clear();
    decoder = KeyDecoder{};
    returnFromReadLineWhenIdle = false;
}

size_t QueuedEventCountForTest() { return queue.size(); }

void ReturnFromReadLineWhenIdleForTest(bool on) { returnFromReadLineWhenIdle = on; }

}  // namespace console
