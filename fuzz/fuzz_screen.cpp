// Fuzzes the screen grid: any sequence of WriteText (any codes), NewLine,
// TabTo, SetColor and MoveCursor with any arguments, clears, size requests,
// terminal resizes and numbers, on small grids.
//
// Checked after every operation, each with an explicit abort:
// - the grid: its size within 1..65,535 a side and its cells all there, the
//   cursor inside it, (1, rows) while a scroll is pending, colours 0..15,
//   CellAt valid inside and harmless outside;
// - a plain model of the grid (wrapping, the deferred scroll, tabs, colours)
//   agrees cell by cell, cursor and pending scroll included;
// - a resize keeps what fits, as few top rows dropped (into the history) as
//   keep the cursor's row, and rows added come back from the history first;
// - the history holds the rows that left the top, oldest first, within its
//   bound;
// - what the screen sends to the terminal holds no control but its own, and a
//   terminal that plays it shows what the grid holds, the cursor included.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/number_output.h"
#include "console/screen.h"
#include "console/text.h"
#include "fuzz/terminal_model.h"
#include "fuzz/terminal_stream_check.h"
#include "numbers/number_format.h"
#include "console/tests/memory_console.h"

namespace {

using console::Cell;
using console::ConsoleState;

constexpr long long kMaxCells = 1LL << 22;

[[noreturn]] void Fail(const char* what, int step) {
    const ConsoleState& s = console::Screen();
    std::fprintf(stderr, "fuzz_screen: %s (operation %d; grid %dx%d, cursor %d,%d, pending %d)\n", what, step,
                 s.columns, s.rows, s.cursorColumn, s.cursorRow, s.scrollPending ? 1 : 0);
    std::abort();
}

// The grid as the screen is meant to keep it.
struct Model {
    int columns = 1, rows = 1;
    int column = 1, row = 1;
    bool pending = false;
    int foreground = 7, background = 0;
    std::vector<Cell> cells;
    std::deque<std::vector<Cell>> history;
    size_t historyCells = 0;

    uint8_t Attribute() const { return static_cast<uint8_t>(foreground + 16 * background); }
    Cell& At(int c, int r) { return cells[static_cast<size_t>(r - 1) * columns + (c - 1)]; }

    void TakeFrom(const ConsoleState& s) {
        columns = s.columns;
        rows = s.rows;
        column = s.cursorColumn;
        row = s.cursorRow;
        pending = s.scrollPending;
        foreground = s.foreground;
        background = s.background;
        cells = s.cells;
        history = s.history;
        historyCells = 0;
        for (const auto& line : history) historyCells += line.size();
    }

    void Keep(const Cell* row, int count) {
        history.emplace_back(row, row + count);
        historyCells += static_cast<size_t>(count);
        while (historyCells > console::kMaxHistoryCells && !history.empty()) {
            historyCells -= history.front().size();
            history.pop_front();
        }
    }

    void Scroll() {
        Keep(cells.data(), columns);
        std::copy(cells.begin() + columns, cells.end(), cells.begin());
        std::fill(cells.end() - columns, cells.end(), Cell{u' ', Attribute()});
    }

    void Put(char16_t code) {
        if (pending) {
            pending = false;
            Scroll();
        }
        At(column, row) = Cell{code, Attribute()};
        if (++column > columns) {
            column = 1;
            if (row < rows)
                ++row;
            else
                pending = true;
        }
    }

    void NewLine() {
        if (row < rows) {
            ++row;
        } else {
            if (pending) Scroll();
            pending = false;
            Scroll();
        }
        column = 1;
    }

    void TabTo(int target) {
        if (target < 1) return;
        int c = pending ? 1 : column;
        if (target < c) {
            NewLine();
            c = 1;
        }
        for (int i = c; i < target; ++i) Put(u' ');
    }

    void Clear() {
        std::fill(cells.begin(), cells.end(), Cell{u' ', Attribute()});
        column = row = 1;
        pending = false;
    }

    void SetColor(int f, int b) {
        if (f >= 0 && f <= 15) foreground = f;
        if (b >= 0 && b <= 15) background = b;
    }

    void MoveCursor(int c, int r) {
        if (c >= 1 && c <= columns) column = c;
        if (r >= 1 && r <= rows) row = r;
        pending = false;
    }
};

// Reads the operations' arguments from the input.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool Done() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int32_t Int32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return static_cast<int32_t>(v);
    }
    // Mostly small values around the grid's range; now and then any int.
    int Coordinate() {
        uint8_t b = Byte();
        if (b == 0xFF) return Int32();
        return static_cast<int>(b) - 2;
    }
};

bool SameCells(const std::vector<Cell>& a, const std::vector<Cell>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].character != b[i].character || a[i].attribute != b[i].attribute) return false;
    }
    return true;
}

