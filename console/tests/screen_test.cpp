// The screen grid (wrapping, deferred scroll, tabs, colours, cursor) and what
// a cell looks like on the screen. The bytes the POSIX renderer sends are
// tested in renderer_test.cpp.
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

// The characters of a row as narrow text (the tests write ASCII only).
std::string RowText(int row) {
    // Reads the grid itself, not the output, so changes show before any flush. The width is asked
    // for again each time, so the text grows and shrinks with a resize.
    std::string text;
    for (int column = 1; column <= ScreenSize().first; ++column)
        text += static_cast<char>(CellAt(column, row).character);
    return text;
}

std::string Blanks(int count) { return std::string(static_cast<size_t>(count), ' '); }

// 80 distinct characters, so a shifted row shows.
std::string FullRow() {
    std::string text;
    for (int i = 0; i < 80; ++i) text += static_cast<char>('!' + i);
    return text;
}

class ScreenTest : public ::testing::Test {
protected:
    // The terminal and the grid outlive a single test, so each one starts on a new 80 x 60 screen,
    // with colour 7 on 0.
    void SetUp() override { StartOnMemory(80, 60); }

    // Text at the start of a row, leaving the cursor where it was.
    static void Put(int row, const std::string& text) {
        // Filling all of row 60 would leave a scroll pending; the closing MoveCursor takes it
        // back, which lets tests fill the whole screen without moving it. Longer text there would
        // scroll.
        auto [column, cursorRow] = CursorPosition();
        MoveCursor(1, row);
        WriteText(text);
        MoveCursor(column, cursorRow);
    }
};

// The cursor is already on row 11 when NewLine comes, and NewLine still moves it on, so a full row
// followed by NewLine leaves an empty row behind.
TEST_F(ScreenTest, FullRowMovesTheCursorToTheNextRowAtOnce) {
    MoveCursor(1, 10);
    WriteText(FullRow());
    EXPECT_EQ(CursorPosition(), Position(1, 11));
    EXPECT_FALSE(ScrollPending());
    NewLine();
    EXPECT_EQ(CursorPosition(), Position(1, 12));
    EXPECT_EQ(RowText(10), FullRow());
    EXPECT_EQ(RowText(11), Blanks(80));
}

TEST_F(ScreenTest, LongTextContinuesOnTheNextRow) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += static_cast<char>('0' + i % 10);
    MoveCursor(1, 5);
    WriteText(text);
    EXPECT_EQ(RowText(5), text.substr(0, 80));
    // Of the 100 characters 80 fill row 5 and 20 go on to row 6, which leaves the cursor in column
    // 21.
    EXPECT_EQ(RowText(6), text.substr(80) + Blanks(60));
    EXPECT_EQ(CursorPosition(), Position(21, 6));
}

TEST_F(ScreenTest, FullLastRowDefersTheScroll) {
    Put(1, "top");
    MoveCursor(1, 60);
    WriteText(FullRow());
    EXPECT_TRUE(ScrollPending());
    // The cursor reports column 1 of row 60 although that row still shows the full text; only the
    // pending flag tells that the next character belongs on a new row.
    EXPECT_EQ(CursorPosition(), Position(1, 60));
    EXPECT_EQ(RowText(1).substr(0, 3), "top");
    EXPECT_EQ(RowText(60), FullRow());

    WriteText("");  // changes nothing, not even the pending scroll
    EXPECT_TRUE(ScrollPending());
    EXPECT_EQ(RowText(60), FullRow());

    // The scroll runs first and the character is written after it. The other way round, "z" would
    // overwrite the start of the full row.
    WriteText("z");
    EXPECT_FALSE(ScrollPending());
    EXPECT_EQ(RowText(59), FullRow());
    EXPECT_EQ(RowText(60), "z" + Blanks(79));
    EXPECT_EQ(RowText(1), Blanks(80));  // "top" has left the screen
    EXPECT_EQ(CursorPosition(), Position(2, 60));
}

// The first scroll is the deferred one and the second is NewLine's own, so the full row moves from
// 60 by way of 59 to 58.
TEST_F(ScreenTest, NewLineAfterAFullLastRowScrollsTwice) {
    MoveCursor(1, 60);
    WriteText(FullRow());
    NewLine();
    EXPECT_FALSE(ScrollPending());
    EXPECT_EQ(RowText(58), FullRow());
    EXPECT_EQ(RowText(59), Blanks(80));
    EXPECT_EQ(RowText(60), Blanks(80));
    EXPECT_EQ(CursorPosition(), Position(1, 60));
}

