/*
 * Drawing calls go through the renderer, whose callback appends the sent text to one string that
 * TakeOutput empties. Input runs the other way: Type and Queue append to one ordered list, and
 * PullInput hands over its entries from the front. A size change is only noted by Resize until
 * TakeChanges reports it.
 */
#include "console/memory_terminal.h"

namespace console {

MemoryTerminal::MemoryTerminal(int columns, int rows, bool utf8)
    : columns_(columns),
      rows_(rows),
      renderer_(
          [this](const std::string& text) {
              sent_ += text;
              return true;
          },
          utf8) {}

void MemoryTerminal::Type(std::string_view bytes) {
    // Bytes and events never share an entry, which keeps their order: typing a, then b, queueing
    // an event and typing c gives three entries: ab, the event, c.
    if (typed_.empty() || !typed_.back().events.empty()) typed_.emplace_back();
    typed_.back().bytes += bytes;
}

void MemoryTerminal::Queue(const InputEvent& event) {
    if (typed_.empty() || !typed_.back().bytes.empty()) typed_.emplace_back();
    typed_.back().events.push_back(event);
}

void MemoryTerminal::Resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    resized_ = true;
}

std::string MemoryTerminal::TakeOutput() {
    std::string text;
    text.swap(sent_);
    return text;
}

void MemoryTerminal::DrawCells(const ConsoleState& grid, int column, int row, int count) {
    renderer_.DrawCells(grid, column, row, count);
}

void MemoryTerminal::DrawScroll(const ConsoleState& grid) { renderer_.DrawScroll(grid); }

void MemoryTerminal::DrawClear(const ConsoleState& grid) { renderer_.DrawClear(grid); }

void MemoryTerminal::DrawWholeScreen(const ConsoleState& grid) { renderer_.DrawWholeScreen(grid); }

void MemoryTerminal::Flush(const ConsoleState& grid) { renderer_.Flush(grid); }

std::pair<int, int> MemoryTerminal::Size() { return {columns_, rows_}; }

// Like a terminal whose size cannot be learned: the grid takes the size asked.
std::pair<int, int> MemoryTerminal::RequestSize(const ConsoleState&, int, int) { return {0, 0}; }

TerminalChanges MemoryTerminal::TakeChanges(const ConsoleState&) {
    TerminalChanges changes;
    // Two resizes between calls give one report, with the last size.
    if (!resized_) return changes;
    resized_ = false;
    changes.resized = true;
    changes.columns = columns_;
    changes.rows = rows_;
    return changes;
}

// Returns at once whatever the timeout, even a negative one, since it only looks at the list.
WaitResult MemoryTerminal::WaitForInput(int) { return typed_.empty() ? WaitResult::Timeout : WaitResult::Input; }

bool MemoryTerminal::PullInput(KeyInput& input) {
    if (typed_.empty()) return false;
    input = std::move(typed_.front());
    typed_.erase(typed_.begin());
    return true;
}

bool MemoryTerminal::InputEnded() { return typed_.empty(); }

void MemoryTerminal::Finish(const ConsoleState& grid, bool) { renderer_.DrawFinalCursor(grid); }

}  // namespace console
