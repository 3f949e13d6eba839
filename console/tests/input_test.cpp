/*
 * Exercises the console's input side: tests queue key events or raw terminal bytes on an in-memory
 * console, then check what ReadKey and ReadLine return and, for ReadLine, what ends up on the
 * screen and where the cursor stands. Queue, screen and cursor are shared state, so the fixtures
 * start a new memory console around each test, and tests that run several cases start another in
 * between. Input has to be queued before the read, because both calls return once the queue runs
 * dry. ToUpper and TextEquals are also tested on plain texts, without a console.
 */
#include "console/key_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/case_table.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "console/tests/memory_console.h"

namespace console {
namespace {

using Kind = InputEvent::Kind;

// Sets neither the kind nor the pressed flag; the tests rely on the defaults meaning a key going
// down.
InputEvent Press(char16_t character, uint8_t scanCode = 0) {
    InputEvent e;
    e.character = character;
    e.scanCode = scanCode;
    return e;
}

InputEvent Release(char16_t character, uint8_t scanCode = 0) {
    InputEvent e = Press(character, scanCode);
    e.pressed = false;
    return e;
}

// Character 0 leaves the scan code as the only thing that tells which key it is.
InputEvent Extended(uint8_t scanCode) { return Press(0, scanCode); }

// The character stays in the event although Alt is held, so the key table can show when ReadKey
// gives the scan code instead of it.
InputEvent LeftAlt(char16_t character, uint8_t scanCode) {
    InputEvent e = Press(character, scanCode);
    e.leftAlt = true;
    return e;
}

InputEvent RightAlt(char16_t character, uint8_t scanCode) {
    InputEvent e = Press(character, scanCode);
    e.rightAlt = true;
    return e;
}

InputEvent Other(Kind kind) {
    InputEvent e;
    e.kind = kind;
    return e;
}

// These must stay above kKeyCases, which copies kEnter: objects in one source file are initialised
// from top to bottom.
const InputEvent kEnter = Press(13, 0x1C);
const InputEvent kBackspace = Press(8, 0x0E);

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartOnMemory(80, 25);
    }
    // Starts afresh after the test too, so leftover events or a 10-column screen do not reach
    // whatever runs next.
    void TearDown() override { StartOnMemory(80, 25); }

    static void Queue(const std::vector<InputEvent>& events) {
        for (const InputEvent& e : events) Keyboard().Queue(e);
    }
    // Queues one press per UTF-16 code with scan code 0. Keyboard().Type is a different route: it
    // takes bytes as a terminal sends them and has them decoded.
    static void Type(std::u16string_view text) {
        for (char16_t c : text) Keyboard().Queue(Press(c));
    }
};

// ---- classification and ReadKey --------------------------------------------

struct KeyCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // spaces.
    const char* name;
    // Needs exactly one key press, placed last: the test expects one event left after KeyWaiting
    // and none after ReadKey.
    std::vector<InputEvent> events;
    Text text;  // what ReadKey gives for them
};