TEST_F(ScreenTest, NewLineOnTheLastRowScrollsOnceAndBlanksInTheCurrentColour) {
    Put(1, "first");
    Put(2, "second");
    Put(60, "last");
    // Set after the rows were written, so that the new row's colour differs from theirs. An
    // attribute is foreground + 16 * background, here 12 + 16 = 28.
    SetColor(12, 1);
    MoveCursor(7, 60);
    NewLine();
    EXPECT_EQ(RowText(1).substr(0, 6), "second");
    EXPECT_EQ(RowText(59).substr(0, 4), "last");
    EXPECT_EQ(RowText(60), Blanks(80));
    for (int column = 1; column <= 80; ++column) EXPECT_EQ(CellAt(column, 60).attribute, 12 + 16 * 1);
    EXPECT_EQ(CursorPosition(), Position(1, 60));
}

// The colour counts when the scroll happens, not when the row filled up. The whole new row takes 5
// on 1 (21), including the 79 cells "z" does not touch, while the full row keeps its 2.
TEST_F(ScreenTest, DeferredScrollBlanksInTheColourCurrentAtTheScroll) {
    SetColor(2, -1);
    MoveCursor(1, 60);
    WriteText(FullRow());
    SetColor(5, 1);
    WriteText("z");
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(CellAt(column, 59).attribute, 2);
        EXPECT_EQ(CellAt(column, 60).attribute, 5 + 16);
    }
}

