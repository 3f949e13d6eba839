// The line editor. The screen knows the line while it is typed (BeginEntry),
// so that a resize lays it out again; keys come from the key queue.
#include "console/line_editor.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <thread>

#include "console/key_queue.h"
#include "console/screen.h"
#include "console/session.h"

namespace console {
namespace {

// The line editor holds at most this many characters (the Enter not counted).
constexpr size_t kLineCapacity = 10000;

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

// The screen knows the line being typed while ReadLine runs.
struct EntryOnScreen {
    explicit EntryOnScreen(const Text& held) { BeginEntry(held); }
    ~EntryOnScreen() { EndEntry(); }
    EntryOnScreen(const EntryOnScreen&) = delete;
    EntryOnScreen& operator=(const EntryOnScreen&) = delete;
};

}  // namespace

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
                // No terminal to wait on. When no key can ever come (a
                // terminal in memory whose keys are used up) the line ends.
                if (TerminalInputEnded()) return held;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            continue;
        }
        DropKeyPress();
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

}  // namespace console