// GoogleTest finds this by argument lookup and prints the case's name on failure. It has to be in
// the same namespace as KeyCase.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Parentheses and braces differ here: Text(1, 13) is one code 13, while Text{0, 0x3B} is two
// codes, a zero and the scan code. The Alt cases sit on both ends of the ranges 0x10 to 0x19, 0x1E
// to 0x26 and 0x2C to 0x32, which give the scan code, and on neighbours such as 0x0F, 0x1A, 0x27,
// 0x2B and 0x33, which do not.
const KeyCase kKeyCases[] = {
    {"letter", {Press(u'q', 0x10)}, u"q"},
    {"enter", {kEnter}, Text(1, 13)},
    {"escape", {Press(27, 0x01)}, Text(1, 27)},
    {"escape without character", {Extended(0x01)}, Text(1, 0)},
    {"ctrl c", {Press(3, 0x2E)}, Text(1, 3)},
    {"ctrl q", {Press(17, 0x10)}, Text(1, 17)},
    {"f1", {Extended(0x3B)}, Text{0, 0x3B}},
    {"up", {Extended(0x48)}, Text{0, 0x48}},
    {"left alt q", {LeftAlt(u'q', 0x10)}, Text{0, 0x10}},
    {"right alt p", {RightAlt(u'p', 0x19)}, Text{0, 0x19}},
    {"alt a", {LeftAlt(u'a', 0x1E)}, Text{0, 0x1E}},
    {"alt l", {LeftAlt(u'l', 0x26)}, Text{0, 0x26}},
    {"alt z", {LeftAlt(u'z', 0x2C)}, Text{0, 0x2C}},
    {"alt m", {LeftAlt(u'm', 0x32)}, Text{0, 0x32}},
    // Alt with a key outside the letter rows keeps its character.
    {"alt tab", {LeftAlt(9, 0x0F)}, Text(1, 9)},
    {"alt open bracket", {LeftAlt(u'[', 0x1A)}, u"["},
    {"alt enter", {LeftAlt(13, 0x1C)}, Text(1, 13)},
    {"alt semicolon", {LeftAlt(u';', 0x27)}, u";"},
    {"alt backslash", {LeftAlt(u'\\', 0x2B)}, u"\\"},
    {"alt comma", {LeftAlt(u',', 0x33)}, u","},
    {"alt digit", {LeftAlt(u'5', 0x06)}, u"5"},
    // What is no key press is passed over and removed.
    {"release then press", {Release(u'a', 0x1E), Press(u'b', 0x30)}, u"b"},
    {"modifiers alone",
     {Extended(0x1D), Extended(0x2A), Extended(0x36), Extended(0x38), Extended(0x3A), Extended(0x45),
      Extended(0x46), Press(u'x', 0x2D)},
     u"x"},
    {"other events",
     {Other(Kind::Mouse), Other(Kind::Focus), Other(Kind::Menu), Other(Kind::WindowSize), Press(u'y', 0x15)},
     u"y"},
};

class KeyTable : public InputTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTable, ReadKeyGivesTheKeyText) {
    Queue(GetParam().events);
    // Has to come before the count: it is this call that drops the releases, lone modifiers and
    // other events in front of the key press.
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(QueuedEventCount(), 1u) << "what is no key press is removed, the key press kept";
    EXPECT_EQ(ReadKey(), GetParam().text);
    EXPECT_FALSE(KeyWaiting());
    EXPECT_EQ(QueuedEventCount(), 0u);
}

// GoogleTest accepts only letters, digits and underscores in parameter names, so "left alt q" is
// turned into left_alt_q.
INSTANTIATE_TEST_SUITE_P(Events, KeyTable, ::testing::ValuesIn(kKeyCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        if (ch == ' ') ch = '_';
    }
    return name;
});

TEST_F(InputTest, ShiftPressedAndReleasedAloneIsNoKey) {
    Queue({Extended(0x2A), Release(0, 0x2A)});
    EXPECT_FALSE(KeyWaiting());
    // KeyWaiting has emptied the queue although it answered false.
    EXPECT_EQ(QueuedEventCount(), 0u);
    EXPECT_EQ(ReadKey(), Text());
}

TEST_F(InputTest, NothingWaitingGivesTheEmptyTextAtOnce) {
    EXPECT_FALSE(KeyWaiting());
    // The empty text means no key. It differs from Text(1, 0), the single zero code that an Escape
    // press without a character gives.
    EXPECT_EQ(ReadKey(), Text());
}

TEST_F(InputTest, KeyWaitingLeavesTheKeyQueued) {
    Type(u"ab");
    EXPECT_TRUE(KeyWaiting());
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(ReadKey(), u"a");
    EXPECT_EQ(ReadKey(), u"b");
    EXPECT_EQ(ReadKey(), Text());
}

TEST_F(InputTest, KeysFromTerminalBytes) {
    // Byte 0x7f arrives as Backspace, code 8; ESC before a letter means Alt with that letter; the
    // two UTF-8 bytes c3 a9 make one code. In the last case ESC[200~ and ESC[201~ bracket a paste,
    // so the ESC between them is a character of its own and the brackets themselves leave no event
    // behind.
    const std::pair<std::string, Text> cases[] = {
        {"q", u"q"},
        {"\r", Text(1, 13)},
        {"\x7f", Text(1, 8)},
        {"\x1bOP", Text{0, 0x3B}},
        {"\x1b[A", Text{0, 0x48}},
        {"\x1bq", Text{0, 0x10}},
        {"\x1b[3~", Text{0, 0x53}},
        {"\xc3\xa9", u"\u00e9"},
        {"\x1b[200~\x1b\x1b[201~", Text(1, 27)},
    };
    for (const auto& [bytes, text] : cases) {
        StartOnMemory(80, 25);
        Keyboard().Type(bytes);
        EXPECT_EQ(ReadKey(), text) << testing::PrintToString(bytes);
        EXPECT_EQ(QueuedEventCount(), 0u);
    }
}

