// A terminal in memory: the back end for tests. It shows the grid through the
// ECMA-48 renderer into a string, delivers the keys it is given, and changes
// size when told to, as a terminal would. Whoever starts the console on it
// stops the console on it (StopConsole) before it goes away.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/back_end.h"
#include "console/renderer.h"

namespace console {

class MemoryTerminal final : public BackEnd {
public:
    // A terminal of columns x rows; utf8: whether it takes UTF-8.
    MemoryTerminal(int columns, int rows, bool utf8 = true);
    MemoryTerminal(const MemoryTerminal&) = delete;
    MemoryTerminal& operator=(const MemoryTerminal&) = delete;

    // Bytes typed at the terminal, as a terminal sends them.
    void Type(std::string_view bytes);
    // An event of a console's own input queue.
    void Queue(const InputEvent& event);
    // The terminal takes columns x rows; the grid learns it at its next look.
    void Resize(int columns, int rows);
    // What was sent to the terminal since the last call (flushed output only).
    std::string TakeOutput();

    void DrawCells(const ConsoleState& grid, int column, int row, int count) override;
    void DrawScroll(const ConsoleState& grid) override;
    void DrawClear(const ConsoleState& grid) override;
    void DrawWholeScreen(const ConsoleState& grid) override;
    void Flush(const ConsoleState& grid) override;
    std::pair<int, int> Size() override;
    std::pair<int, int> RequestSize(const ConsoleState& grid, int columns, int rows) override;
    TerminalChanges TakeChanges(const ConsoleState& grid) override;
    WaitResult WaitForInput(int timeoutMs) override;
    bool PullInput(KeyInput& input) override;
    // Once everything typed has been taken, no key can come.
    bool InputEnded() override;
    void Finish(const ConsoleState& grid, bool atExit) override;

private:
    int columns_;
    int rows_;
    bool resized_ = false;
    std::string sent_;
    Ecma48Renderer renderer_;
    // What was typed and not yet taken, in order: bytes and events alike.
    std::vector<KeyInput> typed_;
};

}  // namespace console