// TabTo writes blanks up to the column before its target. A cursor already past the target goes to
// a new row first, and one exactly on it stays, even with a scroll pending. Targets below 1 do
// nothing. A target beyond the width runs on over the rows: 200 from column 1 writes 199 blanks,
// 80 + 80 + 39, and ends in column 40 two rows down.
TEST_F(ScreenTest, TabTo) {
    struct Case {
        const char* name;
        Position start;
        bool fullLastRow;  // start with a scroll pending on row 60
        int column;
        Position end;
        int row;         // the row that gets the spaces
        int spaces;      // written from column 1 of that row (0: nothing written)
        bool scrolled;   // the screen moved up one row first
        bool stillPending;
    };
    const Case cases[] = {
        {"at its column", {40, 10}, false, 40, {40, 10}, 10, 0, false, false},
        {"past its column", {45, 10}, false, 40, {40, 11}, 11, 39, false, false},
        {"past it on the last row", {45, 60}, false, 40, {40, 60}, 60, 39, true, false},
        {"scroll pending", {1, 60}, true, 40, {40, 60}, 60, 39, true, false},
        {"column 1, scroll pending", {1, 60}, true, 1, {1, 60}, 60, 0, false, true},
        {"column 0", {45, 10}, false, 0, {45, 10}, 10, 0, false, false},
        {"negative column", {45, 10}, false, -3, {45, 10}, 10, 0, false, false},
        {"beyond the last column", {1, 10}, false, 200, {40, 12}, 10, 199, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartOnMemory(80, 60);
        // Filled with letters, every cell shows whether a blank was written over it, and
        // neighbouring rows differ, so a scroll by one row shows too.
        for (int row = 1; row <= 60; ++row) Put(row, std::string(80, static_cast<char>('A' + row % 26)));
        std::vector<std::string> before;
        for (int row = 1; row <= 60; ++row) before.push_back(RowText(row));
        // Filling the last row brings the cursor to (1, 60) by itself. A MoveCursor to that
        // position would cancel the scroll the case needs.
        if (c.fullLastRow) {
            MoveCursor(1, 60);
            WriteText(FullRow());
            before[59] = FullRow();
        } else {
            MoveCursor(c.start.first, c.start.second);
        }
        TabTo(c.column);

        std::vector<std::string> expected = before;
        // The scroll goes into the expected rows before the blanks do, because the case's row
        // number counts on the screen as it is after scrolling.
        if (c.scrolled) {
            expected.erase(expected.begin());
            expected.push_back(Blanks(80));
        }
        for (int i = 0; i < c.spaces; ++i) {
            // The last of 199 blanks has i = 198: two rows further down, at index 38, which is
            // column 39.
            int row = c.row + i / 80;
            expected[static_cast<size_t>(row - 1)][static_cast<size_t>(i % 80)] = ' ';
        }
        for (int row = 1; row <= 60; ++row) EXPECT_EQ(RowText(row), expected[static_cast<size_t>(row - 1)]) << row;
        EXPECT_EQ(CursorPosition(), c.end);
        EXPECT_EQ(ScrollPending(), c.stillPending);
    }
}

// The two halves are judged separately, with 0 to 15 valid. {16, 3} changes the background alone
// and leaves the initial foreground 7; {-7, 16} changes neither.
TEST_F(ScreenTest, SetColorKeepsAnOutOfRangeHalf) {
    struct Case {
        std::vector<Position> calls;
        int foreground, background;
    };
    const Case cases[] = {
        {{{-1, -1}}, 7, 0},
        {{{9, 0}, {12, -1}}, 12, 0},
        {{{16, 3}}, 7, 3},
        {{{4, 5}, {-7, 16}}, 4, 5},
        {{{15, 15}, {0, 0}}, 0, 0},
    };
    for (const Case& c : cases) {
        StartOnMemory(80, 60);
        for (auto [foreground, background] : c.calls) SetColor(foreground, background);
        EXPECT_EQ(Screen().foreground, c.foreground);
        EXPECT_EQ(Screen().background, c.background);
    }
}

TEST_F(ScreenTest, WrittenCellsKeepTheirColoursAndClearTakesTheNewOne) {
    SetColor(9, -1);
    MoveCursor(1, 60);
    WriteText(FullRow());
    SetColor(14, -1);
    EXPECT_EQ(CellAt(1, 60).attribute, 9);
    // Clearing also drops the pending scroll; otherwise the next character would move the freshly
    // blanked screen up.
    ClearScreen();
    EXPECT_FALSE(ScrollPending());
    EXPECT_EQ(CursorPosition(), Position(1, 1));
    for (int row = 1; row <= 60; ++row)
        for (int column = 1; column <= 80; ++column) {
            EXPECT_EQ(CellAt(column, row).character, u' ');
            EXPECT_EQ(CellAt(column, row).attribute, 14);
        }
}

TEST_F(ScreenTest, EveryCodeGoesIntoACell) {
    const char16_t codes[] = {0, 7, 8, 9, 10, 13, 27, 127, 0x9B, 0xD800, 0xFFFF};
    // The length is passed explicitly because the first code is 0, which would end a
    // nul-terminated text before it began. None of the codes acts as a control: each takes one
    // cell, even the line feed and the tab.
    WriteText(TextView(codes, std::size(codes)));
    for (size_t i = 0; i < std::size(codes); ++i) EXPECT_EQ(CellAt(static_cast<int>(i) + 1, 1).character, codes[i]);
    EXPECT_EQ(CursorPosition(), Position(static_cast<int>(std::size(codes)) + 1, 1));
}

TEST_F(ScreenTest, MoveCursorKeepsAnOutOfRangeCoordinate) {
    struct Case {
        Position to, end;
    };
    const Case cases[] = {
        {{0, 30}, {10, 30}}, {{81, 5}, {10, 5}},  {{5, 61}, {5, 20}},
        {{5, 0}, {5, 20}},   {{-1, -1}, {10, 20}}, {{80, 60}, {80, 60}},
    };
    for (const Case& c : cases) {
        // Puts the cursor on a known position, so that a coordinate that was kept shows as 10 or
        // 20.
        MoveCursor(10, 20);
        MoveCursor(c.to.first, c.to.second);
        EXPECT_EQ(CursorPosition(), c.end);
    }
    MoveCursor(1, 60);
    WriteText(FullRow());
    // An explicit move takes back the deferred scroll instead of carrying it out, so the full row
    // stays where it is.
    MoveCursor(80, 60);  // onto the full row's last cell, nothing scrolled
    EXPECT_FALSE(ScrollPending());
    EXPECT_EQ(CursorPosition(), Position(80, 60));
    EXPECT_EQ(RowText(60), FullRow());
}

// A request out of range, such as 70000 or 0 columns, leaves the size at 80 x 60 but still clears
// the screen and sends the cursor home. The current colour survives and fills the cells: 3 + 16 =
// 19.
TEST_F(ScreenTest, SetScreenSizeWithoutATerminalTakesTheSizeAndClears) {
    struct Case {
        Position request, size;
    };
    const Case cases[] = {{{80, 60}, {80, 60}}, {{100, 30}, {100, 30}}, {{70000, 60}, {80, 60}}, {{0, 60}, {80, 60}}};
    for (const Case& c : cases) {
        StartOnMemory(80, 60);
        SetColor(3, 1);
        Put(5, "text");
        MoveCursor(9, 9);
        SetScreenSize(c.request.first, c.request.second);
        EXPECT_EQ(ScreenSize(), c.size);
        EXPECT_EQ(CursorPosition(), Position(1, 1));
        EXPECT_EQ(CellAt(1, 5).character, u' ');
        EXPECT_EQ(CellAt(c.size.first, c.size.second).attribute, 3 + 16);
    }
}

// The terminal tells of a resize only when the grid looks (before output, and
// between keys): the grid then takes the size and everything is drawn again,
// and a look with nothing new changes nothing.
TEST_F(ScreenTest, AResizeTheTerminalReportsReachesTheGridAtTheNextOutput) {
    MemoryTerminal& terminal = StartOnMemory(80, 60);
    WriteText("abc");
    Rendered();
    terminal.Resize(40, 20);
    EXPECT_EQ(ScreenSize(), Position(80, 60)) << "not before the grid looks";
    // The new size is taken before the text is placed, so "d" lands behind "abc" on the smaller
    // grid.
    WriteText("d");
    EXPECT_EQ(ScreenSize(), Position(40, 20));
    EXPECT_EQ(RowText(1).substr(0, 4), "abcd");
    EXPECT_EQ(CursorPosition(), Position(5, 1));
    const std::string drawn = Rendered();
    // Looks for the last of the 20 rows being addressed and erased, although nothing was ever
    // written on it.
    EXPECT_NE(drawn.find("\x1b[20;1H\x1b[2K"), std::string::npos) << "every row drawn again";
    TakeTerminalChanges();
    WriteText("e");
    EXPECT_EQ(Rendered().find("\x1b[2K"), std::string::npos) << "nothing drawn again without a change";
}

// When rows are lost, those above the cursor go only as far as needed: from 60 to 40 rows, a
// cursor on row 60 moves to row 40, while one on row 10 stays. A column beyond the new width
// becomes the last one. With a scroll pending, a taller screen has room for the next row, so the
// cursor moves to 61 and nothing is pending; a shorter one keeps the scroll pending.
TEST_F(ScreenTest, ResizeKeepsWhatFitsAndTheCursorsRow) {
    struct Case {
        const char* name;
        Position cursor;
        bool fullLastRow;
        Position size;
        Position end;
        int promptRow;  // where the row that held the cursor ends up
        bool pending;
    };
    const Case cases[] = {
        {"fewer rows, cursor low", {5, 60}, false, {80, 40}, {5, 40}, 40, false},
        {"fewer rows, cursor high", {5, 10}, false, {80, 40}, {5, 10}, 10, false},
        {"fewer columns", {70, 30}, false, {50, 60}, {50, 30}, 30, false},
        {"more rows, scroll pending", {1, 60}, true, {80, 70}, {1, 61}, 60, false},
        {"fewer rows, scroll pending", {1, 60}, true, {80, 50}, {1, 50}, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartOnMemory(80, 60);
        SetColor(2, -1);
        for (int row = 1; row <= 60; ++row) Put(row, "row " + std::to_string(row));
        MoveCursor(c.cursor.first, c.cursor.second);
        if (c.fullLastRow) WriteText(FullRow());
        // Taken before the resize and cut to 50 characters, the narrowest width in the table, so
        // that one comparison serves all cases.
        std::string cursorRowText = RowText(c.cursor.second).substr(0, 50);
        // A colour different from that of the written rows, which shows that added cells take the
        // one current at the resize: 6 + 16 = 22.
        SetColor(6, 1);
        ResizeScreen(c.size.first, c.size.second);
        EXPECT_EQ(ScreenSize(), c.size);
        EXPECT_EQ(CursorPosition(), c.end);
        EXPECT_EQ(ScrollPending(), c.pending);
        EXPECT_EQ(RowText(c.promptRow).substr(0, 50), cursorRowText);
        const Cell& added = CellAt(c.size.first, c.size.second);
        if (c.size.first > 80 || c.size.second > 60) {
            EXPECT_EQ(added.character, u' ');
            EXPECT_EQ(added.attribute, 6 + 16);
        }
    }
}

// Rows that leave the top, by scrolling or by a resize to fewer rows, come
// back at the top when the terminal grows taller again, as terminals show
// their scrollback; beyond what the history holds, blank rows come at the
// bottom.
TEST_F(ScreenTest, ResizeShowsRowsThatLeftTheTopAgain) {
    StartOnMemory(80, 60);
    // The first 59 lines bring the cursor to row 60. Each of the remaining 11 scrolls once at its
    // NewLine, so 11 rows go into the history.
    for (int i = 1; i <= 70; ++i) {
        WriteText("line " + std::to_string(i));
        NewLine();
    }
    // Lines 12 to 70 on rows 1 to 59, the cursor on row 60; 11 lines gone.
    ASSERT_EQ(RowText(1).substr(0, 7), "line 12");
    ASSERT_EQ(Screen().history.size(), 11u);

    ResizeScreen(80, 40);
    EXPECT_EQ(RowText(1).substr(0, 7), "line 32");
    EXPECT_EQ(CursorPosition(), Position(1, 40));
    EXPECT_EQ(Screen().history.size(), 31u);

    // The 20 added rows all come out of the history, 31 - 20 = 11, and the cursor moves down by
    // the same 20. The new width does not stop the rows from coming back.
    ResizeScreen(100, 60);
    EXPECT_EQ(RowText(1).substr(0, 7), "line 12");
    EXPECT_EQ(RowText(59).substr(0, 7), "line 70");
    EXPECT_EQ(CursorPosition(), Position(1, 60));
    EXPECT_EQ(Screen().history.size(), 11u);

    // Of the 15 added rows the history can fill 11, which moves the cursor from 60 to 71. The
    // other 4 are blank rows at the bottom.
    ResizeScreen(80, 75);
    EXPECT_EQ(RowText(1).substr(0, 7), "line 1 ");
    EXPECT_EQ(RowText(70).substr(0, 7), "line 70");
    EXPECT_EQ(CursorPosition(), Position(1, 71));
    EXPECT_EQ(RowText(75), Blanks(80));
    EXPECT_TRUE(Screen().history.empty());

    // A new size asked for by the program starts afresh.
    SetScreenSize(80, 60);
    EXPECT_TRUE(Screen().history.empty());
}

// EXPECT_EXIT runs the statement in a child process, so the exit does not end the test program.
TEST(QuitTest, EndsWithStatusZero) { EXPECT_EXIT(Quit(), ::testing::ExitedWithCode(0), ""); }

// ---- what a cell looks like ----

TEST(GlyphTest, OnlyOneColumnCharactersAreDrawnAsThemselves) {
    struct Case {
        char16_t code;
        const char* glyph;
    };
    // A cell is one column wide, so a glyph of any other width would shift the rest of its row.
    // Controls, combining marks, wide characters, zero-width ones and lone surrogates therefore
    // become "?". U+0416 shows the encoding: 0x10 goes into the lead byte as D0 and 0x16 into the
    // second as 96.
    const Case cases[] = {
        {u'A', "A"},        {u' ', " "},         {u'~', "~"},          {0x00, "?"},          {0x07, "?"},
        {0x0A, "?"},        {0x0D, "?"},         {0x1B, "?"},          {0x1F, "?"},          {0x7F, "?"},
        {0x80, "?"},        {0x9B, "?"},         {0x9F, "?"},          {0xA0, "\xC2\xA0"},   {0xAD, "?"},
        {0xE9, "\xC3\xA9"}, {0xFF, "\xC3\xBF"},  {0x141, "\xC5\x81"},  {0x3B1, "\xCE\xB1"},  {0x378, "?"},
        {0x416, "\xD0\x96"}, {0x483, "?"},       {0x300, "?"},         {0x4E00, "?"},        {0xFF21, "?"},
        {0x200B, "?"},      {0xD800, "?"},       {0xDC00, "?"},        {0xFFFD, "?"},        {0xFEFF, "?"},
    };
    // The cast makes the message show the code as a hex number, in the form the table uses.
    for (const Case& c : cases) EXPECT_EQ(GlyphOf(c.code), c.glyph) << std::hex << static_cast<int>(c.code);
    // Without UTF-8 even a one-column character such as U+00E9 has no byte that could be sent,
    // while ASCII stays as it is.
    EXPECT_EQ(GlyphOf(0xE9, false), "?");
    EXPECT_EQ(GlyphOf(u'e', false), "e");
}

}  // namespace
}  // namespace console