TEST_F(InputTest, LoneEscapeBecomesEscapeWhenNothingFollows) {
    // An ESC byte may be the start of a longer sequence, so it counts as the Escape key only once
    // the wait for more bytes is over. The loop has no limit of its own and ends when KeyWaiting
    // turns true.
    Keyboard().Type("\x1b");
    // Without a terminal the wait ends at once, as if the time had run out.
    while (!KeyWaiting()) WaitForInput();
    EXPECT_EQ(ReadKey(), Text(1, 27));
    EXPECT_FALSE(KeyWaiting());
}

TEST_F(InputTest, QuitKeyTest) {
    // The main loop's test: ToUpper(ReadKey()) equal to "Q".
    const std::pair<InputEvent, bool> cases[] = {
        {Press(u'q', 0x10), true},          {Press(u'Q', 0x10), true},
        {LeftAlt(u'q', 0x10), false},       {RightAlt(u'Q', 0x10), false},
        {Press(17, 0x10), false},           {Extended(0x3B), false},
        {Press(u' ', 0x39), false},         {Press(27, 0x01), false},
        {Extended(0x01), false},            {Extended(0x48), false},
    };
    for (const auto& [event, quits] : cases) {
        StartOnMemory(80, 25);
        Keyboard().Queue(event);
        Text upper = ToUpper(ReadKey());
        EXPECT_EQ(TextEquals(upper, u"Q"), quits) << "character " << int(event.character) << " scan "
                                                  << int(event.scanCode);
    }
}

// ---- ToUpper and TextEquals --------------------------------------------------

