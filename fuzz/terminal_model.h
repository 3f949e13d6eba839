// For the fuzz targets: a small terminal that plays the renderer's bytes, so
// that what a terminal would show can be compared with the grid.
//
// It knows exactly the sequences the renderer sends (terminal_stream_check.h
// has already vetted the bytes) and behaves as an ECMA-48 terminal with
// automatic wrap and background-colour erase: a character written into the
// last column leaves the cursor there with a wrap pending, which a carriage
// return ends; a clear, an erase of the row and a line feed on the last row
// blank in the current colours. A line feed keeps the column.
// The renderer never leans on the pending wrap (after the last column it
// positions the cursor again), so a character or a line feed met while a wrap
// is pending counts as a fault: terminals differ there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/glyph.h"
#include "console/screen.h"

namespace fuzzcheck {

struct TerminalModel {
    struct Cell {
        std::string glyph = "\x01";  // not drawn yet
        int attribute = 0;
    };
    int columns = 0, rows = 0;
    int column = 1, row = 1;
    bool wrapPending = false;
    bool cursorShown = true;
    int attribute = 7;
    std::vector<Cell> cells;
    const char* fault = nullptr;

    // A new size: everything unknown until drawn again.
    void Resize(int newColumns, int newRows) {
        columns = newColumns;
        rows = newRows;
        cells.assign(static_cast<size_t>(columns) * rows, Cell{});
        if (column > columns) column = columns;
        if (row > rows) row = rows;
        wrapPending = false;
    }

    Cell& At(int c, int r) { return cells[static_cast<size_t>(r - 1) * columns + (c - 1)]; }

    void Blank(size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) cells[i] = Cell{" ", attribute};
    }

    void LineFeed() {
        if (row < rows) {
            ++row;
            return;
        }
        cells.erase(cells.begin(), cells.begin() + columns);
        cells.resize(static_cast<size_t>(columns) * rows);
        Blank(cells.size() - columns, cells.size());
    }

    void Glyph(std::string_view glyph) {
        if (wrapPending) {
            fault = "a character written while the terminal waits to wrap";
            return;
        }
        At(column, row) = Cell{std::string(glyph), attribute};
        if (column == columns)
            wrapPending = true;
        else
            ++column;
    }

    static long Number(std::string_view s, size_t& i) {
        long v = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
        return v;
    }

    static int ColourNumber(long code) {
        static constexpr int kCodes[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
        for (int n = 0; n < 16; ++n) {
            if (kCodes[n] == code) return n;
        }
        return 0;
    }

    // Plays bytes that CheckTerminalStream has accepted.
    void Play(std::string_view s) {
        size_t i = 0;
        while (i < s.size() && fault == nullptr) {
            unsigned char b = static_cast<unsigned char>(s[i]);
            if (b == '\n') {
                if (wrapPending) fault = "a line feed while the terminal waits to wrap";
                LineFeed();
                ++i;
            } else if (b == '\r') {
                column = 1;
                wrapPending = false;
                ++i;
            } else if (b == 0x1B) {
                i += 2;  // ESC [
                if (s.substr(i).starts_with("?25")) {
                    cursorShown = s[i + 3] == 'h';
                    i += 4;
                    continue;
                }
                long p[4] = {};
                size_t count = 0;
                while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                    p[count++] = Number(s, i);
                    if (i < s.size() && s[i] == ';') ++i;
                }
                char final = s[i++];
                if (final == 'H') {
                    row = count == 2 ? static_cast<int>(p[0]) : 1;
                    column = count == 2 ? static_cast<int>(p[1]) : 1;
                    wrapPending = false;
                } else if (final == 'J') {
                    Blank(0, cells.size());
                } else if (final == 'K') {
                    Blank(static_cast<size_t>(row - 1) * columns, static_cast<size_t>(row) * columns);
                } else if (final == 'm') {
                    attribute = ColourNumber(p[0]) + 16 * ColourNumber(p[1] - 10);
                }
            } else if (b >= 0xC0) {
                Glyph(s.substr(i, 2));
                i += 2;
            } else {
                Glyph(s.substr(i, 1));
                ++i;
            }
        }
    }
};

// Whether the terminal shows every cell as the grid holds it (a blank by its
// background alone) and the cursor where the grid has it; the fault if not.
inline const char* CompareWithGrid(const TerminalModel& terminal, bool utf8) {
    const console::ConsoleState& s = console::Screen();
    if (terminal.columns != s.columns || terminal.rows != s.rows) return "the terminal has another size than the grid";
    for (int r = 1; r <= s.rows; ++r) {
        for (int c = 1; c <= s.columns; ++c) {
            size_t i = static_cast<size_t>(r - 1) * s.columns + (c - 1);
            const console::Cell& want = s.cells[i];
            const TerminalModel::Cell& got = terminal.cells[i];
            std::string glyph = console::GlyphOf(want.character, utf8);
            bool sameColours = glyph == " " ? (got.attribute >> 4) == (want.attribute >> 4)
                                            : got.attribute == want.attribute;
            if (got.glyph != glyph || !sameColours) {
                std::fprintf(stderr, "cell %d,%d: grid %04X attribute %d, terminal \"%s\" attribute %d\n", c, r,
                             static_cast<unsigned>(want.character), want.attribute, got.glyph.c_str(), got.attribute);
                return "the terminal shows another cell than the grid holds";
            }
        }
    }
    if (terminal.cursorShown != s.cursorVisible) return "the terminal's cursor visibility differs from the grid's";
    if (s.cursorVisible) {
        auto [column, row] = console::CursorPosition();
        if (terminal.column != column || terminal.row != row || terminal.wrapPending) {
            return "the terminal shows the cursor elsewhere than the grid has it";
        }
    }
    return nullptr;
}

}  // namespace fuzzcheck