void CheckGrid(const Model& model, bool compareWithModel, int step) {
    const ConsoleState& s = console::Screen();
    if (s.columns < 1 || s.columns > 65535 || s.rows < 1 || s.rows > 65535 ||
        static_cast<long long>(s.columns) * s.rows > kMaxCells) {
        Fail("grid size out of range", step);
    }
    if (s.cells.size() != static_cast<size_t>(s.columns) * s.rows) Fail("grid cells missing", step);
    if (s.cursorColumn < 1 || s.cursorColumn > s.columns || s.cursorRow < 1 || s.cursorRow > s.rows) {
        Fail("cursor outside the grid", step);
    }
    auto [column, row] = console::CursorPosition();
    if (column < 1 || column > s.columns || row < 1 || row > s.rows) Fail("CursorPosition outside the grid", step);
    if (console::ScrollPending() && (column != 1 || row != s.rows)) Fail("pending scroll not shown at (1, rows)", step);
    if (s.foreground < 0 || s.foreground > 15 || s.background < 0 || s.background > 15) Fail("colour out of range", step);
    if (console::ScreenSize() != std::pair<int, int>{s.columns, s.rows}) Fail("ScreenSize disagrees", step);
    if (!compareWithModel) return;

    if (model.columns != s.columns || model.rows != s.rows) Fail("grid size differs from the model", step);
    if (model.column != s.cursorColumn || model.row != s.cursorRow || model.pending != s.scrollPending) {
        Fail("cursor differs from the model", step);
    }
    if (model.foreground != s.foreground || model.background != s.background) Fail("colours differ from the model", step);
    for (size_t i = 0; i < s.cells.size(); ++i) {
        if (s.cells[i].character != model.cells[i].character || s.cells[i].attribute != model.cells[i].attribute) {
            Fail("a cell differs from the model", step);
        }
    }
    if (model.history.size() != s.history.size()) Fail("the history differs from the model", step);
    size_t historyCells = 0;
    for (size_t i = 0; i < s.history.size(); ++i) {
        if (!SameCells(model.history[i], s.history[i])) Fail("the history differs from the model", step);
        historyCells += s.history[i].size();
    }
    if (historyCells > console::kMaxHistoryCells) Fail("the history holds more cells than its bound", step);
}

void CheckCellAt(int column, int row, int step) {
    const ConsoleState& s = console::Screen();
    const Cell& cell = console::CellAt(column, row);
    bool inside = column >= 1 && column <= s.columns && row >= 1 && row <= s.rows;
    if (inside && &cell != &s.cells[static_cast<size_t>(row - 1) * s.columns + (column - 1)]) {
        Fail("CellAt gives another cell", step);
    }
    if (!inside && (&cell >= s.cells.data() && &cell < s.cells.data() + s.cells.size())) {
        Fail("CellAt outside the grid gives a grid cell", step);
    }
}

// What a resize keeps: the cells that fit, the top rows dropped into the
// history only as far as the cursor's row needs, rows added taken back from
// the end of the history at the top, blanks in the current colours
// elsewhere. Brings the model's history along.
void CheckResize(Model& before, int step) {
    const ConsoleState& s = console::Screen();
    int dropped = std::max(0, before.row - s.rows);
    for (int r = 1; r <= dropped; ++r) before.Keep(&before.At(1, r), before.columns);
    int pulled = s.rows > before.rows ? static_cast<int>(std::min<size_t>(s.rows - before.rows, before.history.size())) : 0;
    Cell blank{u' ', before.Attribute()};
    for (int r = 1; r <= s.rows; ++r) {
        const std::vector<Cell>* line = r <= pulled ? &before.history[before.history.size() - pulled + (r - 1)] : nullptr;
        for (int c = 1; c <= s.columns; ++c) {
            const Cell& got = s.cells[static_cast<size_t>(r - 1) * s.columns + (c - 1)];
            const Cell* want = &blank;
            if (line != nullptr) {
                if (static_cast<size_t>(c) <= line->size()) want = &(*line)[c - 1];
            } else if (c <= before.columns && r - pulled + dropped <= before.rows) {
                want = &before.cells[static_cast<size_t>(r - pulled + dropped - 1) * before.columns + (c - 1)];
            }
            if (got.character != want->character || got.attribute != want->attribute) {
                Fail("a resize lost or changed a cell that fits", step);
            }
        }
    }
    for (int r = 0; r < pulled; ++r) {
        before.historyCells -= before.history.back().size();
        before.history.pop_back();
    }
    if (before.history.size() != s.history.size()) Fail("a resize left another history", step);
    for (size_t i = 0; i < s.history.size(); ++i) {
        if (!SameCells(before.history[i], s.history[i])) Fail("a resize left another history", step);
    }
}

// Sizes from the input: mostly small, now and then any int.
std::pair<int, int> SizeFrom(Reader& in) {
    uint8_t kind = in.Byte();
    if (kind == 0xFF) return {in.Int32(), in.Int32()};
    return {static_cast<int>(in.Byte() % 24) - 1, static_cast<int>(in.Byte() % 10) - 1};
}

