// The ECMA-48 renderer, on the terminal in memory: the bytes it sends make an
// ECMA-48 terminal show what the grid holds, and no more than what changed.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "console/glyph.h"
#include "console/screen.h"
#include "console/tests/memory_console.h"

namespace console {
namespace {

using Position = std::pair<int, int>;

// 80 distinct characters, so a shifted row shows.
std::string FullRow() {
    // Runs from '!' (33) to 'p' (112), all printable ASCII without a space, so no cell of this row
    // can pass for a blank one.
    std::string text;
    for (int i = 0; i < 80; ++i) text += static_cast<char>('!' + i);
    return text;
}

// A small ECMA-48 terminal with autowrap: just enough to replay what the
// renderer sends and compare the result with the grid. A line feed keeps the
// column (no ONLCR), so the renderer must return to column 1 itself.
struct TerminalModel {
    // The defaults are deliberate garbage: a cell the renderer fails to paint keeps its "#" in 3
    // on 5 and shows up in the comparison.
    struct Shown {
        std::string glyph = "#";
        int foreground = 3, background = 5;
    };
    int columns, rows;
    std::vector<Shown> cells;
    // The cursor starts away from the top left corner, so output that takes the home position for
    // granted lands in the wrong cells.
    int x = 5, y = 5;
    // A glyph in the last column leaves the cursor on it and sets wrapPending; the move to the
    // next row waits for the next glyph.
    bool wrapPending = false, cursorShown = true;
    // -1 equals none of the colours 0 to 15, so text sent before the first colour sequence is
    // caught.
    int foreground = -1, background = -1;

    TerminalModel(int c, int r) : columns(c), rows(r), cells(static_cast<size_t>(c) * r) {}
    // Columns and rows count from 1: with 80 columns, column 80 of row 2 is index 80 + 80 - 1 =
    // 159. There is no range check, so the model must be as large as the grid it is compared with.
    Shown& At(int column, int row) { return cells[static_cast<size_t>(row - 1) * columns + column - 1]; }
    // Erasing paints in the colours in effect, so the renderer has to set the right background
    // before it erases.
    void Blank(int row) {
        for (int column = 1; column <= columns; ++column) At(column, row) = {" ", foreground, background};
    }
    void LineFeed() {
        if (y < rows) {
            ++y;
            return;
        }
        // The row brought in is not trusted to be blank in any colour.
        cells.erase(cells.begin(), cells.begin() + columns);
        // -2 is neither a colour nor the -1 for none set, so a scrolled-in row fails the
        // comparison until the renderer erases or paints it.
        cells.resize(static_cast<size_t>(columns) * rows, Shown{" ", -2, -2});
    }
    static int ColourOf(int code) {
        // Terminal codes and grid colours number red and blue the other way round. Code 91 is the
        // bright form of 1, giving 4 + 8 = 12, and 34 gives 1.
        static const int numbers[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        int base = code >= 90 ? code - 90 : code - 30;
        return numbers[base % 10] + (code >= 90 ? 8 : 0);
    }

    // Returns void because the ASSERT macros need it. A failed ASSERT leaves only the function it
    // stands in, so after a failure in Sequence this loop still goes on with the next bytes,
    // though the test has failed already.
    void Feed(const std::string& bytes) {
        size_t i = 0;
        while (i < bytes.size()) {
            // Where char is signed, bytes from 0x80 up would be negative and fail the range checks
            // below.
            unsigned char b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1B) {
                ASSERT_LT(i + 1, bytes.size());
                ASSERT_EQ(bytes[i + 1], '[') << "only CSI sequences are sent";
                size_t end = i + 2;
                while (end < bytes.size() && (bytes[end] == '?' || bytes[end] == ';' || std::isdigit(static_cast<unsigned char>(bytes[end])))) ++end;
                // Each call gets a complete output, so a sequence cut off at its end is an error
                // and not something to carry over.
                ASSERT_LT(end, bytes.size());
                std::string parameters = bytes.substr(i + 2, end - i - 2);
                Sequence(parameters, bytes[end]);
                i = end + 1;
            } else if (b == '\n') {
                wrapPending = false;
                LineFeed();
                ++i;
            } else if (b == '\r') {
                wrapPending = false;
                x = 1;
                ++i;
            } else {
                ASSERT_GE(b, 0x20) << "control byte " << int(b);
                ASSERT_NE(b, 0x7F);
                // 0xC3 masked with 0xE0 is 0xC0, a two-byte lead. A three-byte lead such as 0xE2,
                // or a stray continuation byte, gives 0 and fails.
                size_t length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : 0;
                ASSERT_NE(length, 0u) << "only one- and two-byte UTF-8 is sent";
                ASSERT_LE(i + length, bytes.size());
                if (length == 2) {
                    // For C3 A9: 3 shifted left by 6 is 0xC0, joined with 0x29 gives 0xE9.
                    int code = ((b & 0x1F) << 6) | (bytes[i + 1] & 0x3F);
                    ASSERT_GE(code, 0xA0) << "no C1 control and no overlong form";
                }
                // The delayed wrap comes before the glyph is stored, so the glyph lands in column
                // 1 of the next row, after a scroll if the cursor was on the last row.
                if (wrapPending) {
                    wrapPending = false;
                    x = 1;
                    LineFeed();
                }
                At(x, y) = {bytes.substr(i, length), foreground, background};
                if (x == columns)
                    wrapPending = true;
                else
                    ++x;
                i += length;
            }
        }
    }

