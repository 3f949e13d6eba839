/*
 * Runs the two frequency prompts against a console held in memory. The screen is started first,
 * then the keystrokes are queued, and only then is the entry function called, so that its input is
 * already waiting. The checks cover the returned hertz, the remembered values in LoopState, and
 * what the screen shows through its cells, colours and cursor row. Two tables hold the rules for
 * recall and scaling, and the other tests fix the layout and the effect of consecutive entries.
 */
#include "planner/frequency_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/key_queue.h"
#include "console/screen.h"
#include "console/tests/memory_console.h"

namespace planner {
namespace {

using console::InputEvent;

// Queues the characters and the Enter that ends the entry.
void Type(std::string_view typed) {
    for (char c : typed)
        console::Keyboard().Queue({InputEvent::Kind::Key, true, static_cast<char16_t>(c)});
    // Enter is queued even for an empty string, so Type("") is a bare Enter, the plain recall
    // case.
    console::Keyboard().Queue({InputEvent::Kind::Key, true, u'\r'});
}

std::string TextAt(int column, int row, int length) {
    std::string text;
    for (int c = column; c < column + length; ++c)
        text.push_back(static_cast<char>(console::CellAt(c, row).character));
    return text;
}

// Keeps the low four bits, the foreground colour, and ignores the rest of the attribute.
int ColourAt(int column, int row) { return console::CellAt(column, row).attribute & 0x0F; }

// Both end columns are included.
void ExpectColour(int row, int from, int to, int colour) {
    for (int c = from; c <= to; ++c) EXPECT_EQ(ColourAt(c, row), colour) << "row " << row << " column " << c;
}

int CursorRow() { return console::CursorPosition().second; }

TEST(OutputEntry, TypedValuesRecallAndMegahertz) {
    struct Case {
        const char* typed;
        double remembered;  // before the entry
        double expected;
        bool recalled;
    };
    // For outputs, anything below 1 or unreadable recalls the old value, 1 up to just under 500 is
    // megahertz, and 500 itself is hertz. "10,000" counts as 10 and so becomes 10 MHz; reading
    // past the comma would have given 10000 Hz.
    const Case cases[] = {
        {"", 10000000.0, 10000000.0, true},
        {"0.5", 10000000.0, 10000000.0, true},
        {"-3", 125000000.0, 125000000.0, true},
        {"0", 10000000.0, 10000000.0, true},
        {"abc", 10000000.0, 10000000.0, true},
        {"1", 10000000.0, 1000000.0, false},
        {"499.9999", 10000000.0, 499999900.0, false},
        {"500", 10000000.0, 500.0, false},
        {"10,000", 125000000.0, 10000000.0, false},
        {"66.666666666666666", 10000000.0, 66666666.66666667, false},
        {"14.285714285714285", 10000000.0, 14285714.285714285, false},
        {"125000000", 10000000.0, 125000000.0, false},
    };
    for (OutputEntry which : {OutputEntry::F1, OutputEntry::F2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(which == OutputEntry::F1 ? "F1 " : "F2 ") + "typed \"" + c.typed + "\"");
            console::StartOnMemory(80, 60);
            LoopState state;
            (which == OutputEntry::F1 ? state.lastF1 : state.lastF2) = c.remembered;
            const LoopState before = state;
            Type(c.typed);
            // Compares doubles exactly, so scaling the recurring decimals must produce the very
            // double the expected literal stands for.
            EXPECT_EQ(EnterOutputFrequency(which, state), c.expected);
            EXPECT_EQ(which == OutputEntry::F1 ? state.lastF1 : state.lastF2, c.expected);
            // The other output's remembered value must stay as it was, which would expose an entry
            // stored in the wrong field.
            EXPECT_EQ(which == OutputEntry::F1 ? state.lastF2 : state.lastF1,
                      which == OutputEntry::F1 ? before.lastF2 : before.lastF1);
            EXPECT_EQ(state.lastInput, before.lastInput);
            // The prompt, the typed line, and an echo line only on recall.
            EXPECT_EQ(CursorRow(), c.recalled ? 3 : 2);
        }
    }
}

TEST(OutputEntry, RecallEchoesAtColumnFortyInLightBlue) {
    console::StartOnMemory(80, 60);
    LoopState state;
    // Both entries are queued up front; each call consumes one Enter.
    Type("");
    Type("");
    EXPECT_EQ(EnterOutputFrequency(OutputEntry::F1, state), 10000000.0);
    EXPECT_EQ(EnterOutputFrequency(OutputEntry::F2, state), 125000000.0);

    EXPECT_EQ(TextAt(1, 1, 37), "Output Freq 1 , Hz (or MHz < 500) .. ");
    ExpectColour(1, 1, 37, 7);
    // The echo starts at column 40 after 39 blanks, and its 14 characters end at column 53. The
    // second value has one digit more and ends at 54.
    EXPECT_EQ(TextAt(1, 2, 53), std::string(39, ' ') + " 10000000 used");
    ExpectColour(2, 1, 53, 9);
    EXPECT_EQ(TextAt(1, 3, 37), "       Freq 2               ........ ");
    ExpectColour(3, 1, 37, 7);
    EXPECT_EQ(TextAt(1, 4, 54), std::string(39, ' ') + " 125000000 used");
    ExpectColour(4, 1, 54, 9);
    EXPECT_EQ(console::CursorPosition(), std::make_pair(1, 5));
    // The echo's colour 9 must not leak into whatever is written next.
    EXPECT_EQ(console::Screen().foreground, 7);
}

TEST(InputEntry, TypedValuesRecallAndMegahertz) {
    struct Case {
        const char* typed;
        double remembered;
        double expected;
        bool recalled;
    };
    // The input side scales below 800 and accepts values under 1: "0.5" is 500 kHz here, whereas
    // an output entry would recall. "16,384" counts as 16, hence 16 MHz.
    const Case cases[] = {
        {"", 10000000.0, 10000000.0, true},
        {"-3", 10000000.0, 10000000.0, true},
        {"0", 10000000.0, 10000000.0, true},
        {"0.00000001", 10000000.0, 10000000.0, true},  // below 1e-7
        {"0.5", 10000000.0, 500000.0, false},
        {"799.5", 10000000.0, 799500000.0, false},
        {"800", 10000000.0, 800.0, false},
        {"0.0005", 10000000.0, 500.0, false},
        {"", 500.0, 500000000.0, true},  // a recalled value is scaled again
        {"16,384", 10000000.0, 16000000.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        console::StartOnMemory(80, 60);
        LoopState state;
        state.lastInput = c.remembered;
        Type(c.typed);
        EXPECT_EQ(EnterInputFrequency(state), c.expected);
        EXPECT_EQ(state.lastInput, c.expected);
        EXPECT_EQ(state.lastF1, LoopState{}.lastF1);
        EXPECT_EQ(state.lastF2, LoopState{}.lastF2);
        // Empty line, prompt, typed line, the echo on recall, empty line.
        EXPECT_EQ(CursorRow(), c.recalled ? 5 : 4);
    }
}

TEST(InputEntry, TinyInputIsRememberedAndScaledOnRecall) {
    console::StartOnMemory(80, 60);
    LoopState state;
    Type("0.0005");
    Type("");
    EXPECT_EQ(EnterInputFrequency(state), 500.0);
    EXPECT_EQ(state.lastInput, 500.0);
    // The first entry was remembered after scaling, as 500. On recall that is below 800, so it is
    // multiplied by a million again and the new result is stored.
    EXPECT_EQ(EnterInputFrequency(state), 500000000.0);
    EXPECT_EQ(state.lastInput, 500000000.0);
}

TEST(InputEntry, RecallEchoesAtTheCursorInTheCurrentColour) {
    console::StartOnMemory(80, 60);
    LoopState state;
    Type("");
    EXPECT_EQ(EnterInputFrequency(state), 10000000.0);

    // Row 1 is the empty line written before the prompt, which pushes the prompt to row 2 and the
    // echo to row 3.
    EXPECT_EQ(TextAt(1, 1, 80), std::string(80, ' '));
    EXPECT_EQ(TextAt(1, 2, 42), "    Input frequency Hz (or MHz if < 800)  ");
    EXPECT_EQ(TextAt(1, 3, 15), " 10000000 used ");
    ExpectColour(3, 1, 14, 7);
    EXPECT_EQ(console::CursorPosition(), std::make_pair(1, 5));
}

}  // namespace
}  // namespace planner