// A grid this large would make every later step slow; it is checked without
// the model and then brought back to a small size.
bool TooLarge() {
    const ConsoleState& s = console::Screen();
    return static_cast<long long>(s.columns) * s.rows > 4096;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    Reader in{data, size};
    const int columns = 1 + in.Byte() % 16;
    const int rows = 1 + in.Byte() % 8;
    const bool utf8 = (in.Byte() & 1) != 0;
    console::StartOnMemory(columns, rows, utf8);
    fuzzcheck::TerminalModel terminal;
    terminal.Resize(columns, rows);
    console::ClearScreen();  // the terminal starts from a drawn screen
    terminal.Play(console::Rendered());
    Model model;
    model.TakeFrom(console::Screen());

    for (int step = 0; !in.Done() && step < 400; ++step) {
        uint8_t op = in.Byte();
        switch (op % 12) {
            case 0: {  // WriteText of any 16-bit codes
                size_t n = in.Byte() % 48;
                console::Text text;
                for (size_t i = 0; i < n; ++i) text.push_back(static_cast<char16_t>(in.Byte() << 8 | in.Byte()));
                console::WriteText(console::TextView(text));
                for (char16_t c : text) model.Put(c);
                break;
            }
            case 1: {  // WriteText of bytes
                size_t n = in.Byte() % 64;
                std::string bytes;
                for (size_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>(in.Byte()));
                console::WriteText(std::string_view(bytes));
                for (char c : bytes) model.Put(static_cast<unsigned char>(c));
                break;
            }
            case 2:
                console::NewLine();
                model.NewLine();
                break;
            case 3: {  // TabTo: any int below 1; columns far past the edge only up to a few thousand
                int target = (op & 0x80) ? in.Int32() : in.Coordinate();
                if (target > 3000) target = target % 3000;
                console::TabTo(target);
                model.TabTo(target);
                break;
            }
            case 4: {
                int f = (op & 0x80) ? in.Int32() : static_cast<int>(in.Byte()) - 2;
                int b = (op & 0x80) ? in.Int32() : static_cast<int>(in.Byte()) - 2;
                console::SetColor(f, b);
                model.SetColor(f, b);
                break;
            }
            case 5: {
                int c = in.Coordinate();
                int r = in.Coordinate();
                console::MoveCursor(c, r);
                model.MoveCursor(c, r);
                break;
            }
            case 6: {  // the terminal changed size
                auto [c, r] = SizeFrom(in);
                console::ResizeScreen(c, r);
                if (!TooLarge()) {
                    CheckResize(model, step);
                    model.TakeFrom(console::Screen());
                }
                break;
            }
            case 7: {  // the program asks for a size (no terminal answers)
                auto [c, r] = SizeFrom(in);
                const ConsoleState& s = console::Screen();
                int oldColumns = s.columns, oldRows = s.rows;
                console::SetScreenSize(c, r);
                bool inRange = c >= 1 && c <= 65535 && r >= 1 && r <= 65535;
                int wantColumns = inRange ? c : oldColumns;
                int wantRows = inRange ? r : oldRows;
                if (static_cast<long long>(wantColumns) * wantRows <= kMaxCells &&
                    console::ScreenSize() != std::pair<int, int>{wantColumns, wantRows}) {
                    Fail("SetScreenSize did not take a size it can hold", step);
                }
                if (!TooLarge()) {
                    model.columns = console::Screen().columns;
                    model.rows = console::Screen().rows;
                    model.cells.assign(static_cast<size_t>(model.columns) * model.rows, Cell{});
                    model.history.clear();
                    model.historyCells = 0;
                    model.Clear();
                }
                break;
            }
            case 8:
                console::ClearScreen();
                model.Clear();
                break;
            case 9:
                console::SetCursorVisible((op & 0x80) != 0);
                break;
            case 10: {  // a number, as the reports write them
                double d;
                uint8_t bytes[8];
                for (uint8_t& b : bytes) b = in.Byte();
                std::memcpy(&d, bytes, sizeof d);
                console::WriteNumber(d);
                for (char c : numbers::FormatNumber(d) + " ") model.Put(static_cast<unsigned char>(c));
                break;
            }
            case 11: {
                int c = in.Coordinate();
                int r = in.Coordinate();
                CheckCellAt(c, r, step);
                break;
            }
        }
        const bool large = TooLarge();
        CheckGrid(model, !large, step);
        const ConsoleState& s = console::Screen();
        std::string stream = console::Rendered();
        fuzzcheck::CheckTerminalStream(stream, s.columns, s.rows, utf8);
        if (large) {
            terminal.Resize(0, 0);  // too large to play; drawn whole again below
            console::ResizeScreen(columns, rows);
            model.TakeFrom(console::Screen());
            stream = console::Rendered();
            fuzzcheck::CheckTerminalStream(stream, columns, rows, utf8);
        }
        if (terminal.columns != s.columns || terminal.rows != s.rows) terminal.Resize(s.columns, s.rows);
        terminal.Play(stream);
        if (terminal.fault != nullptr) Fail(terminal.fault, step);
        if (const char* fault = fuzzcheck::CompareWithGrid(terminal, utf8)) Fail(fault, step);
    }
    return 0;
}