    void Sequence(const std::string& parameters, char final) {
        std::vector<int> numbers;
        // The parameters may be empty, as in a bare "H"; reading index 0 of an empty std::string
        // is defined and yields a nul.
        std::string digits = parameters[0] == '?' ? parameters.substr(1) : parameters;
        size_t start = 0;
        // For "7;5" the first round stores 7 and moves start to 2, the second stores 5 and moves
        // it to 4, past the end. With no digits at all the list stays empty.
        while (start <= digits.size() && !digits.empty()) {
            size_t semicolon = digits.find(';', start);
            if (semicolon == std::string::npos) semicolon = digits.size();
            numbers.push_back(std::stoi(digits.substr(start, semicolon - start)));
            start = semicolon + 1;
        }
        // Any sequence, even a colour change, drops the pending wrap. The next glyph would then
        // overwrite the last column, so the renderer has to place the cursor itself.
        wrapPending = false;
        switch (final) {
            case 'H':
                if (numbers.empty()) numbers = {1, 1};
                ASSERT_EQ(numbers.size(), 2u);
                // The sequence gives the row first, while the grid's positions give the column
                // first.
                y = numbers[0];
                x = numbers[1];
                ASSERT_TRUE(x >= 1 && x <= columns && y >= 1 && y <= rows);
                break;
            case 'J':
                ASSERT_EQ(numbers, std::vector<int>{2});
                for (int row = 1; row <= rows; ++row) Blank(row);
                break;
            case 'K':
                ASSERT_EQ(numbers, std::vector<int>{2});
                Blank(y);
                break;
            case 'm':
                ASSERT_EQ(numbers.size(), 2u) << "both colours are always explicit";
                // Background codes lie 10 above foreground codes, so 40 is checked as 30 and 100
                // as 90.
                for (int code : {numbers[0], numbers[1] - 10})
                    ASSERT_TRUE((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) << code;
                foreground = ColourOf(numbers[0]);
                background = ColourOf(numbers[1] - 10);
                break;
            case 'l':
            case 'h':
                ASSERT_EQ(parameters, "?25");
                cursorShown = final == 'h';
                break;
            case 't':
                // A request for a window size is accepted but has no effect: the model keeps the
                // size it was built with.
                ASSERT_EQ(numbers.size(), 3u);
                ASSERT_EQ(numbers[0], 8);
                break;
            default:
                FAIL() << "unexpected sequence " << parameters << final;
        }
    }
};

// The terminal shows the grid: every glyph, every colour (the foreground of a
// blank does not show), the cursor and the colour left in effect.
void ExpectTerminalShowsTheGrid(TerminalModel& terminal) {
    // Call this after Feed has taken the whole output. The ASSERTs in the loop stop at the first
    // wrong cell, which keeps one shifted row from filling the log.
    const ConsoleState& s = Screen();
    for (int row = 1; row <= s.rows; ++row)
        for (int column = 1; column <= s.columns; ++column) {
            const Cell& cell = CellAt(column, row);
            const TerminalModel::Shown& shown = terminal.At(column, row);
            ASSERT_EQ(shown.glyph, GlyphOf(cell.character)) << column << "," << row;
            // An attribute is foreground + 16 * background: 28 splits into background 1 and
            // foreground 12.
            ASSERT_EQ(shown.background, cell.attribute >> 4) << column << "," << row;
            if (cell.character != u' ') {
                ASSERT_EQ(shown.foreground, cell.attribute & 15) << column << "," << row;
            }
        }
    // With a scroll pending the grid reports column 1 of the last row, so a terminal left waiting
    // at column 80 does not match.
    EXPECT_EQ(Position(terminal.x, terminal.y), CursorPosition());
    EXPECT_EQ(terminal.cursorShown, CursorVisible());
    EXPECT_EQ(terminal.foreground, s.foreground);
    EXPECT_EQ(terminal.background, s.background);
}

TEST(RendererTest, TerminalShowsWhatTheGridHolds) {
    struct Case {
        const char* name;
        std::function<void()> draw;
    };
    const Case cases[] = {
        {"lines in colours",
         [] {
             SetColor(15, -1);
             WriteText("    Settings");
             SetColor(3, -1);
             WriteText("      credit");
             NewLine();
             SetColor(2, -1);
             for (int i = 0; i < 70; ++i) {
                 WriteText("line " + std::to_string(i));
                 TabTo(25);
                 WriteText("x");
                 NewLine();
             }
         }},
        {"wrapping, deferred and double scrolls",
         [] {
             MoveCursor(1, 58);
             for (int i = 0; i < 7; ++i) {
                 SetColor(i + 9, i % 2);
                 // substr stops at the end of the text: the pieces are 30, 47 and 64 characters,
                 // then a full 80 from i = 3 on, where 81 are asked for.
                 WriteText(FullRow().substr(0, 30 + i * 17));
             }
             SetColor(2, 0);
             MoveCursor(1, 60);
             WriteText(FullRow());
             SetColor(4, 1);
             WriteText("z");
             MoveCursor(1, 60);
             WriteText(FullRow());
             NewLine();
             WriteText(FullRow());
         }},
        {"scroll in a new colour",
         [] {
             SetColor(2, 0);
             MoveCursor(1, 60);
             WriteText(FullRow());
             SetColor(4, 1);
             WriteText("z");
             // The "z" has already set off the deferred scroll with background 1. NewLine now
             // scrolls again with background 3, so two neighbouring rows must be blanked in
             // different colours.
             SetColor(5, 3);
             NewLine();
         }},
        {"ends with a scroll pending",
         [] {
             SetColor(11, 2);
             MoveCursor(41, 60);
             WriteText(FullRow().substr(0, 40));
         }},
        {"a step back onto the bottom-right cell",
         [] {
             MoveCursor(1, 60);
             WriteText(FullRow());
             // Going back takes back the pending scroll, the blank sets it again and the last move
             // takes it back once more. The terminal must end on its bottom right cell without
             // having scrolled.
             MoveCursor(80, 60);
             WriteText(" ");
             MoveCursor(80, 60);
         }},
        {"typed controls and escape sequences",
         [] {
             // The grid stores these codes as ordinary cells. If one were sent raw, the terminal
             // would obey it, and the model's checks would catch that. "\x9b" is apart from "31m"
             // because the escape would swallow the digits.
             WriteText(u"\x1b[2J\x1b]0;title\x07 caf\u00e9 \u4e00\u0301 \x9b" u"31m\r\n\t\x7f");
             NewLine();
             SetCursorVisible(false);
             WriteText(u"\xd800\xdc00 \xfffd");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartOnMemory(80, 60);
        ClearScreen();
        c.draw();
        TerminalModel terminal(80, 60);
        terminal.Feed(Rendered());
        ExpectTerminalShowsTheGrid(terminal);
    }
}

TEST(RendererTest, ResizeDrawsEverythingAgain) {
    StartOnMemory(80, 60);
    ClearScreen();
    SetColor(14, -1);
    for (int i = 0; i < 60; ++i) {
        WriteText("row " + std::to_string(i) + " " + std::string(static_cast<size_t>(i), '='));
        NewLine();
    }
    SetColor(7, 1);
    WriteText("prompt ");
    // Discards the output so far, so that each model below sees nothing but the redraw after its
    // resize.
    Rendered();
    for (Position size : {Position(60, 40), Position(100, 70), Position(30, 10)}) {
        SCOPED_TRACE(size.first);
        ResizeScreen(size.first, size.second);
        TerminalModel terminal(size.first, size.second);  // starts full of garbage
        terminal.Feed(Rendered());
        ExpectTerminalShowsTheGrid(terminal);
    }
}

TEST(RendererTest, SendsOnlyWhatChanged) {
    StartOnMemory(80, 60);
    SetColor(3, -1);
    // A colour chosen before anything is drawn is only remembered; the first drawing has to bring
    // it along.
    EXPECT_EQ(Rendered(), "") << "nothing before the first drawing";
    ClearScreen();
    Rendered();
    FlushScreen();
    EXPECT_EQ(Rendered(), "");
    SetColor(12, -1);  // the terminal keeps the colour in effect
    // Grid colour 12 is bright red, sent as 91, and background 0 as 40. Both halves are sent
    // although only the foreground changed.
    EXPECT_EQ(Rendered(), "\x1b[91;40m");
    MoveCursor(5, 7);
    EXPECT_EQ(Rendered(), "\x1b[7;5H");
}

TEST(RendererTest, WithoutUtf8OnlyAsciiIsSent) {
    StartOnMemory(80, 60, false);
    ClearScreen();
    WriteText(u"caf\u00e9 \u0416");
    std::string sent = Rendered();
    // Without the cast a signed char from 0x80 up would be negative and pass the check.
    for (char b : sent) EXPECT_LT(static_cast<unsigned char>(b), 0x80);
    // One question mark for each character, not for each byte of its UTF-8 form.
    EXPECT_NE(sent.find("caf? ?"), std::string::npos);
}

}  // namespace
}  // namespace console
