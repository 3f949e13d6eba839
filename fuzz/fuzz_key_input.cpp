// Fuzzes the keyboard path: terminal bytes through the key decoder, in chunks
// and with lone-ESC timeouts where the input says, then the line editor on the
// key presses that come out, on a small screen.
//
// Checked, each with an explicit abort:
// - the decoder gives the same key presses whatever the chunk sizes;
//   every event is a key press, a surrogate only ever comes as a whole pair,
//   and the decoder's own buffers stay within their capacities;
// - ReadLine returns exactly the line that the key presses type (Backspace,
//   Enter, ignored keys, the 10,000-character limit), never more than 10,000
//   characters, and leaves the cursor at column 1, inside the grid, with the
//   cursor's visibility as it was;
// - what the screen sends to the terminal holds no control but its own, and a
//   terminal that plays it shows what the grid holds.
//
// Input layout: byte 0 columns, byte 1 rows, byte 2 flags, bytes 3 and 4 the
// starting cursor (byte 4 also asks for a nearly full line), then chunks: a header byte (bit 7: the ESC timeout runs out
// before this chunk; bit 6: length in units of 16; bits 0-5: length) and the
// chunk's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/case_table.h"
#include "console/key_queue.h"
#include "console/line_editor.h"
#include "console/key_decoder.h"
#include "console/screen.h"
#include "console/text.h"
#include "fuzz/terminal_model.h"
#include "fuzz/terminal_stream_check.h"
#include "console/tests/memory_console.h"

namespace {

using console::InputEvent;
using console::KeyDecoder;
using console::Text;

constexpr size_t kLineCapacity = 10000;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_key_input: %s\n", what);
    std::abort();
}

void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

bool SameEvent(const InputEvent& a, const InputEvent& b) {
    return a.kind == b.kind && a.pressed == b.pressed && a.character == b.character &&
           a.scanCode == b.scanCode && a.leftAlt == b.leftAlt && a.rightAlt == b.rightAlt;
}

bool SameEvents(const std::vector<InputEvent>& a, const std::vector<InputEvent>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!SameEvent(a[i], b[i])) return false;
    }
    return true;
}

void CheckDecoder(const KeyDecoder& d) {
    Check(d.parameterCount <= KeyDecoder::kParameterCapacity, "decoder parameters beyond their capacity");
    Check(d.stringLength <= KeyDecoder::kStringCapacity + 1, "decoder string beyond its capacity");
    Check(d.bytesWanted >= 0 && d.bytesWanted <= 3, "decoder wants an impossible number of UTF-8 bytes");
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void CheckEvents(const std::vector<InputEvent>& events) {
    for (size_t i = 0; i < events.size(); ++i) {
        const InputEvent& e = events[i];
        Check(e.kind == InputEvent::Kind::Key && e.pressed, "the decoder made something else than a key press");
        if (IsHighSurrogate(e.character)) {
            Check(i + 1 < events.size() && IsLowSurrogate(events[i + 1].character), "a high surrogate without its pair");
            ++i;
        } else {
            Check(!IsLowSurrogate(e.character), "a low surrogate without its pair");
        }
    }
}

struct Chunk {
    bool timeoutBefore = false;
    std::string_view bytes;
};

bool IsLetterRowScanCode(uint8_t scan) {
    return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) || (scan >= 0x2C && scan <= 0x32);
}

