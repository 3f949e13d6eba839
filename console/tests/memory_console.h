// The console on a terminal in memory, for tests: one terminal at a time,
// started afresh by each test that needs one.
#pragma once

#include <memory>
#include <string>

#include "console/memory_terminal.h"
#include "console/session.h"

namespace console {

inline std::unique_ptr<MemoryTerminal>& MemoryConsole() {
    static std::unique_ptr<MemoryTerminal> terminal;
    return terminal;
}

// A fresh grid of columns x rows on a fresh terminal, with an empty key queue.
inline MemoryTerminal& StartOnMemory(int columns, int rows, bool utf8 = true) {
    if (MemoryConsole()) StopConsole(*MemoryConsole());
    MemoryConsole().reset();
    MemoryConsole() = std::make_unique<MemoryTerminal>(columns, rows, utf8);
    StartConsole(*MemoryConsole());
    return *MemoryConsole();
}

// The terminal in use: its keyboard takes what a test types.
inline MemoryTerminal& Keyboard() {
    if (!MemoryConsole()) StartOnMemory(80, 25);
    return *MemoryConsole();
}

// Everything staged goes out; what the terminal got since the last call.
inline std::string Rendered() {
    FlushScreen();
    return Keyboard().TakeOutput();
}

}  // namespace console
