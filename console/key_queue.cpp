// The keyboard: the queue of key events and the key tests of the main loop.
//
// Bytes from the terminal go through the key decoder into the queue of
// events; the key classes (key_press.h) then look at the head of the queue. Nothing here
// spins: when no key is queued, the wait is a blocking wait on the terminal.
#include "console/key_queue.h"

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

#include "console/key_decoder.h"
#include "console/key_press.h"
#include "console/session.h"

namespace console {
namespace {

using Clock = std::chrono::steady_clock;

std::deque<InputEvent> queue;
KeyDecoder decoder;
Clock::time_point pendingEscapeSince;  // the last byte that left an ESC pending

// Removes the events at the head of the queue that are no key presses and
// classifies the key press found there, which stays in the queue.
std::optional<KeyPress> ClassifyHead() {
    while (!queue.empty()) {
        if (std::optional<KeyPress> key = KeyPressOf(queue.front())) return key;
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

Text TextOf(const KeyPress& key) {
    if (key.extended) return Text{char16_t(0), key.code};
    return Text(1, key.code);
}

}  // namespace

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

bool KeyWaiting() { return HeadKeyPress().has_value(); }

Text ReadKey() {
    std::optional<KeyPress> key = HeadKeyPress();
    if (!key) return Text();
    queue.pop_front();
    return TextOf(*key);
}

void WaitForInput() { AwaitKeyboard(); }

void DropKeyPress() {
    if (!queue.empty()) queue.pop_front();
}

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

void ResetKeyQueue() {
    queue.clear();
    decoder = KeyDecoder{};
}

size_t QueuedEventCount() { return queue.size(); }

}  // namespace console