// The lines that these key presses type, each ended by Enter; what follows the
// last Enter is no line.
std::vector<Text> TypedLines(const std::vector<InputEvent>& events) {
    std::vector<Text> lines;
    Text held;
    for (const InputEvent& e : events) {
        if (e.kind != InputEvent::Kind::Key || !e.pressed || e.character == 0) continue;
        if ((e.leftAlt || e.rightAlt) && IsLetterRowScanCode(e.scanCode)) continue;  // Alt+letter
        char16_t c = e.character;
        if (c == 8) {
            if (!held.empty()) held.pop_back();
        } else if (c == 13) {
            lines.push_back(held);
            held.clear();
        } else if (c >= 32 && held.size() < kLineCapacity) {
            held.push_back(c);
        }
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const int columns = 1 + data[0] % 20;
    const int rows = 1 + data[1] % 6;
    const uint8_t flags = data[2];
    const int repeats = 1 + (flags & 7);
    const bool utf8 = (flags & 8) != 0;
    const bool cursorHidden = (flags & 16) != 0;
    const bool startPending = (flags & 32) != 0;
    // Nine thousand key presses are slow: only a few inputs ask for them.
    const bool nearlyFull = (flags & 0xC0) == 0xC0 && data[4] >= 0xF0;
    const int startColumn = 1 + data[3] % columns;
    const int startRow = 1 + data[4] % rows;

    std::vector<Chunk> chunks;
    std::string all;
    for (size_t i = 5; i < size;) {
        uint8_t header = data[i++];
        size_t length = header & 0x3F;
        if (header & 0x40) length *= 16;
        if (length > size - i) length = size - i;
        chunks.push_back({(header & 0x80) != 0, std::string_view(reinterpret_cast<const char*>(data + i), length)});
        all.append(chunks.back().bytes);
        i += length;
    }

    // The same bytes in one piece and in the input's chunks give the same keys.
    {
        KeyDecoder whole;
        std::vector<InputEvent> once;
        console::DecodeKeyBytes(whole, all, once);
        console::EndPendingEscape(whole, once);
        KeyDecoder split;
        std::vector<InputEvent> pieces;
        for (const Chunk& chunk : chunks) {
            console::DecodeKeyBytes(split, chunk.bytes, pieces);
            CheckDecoder(split);
        }
        console::EndPendingEscape(split, pieces);
        Check(SameEvents(once, pieces), "chunk boundaries changed the decoded keys");
    }

    // With the ESC timeouts where the input puts them.
    KeyDecoder decoder;
    std::vector<InputEvent> events;
    for (const Chunk& chunk : chunks) {
        if (chunk.timeoutBefore) console::EndPendingEscape(decoder, events);
        console::DecodeKeyBytes(decoder, chunk.bytes, events);
        CheckDecoder(decoder);
    }
    console::EndPendingEscape(decoder, events);
    Check(!console::EscapePending(decoder), "an ESC still pending after its timeout");
    CheckEvents(events);

    // The line editor on those keys, repeated, on a small screen.
    std::vector<InputEvent> typed;
    if (nearlyFull) {
        InputEvent seven;
        seven.character = u'7';
        seven.scanCode = 0x08;
        typed.assign(kLineCapacity - 5, seven);
    }
    for (int r = 0; r < repeats; ++r) typed.insert(typed.end(), events.begin(), events.end());
    InputEvent enter;
    enter.character = 13;
    enter.scanCode = 0x1C;
    typed.push_back(enter);
    const std::vector<Text> expected = TypedLines(typed);

    console::StartOnMemory(columns, rows, utf8);
    fuzzcheck::TerminalModel terminal;
    terminal.Resize(columns, rows);
    console::ClearScreen();  // the terminal starts from a drawn screen
    if (startPending) {
        console::MoveCursor(columns, rows);
        console::WriteText(std::string_view("x"));
    } else {
        console::MoveCursor(startColumn, startRow);
    }
    console::SetCursorVisible(!cursorHidden);
    for (const InputEvent& e : typed) console::Keyboard().Queue(e);

    size_t line = 0;
    // Until every event typed has been read: those the terminal still holds
    // and those already in the key queue.
    while (!console::Keyboard().InputEnded() || console::QueuedEventCount() > 0) {
        Text got = console::ReadLine();
        Check(got.size() <= kLineCapacity, "ReadLine held more than 10,000 characters");
        Check(line < expected.size(), "ReadLine returned more lines than were typed");
        Check(got == expected[line], "ReadLine returned another line than was typed");
        ++line;
        auto [column, row] = console::CursorPosition();
        auto [gridColumns, gridRows] = console::ScreenSize();
        Check(gridColumns == columns && gridRows == rows, "the line editor changed the screen size");
        Check(column == 1 && row >= 1 && row <= rows, "the cursor is not at column 1 after Enter");
        Check(!console::ScrollPending(), "a scroll is still pending after Enter");
        const console::ConsoleState& s = console::Screen();
        Check(s.cursorColumn >= 1 && s.cursorColumn <= s.columns && s.cursorRow >= 1 && s.cursorRow <= s.rows,
              "the cursor left the grid");
        Check(s.cells.size() == static_cast<size_t>(s.columns) * s.rows, "the grid lost cells");
        Check(console::CursorVisible() == !cursorHidden, "ReadLine left the cursor's visibility changed");
        std::string stream = console::Rendered();
        fuzzcheck::CheckTerminalStream(stream, columns, rows, utf8);
        terminal.Play(stream);
        Check(terminal.fault == nullptr, terminal.fault ? terminal.fault : "");
        const char* picture = fuzzcheck::CompareWithGrid(terminal, utf8);
        Check(picture == nullptr, picture ? picture : "");
    }
    Check(line == expected.size(), "ReadLine returned fewer lines than were typed");
    console::StartOnMemory(80, 25);
    return 0;
}