TEST(ToUpper, LettersOneForOne) {
    // Each code maps to exactly one code, so the length never changes: sharp s, whose full upper
    // form is two letters, stays as it is. The result may lie in another block, as 00ff gives
    // 0178, or in ASCII, as 017f gives S. Texts with a zero code are written with braces because a
    // literal would end at the zero.
    const std::pair<Text, Text> cases[] = {
        {u"", u""},
        {u"q", u"Q"},
        {u"azAZ09 ,.@[`{~", u"AZAZ09 ,.@[`{~"},
        {u"\u00e0\u00e9\u00f6\u00f8\u00fe", u"\u00c0\u00c9\u00d6\u00d8\u00de"},
        {u"\u00f7\u00d7", u"\u00f7\u00d7"},                  // division and multiplication signs
        {u"\u00ff\u00b5", u"\u0178\u039c"},                  // y with diaeresis, micro sign
        {u"\u00df\u0149\u0390", u"\u00df\u0149\u0390"},      // no one-code upper form
        {u"\u0101\u0131\u013e\u017e\u017f", u"\u0100\u0049\u013d\u017d\u0053"},
        {u"\u01c6\u01c5\u01c4\u01ce", u"\u01c4\u01c4\u01c4\u01cd"},
        {u"\u03b1\u03c2\u03c3\u03c9\u03ac\u03ce", u"\u0391\u03a3\u03a3\u03a9\u0386\u038f"},
        {u"\u0430\u044f\u0451\u045f\u0463\u04c2", u"\u0410\u042f\u0401\u040f\u0462\u04c1"},
        {u"\u0561\u1e01\u1ef9\u2170\u24d0\uff41", u"\u0531\u1e00\u1ef8\u2160\u24b6\uff21"},
        {Text{0, 0x10}, Text{0, 0x10}},                      // an extended key's text
        {Text{0xD83D, 0xDE00}, Text{0xD83D, 0xDE00}},        // a surrogate pair
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(ToUpper(in), out) << testing::PrintToString(in);
}

TEST(TextEquals, SameLengthAndSameCodes) {
    EXPECT_TRUE(TextEquals(u"Q", u"Q"));
    EXPECT_TRUE(TextEquals(u"", u""));
    EXPECT_FALSE(TextEquals(u"q", u"Q"));
    EXPECT_FALSE(TextEquals(u"Q ", u"Q"));
    EXPECT_FALSE(TextEquals(u"", u"Q"));
    // An extended key with scan code 0x51, the code of Q, would give this text, so the leading
    // zero must count.
    EXPECT_FALSE(TextEquals(Text{0, u'Q'}, u"Q"));
    // A comparison that stopped at the first zero code would take these two for equal.
    EXPECT_FALSE(TextEquals(Text{u'Q', 0}, u"Q"));
}

// ---- the line editor -----------------------------------------------------------

class LineEditorTest : public InputTest {
protected:
    void SetUp() override {
        // The base class starts an 80 by 25 screen, which the next line replaces with a taller
        // one.
        InputTest::SetUp();
        StartOnMemory(80, 60);
    }

    // Reads a row back from the screen cells, counting columns from 1. Trailing spaces are cut, so
    // a written "F1 = " comes back as "F1 ="; expectations have to leave them out.
    static Text Row(int row) {
        Text text;
        for (int column = 1; column <= ScreenSize().first; ++column) text.push_back(CellAt(column, row).character);
        while (!text.empty() && text.back() == u' ') text.pop_back();
        return text;
    }
    // The pair is column first, then row, both counted from 1.
    static std::pair<int, int> Cursor() { return CursorPosition(); }
};

TEST_F(LineEditorTest, EnterAtOnceGivesTheEmptyText) {
    MoveCursor(1, 5);
    WriteText("F1 = ");
    Queue({kEnter});
    EXPECT_EQ(ReadLine(), u"");
    EXPECT_EQ(Cursor(), std::make_pair(1, 6));
    EXPECT_EQ(Row(5), u"F1 =");
}

TEST_F(LineEditorTest, BackspaceTakesBackTheLastCharacter) {
    MoveCursor(1, 5);
    WriteText("F1 = ");
    Type(u"12");
    Queue({kBackspace});
    Type(u"5");
    Queue({kEnter});
    // After 1, 2, Backspace and 5 the 5 stands in the cell the 2 had, so the returned text and the
    // row agree.
    EXPECT_EQ(ReadLine(), u"15");
    EXPECT_EQ(Row(5), u"F1 = 15");
    EXPECT_EQ(Cursor(), std::make_pair(1, 6));
}

TEST_F(LineEditorTest, BackspaceWithNothingHeldChangesNothing) {
    MoveCursor(1, 5);
    WriteText("F1 = ");
    Queue({kBackspace, kBackspace});
    EXPECT_EQ(ReadLine(), u"");  // returns without an Enter: nothing more is queued
    EXPECT_EQ(Row(5), u"F1 =");
    EXPECT_EQ(Row(4), u"");
    // Column 6 is just after the five characters of the prompt: Backspace takes back only what
    // this ReadLine holds, never text that was on the row before.
    EXPECT_EQ(Cursor(), std::make_pair(6, 5));
}

TEST_F(LineEditorTest, BackspaceSteppingBackAcrossTheRowEdge) {
    StartOnMemory(10, 4);
    WriteText("123456789");
    Type(u"a");  // into the last column: the cursor moves to the next row
    EXPECT_EQ(ReadLine(), u"a");
    EXPECT_EQ(Row(1), u"123456789a");
    EXPECT_EQ(Cursor(), std::make_pair(1, 2));

    StartOnMemory(10, 4);
    WriteText("123456789");
    Type(u"a");
    Queue({kBackspace});
    EXPECT_EQ(ReadLine(), u"");
    EXPECT_EQ(Row(1), u"123456789");
    EXPECT_EQ(Cursor(), std::make_pair(10, 1));

    // On 10 columns a and b fill columns 9 and 10 of row 1, and c and d go to row 2. Three
    // Backspaces remove d, c and b and bring the cursor back to column 10 of row 1. The x goes
    // there, which moves the cursor to row 2, and Enter then moves it to row 3.
    StartOnMemory(10, 4);
    WriteText("12345678");
    Type(u"abcd");
    Queue({kBackspace, kBackspace, kBackspace});
    Type(u"x");
    Queue({kEnter});
    EXPECT_EQ(ReadLine(), u"ax");
    EXPECT_EQ(Row(1), u"12345678ax");
    EXPECT_EQ(Row(2), u"");
    EXPECT_EQ(Cursor(), std::make_pair(1, 3));
}

TEST_F(LineEditorTest, BackspaceAtTheBottomRightCellDoesNotScroll) {
    StartOnMemory(10, 3);
    MoveCursor(1, 2);
    WriteText("above");
    MoveCursor(1, 3);
    WriteText("123456789");
    Type(u"z");
    EXPECT_EQ(ReadLine(), u"z");
    // Filling the bottom right cell only marks a scroll as due; the rows stay in place until
    // something more is written.
    EXPECT_TRUE(ScrollPending());
    EXPECT_EQ(Row(3), u"123456789z");

    StartOnMemory(10, 3);
    MoveCursor(1, 2);
    WriteText("above");
    MoveCursor(1, 3);
    WriteText("123456789");
    Type(u"z");
    Queue({kBackspace});
    EXPECT_EQ(ReadLine(), u"");
    // Backspace has to cancel the due scroll. Had the screen scrolled, "above" would be in row 1
    // and the erased cell would be on the wrong row.
    EXPECT_FALSE(ScrollPending());
    EXPECT_EQ(Row(2), u"above");
    EXPECT_EQ(Row(3), u"123456789");
    EXPECT_EQ(Cursor(), std::make_pair(10, 3));

    // The next character goes into that same cell.
    StartOnMemory(10, 3);
    MoveCursor(1, 2);
    WriteText("above");
    MoveCursor(1, 3);
    WriteText("123456789");
    Type(u"z");
    Queue({kBackspace});
    Type(u"y");
    EXPECT_EQ(ReadLine(), u"y");
    EXPECT_EQ(Row(2), u"above");
    EXPECT_EQ(Row(3), u"123456789y");
    EXPECT_TRUE(ScrollPending());
}

TEST_F(LineEditorTest, SpacesAroundTheNumberAreKept) {
    Type(u"  10  ");
    Queue({kEnter});
    EXPECT_EQ(ReadLine(), u"  10  ");
    // The trailing spaces are missing here only because Row cuts them; the returned line has them.
    EXPECT_EQ(Row(1), u"  10");
    EXPECT_EQ(Cursor(), std::make_pair(1, 2));
}

TEST_F(LineEditorTest, ControlAndExtendedKeysDoNothing) {
    WriteText("F2 = ");
    Type(u"1");
    // Covers control codes, among them 10, which unlike 13 does not end the line, then extended
    // keys, an Alt letter and events that are no key press. The prompt's five characters and the 1
    // leave the cursor at column 7, where it must stay.
    Queue({Press(9, 0x0F), Press(27, 0x01), Extended(0x01), Press(3, 0x2E), Press(10, 0x24), Press(0x1A, 0x2C),
           Extended(0x48), Extended(0x50), Extended(0x4B), Extended(0x4D), Extended(0x47), Extended(0x4F),
           Extended(0x52), Extended(0x53), Extended(0x3B), Extended(0x58), LeftAlt(u'q', 0x10),
           Extended(0x2A), Release(u'x', 0x2D), Other(Kind::Mouse)});
    EXPECT_EQ(ReadLine(), u"1");
    EXPECT_EQ(Row(1), u"F2 = 1");
    EXPECT_EQ(Row(2), u"");
    EXPECT_EQ(Cursor(), std::make_pair(7, 1));
    EXPECT_EQ(QueuedEventCount(), 0u);
}

TEST_F(LineEditorTest, TypedCharactersEchoTheirOwnCodes) {
    // As a key event, code 7f is an ordinary character. Only the byte 0x7f from a terminal turns
    // into Backspace, so this text must not go through Keyboard().Type.
    Type(u"\u00e9\u007f\u00a0");
    Queue({kEnter});
    EXPECT_EQ(ReadLine(), u"\u00e9\u007f\u00a0");
    EXPECT_EQ(CellAt(1, 1).character, u'\u00e9');
    EXPECT_EQ(CellAt(2, 1).character, u'\u007f');
    EXPECT_EQ(CellAt(3, 1).character, u'\u00a0');
}

TEST_F(LineEditorTest, HoldsAtMostTenThousandCharacters) {
    // At 80 columns this fills 125 rows, more than the 60 on the screen, so the text scrolls while
    // it is typed.
    Type(Text(10000, u'1'));
    Type(u"7");
    EXPECT_EQ(ReadLine(), Text(10000, u'1'));
    // The character over the limit must not be echoed either, or the screen would show more than
    // the line holds.
    for (int row = 1; row <= 60; ++row) EXPECT_EQ(Row(row).find(u'7'), Text::npos) << "row " << row;

    // Backspace and Enter still work at the limit.
    StartOnMemory(80, 60);
    Type(Text(10000, u'1'));
    Type(u"7");
    Queue({kBackspace});
    Type(u"8");
    Queue({kEnter});
    // The 7 was refused, so Backspace removes the last 1, leaving 9999, and the 8 takes the free
    // place.
    EXPECT_EQ(ReadLine(), Text(9999, u'1') + u"8");
}

TEST_F(LineEditorTest, ShowsAHiddenCursorWhileTheLineIsTyped) {
    SetCursorVisible(false);
    Type(u"1");
    EXPECT_EQ(ReadLine(), u"1");  // returns mid-entry, the Enter not yet typed
    EXPECT_TRUE(CursorVisible());

    // The call above left the cursor shown, so it is hidden again to give Enter a hidden state to
    // return to. The earlier 1 is not carried over: each ReadLine starts with an empty line.
    SetCursorVisible(false);
    Type(u"1");
    Queue({kEnter});
    EXPECT_EQ(ReadLine(), u"1");
    EXPECT_FALSE(CursorVisible());

    SetCursorVisible(true);
    Queue({kEnter});
    EXPECT_EQ(ReadLine(), u"");
    EXPECT_TRUE(CursorVisible());
}

TEST_F(LineEditorTest, LinesTypedAheadAreReadInTurn) {
    // The \n after the first \r must not count as a second Enter, or the next ReadLine would
    // return an empty line.
    Keyboard().Type("10\r\n125\r");
    EXPECT_EQ(ReadLine(), u"10");
    EXPECT_EQ(ReadLine(), u"125");
    EXPECT_EQ(Row(1), u"10");
    EXPECT_EQ(Row(2), u"125");
    EXPECT_EQ(Cursor(), std::make_pair(1, 3));
}

TEST_F(LineEditorTest, PastedTextIsTypedAsIs) {
    // Literals are split after \x7f because a hex escape takes in every hex digit that follows, so
    // "\x7f2" would be read as one number. In the last case the tab inside the paste is dropped
    // like any control code.
    const struct {
        std::string bytes;
        Text line;
    } cases[] = {
        // The escape codes are ignored, the rest of each sequence is text.
        {"\x1b[200~\x1b[31m\x1b[2J\x1b[201~\r", u"[31m[2J"},
        // Backspace works inside a paste; an arrow only outside it is a key.
        {"\x1b[200~1\x7f" "2\x1b[D\x1b[201~\x1b[D3\r", u"2[D3"},
        // A paste that ends in the middle of the line.
        {"4\x1b[200~\xc3\xa9\t5\x1b[201~6\r", u"4\u00e956"},
    };
    for (const auto& c : cases) {
        StartOnMemory(80, 25);
        StartOnMemory(80, 60);
        Keyboard().Type(c.bytes);
        EXPECT_EQ(ReadLine(), c.line) << testing::PrintToString(c.bytes);
        EXPECT_EQ(Row(1), c.line);
        EXPECT_EQ(Cursor(), std::make_pair(1, 2));
    }
}

TEST_F(LineEditorTest, TerminalSequencesLeaveNoStrayCharacters) {
    // The 4 is removed by the 0x7f after the two arrow sequences, then 5 is typed and 6 comes from
    // the paste. Everything between them, function keys, the unknown ESC[99~, the title sequence
    // ended by 0x07 and Alt with q, must be consumed whole, leaving "56".
    Keyboard().Type("4\x1b[A\x1b[1;5C\x7f" "5\x1bOP\x1b[15~\x1b[99~\x1b]0;x\x07\x1bq\x1b[200~6\x1b[201~\r");
    EXPECT_EQ(ReadLine(), u"56");
    EXPECT_EQ(Row(1), u"56");
}

}  // namespace
}  // namespace console
