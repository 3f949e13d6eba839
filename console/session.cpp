// The console session: which back end stands behind the grid, and the calls
// between the grid, the key queue and it.
#include "console/session.h"

#include <chrono>
#include <cstdlib>

#include "console/key_queue.h"
#include "console/screen.h"

namespace console {
namespace {

// No terminal: nothing is drawn, no key arrives, no size is known.
class NoTerminal final : public BackEnd {
public:
    void DrawCells(const ConsoleState&, int, int, int) override {}
    void DrawScroll(const ConsoleState&) override {}
    void DrawClear(const ConsoleState&) override {}
    void DrawWholeScreen(const ConsoleState&) override {}
    void Flush(const ConsoleState&) override {}
    std::pair<int, int> Size() override { return {0, 0}; }
    std::pair<int, int> RequestSize(const ConsoleState&, int, int) override { return {0, 0}; }
    TerminalChanges TakeChanges(const ConsoleState&) override { return {}; }
    // With no terminal even a negative timeout ends at once: WaitForTerminal gets Timeout and
    // returns false instead of blocking forever.
    WaitResult WaitForInput(int) override { return WaitResult::Timeout; }
    bool PullInput(KeyInput&) override { return false; }
    void Finish(const ConsoleState&, bool) override {}
};

NoTerminal noTerminal;
// Never null, so the calls below use it unchecked; without a terminal they land in noTerminal's
// empty overrides.
BackEnd* current = &noTerminal;

// Looks up current at exit, not at registration, so a back end already taken out by StopConsole is
// not touched. After EndProgram this is a second Finish, with true following false.
void FinishAtExit() { current->Finish(Screen(), true); }

void Hand(KeyInput& input) {
    if (!input.bytes.empty()) QueueKeyBytes(input.bytes);
    for (const InputEvent& event : input.events) QueueKeyEvent(event);
}

}  // namespace

bool StartConsole() {
    // Stays null when opening fails, so a later call tries again; after a success further calls
    // leave the grid and the key queue alone.
    static BackEnd* platform = nullptr;
    if (platform != nullptr) return true;
    platform = OpenPlatformTerminal();
    if (platform == nullptr) return false;
    auto [columns, rows] = platform->Size();
    if (columns == 0) {
        columns = 80;
        rows = 25;
    }
    StartScreen(columns, rows);
    ResetKeyQueue();
    current = platform;
    std::atexit(FinishAtExit);
    return true;
}

void StartConsole(BackEnd& backEnd) {
    current = &noTerminal;
    auto [columns, rows] = backEnd.Size();
    StartScreen(columns, rows);
    ResetKeyQueue();
    current = &backEnd;
}

void StopConsole(BackEnd& backEnd) {
    // A back end stopped after another has taken over must not detach the newer one.
    if (current == &backEnd) current = &noTerminal;
}

const char* NoTerminalMessage() { return PlatformNoTerminalMessage(); }

BackEnd& Terminal() { return *current; }

void FlushScreen() { current->Flush(Screen()); }

bool WaitForTerminal(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    TakeTerminalChanges();
    FlushScreen();
    // Fixed once before the loop, so terminal changes do not lengthen the wait: with 500 ms and a
    // change after 200, the next round waits about 300. Less than a millisecond left is cut to 0,
    // which makes a last check without blocking.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        }
        switch (current->WaitForInput(wait)) {
            case WaitResult::Input:
                return true;
            case WaitResult::Timeout:
                return false;
            case WaitResult::Changed:
                // Taking the change only draws the grid again; the flush is needed to send that
                // before the next wait blocks.
                TakeTerminalChanges();
                FlushScreen();
                break;
        }
    }
}

bool PullTerminalInput() {
    TakeTerminalChanges();
    KeyInput input;
    if (!current->PullInput(input)) return false;
    Hand(input);
    return true;
}

bool TerminalInputEnded() { return current->InputEnded(); }

void TakeTerminalChanges() {
    // A nested call returns at once, so no second resize can start while ResizeScreen is
    // rebuilding the cells.
    static bool taking = false;
    if (taking) return;
    taking = true;
    TerminalChanges changes = current->TakeChanges(Screen());
    // A resize already ends in DrawWholeScreen, so when both flags are set the screen is drawn
    // again just once.
    if (changes.resized) {
        ResizeScreen(changes.columns, changes.rows);  // draws everything again
    } else if (changes.drawAgain) {
        // After a stop the shell has had the terminal: everything is drawn again.
        current->DrawWholeScreen(Screen());
    }
    taking = false;
}

// The grid is not changed here; SetScreenSize applies the answer, and on (0, 0) falls back to the
// size asked for, or the old one if that is out of range.
std::pair<int, int> RequestTerminalSize(int columns, int rows) {
    return current->RequestSize(Screen(), columns, rows);
}

void EndProgram(int status) {
    // The rest of a paste that ended the program is not left for the shell.
    SkipPasteInProgress(1000);
    current->Finish(Screen(), false);
    std::exit(status);
}

}  // namespace console
