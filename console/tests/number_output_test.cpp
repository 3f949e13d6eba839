/*
 * Writes a number between two texts on the memory terminal and reads the row back cell by cell: 5
 * must come out as " 5 ", a space on either side, with the cursor right behind the last text.
 */
#include "console/number_output.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "console/screen.h"
#include "console/tests/memory_console.h"

namespace console {
namespace {

TEST(WriteNumber, WritesTheTextAndOneSpaceAtTheCursor) {
    StartOnMemory(80, 5);
    WriteText("  M1 =");
    WriteNumber(5);
    WriteText("xF1    M2 =");
    const std::string expected = "  M1 = 5 xF1    M2 =";
    std::string row;
    for (int column = 1; column <= static_cast<int>(expected.size()); ++column) {
        row.push_back(static_cast<char>(CellAt(column, 1).character));
    }
    EXPECT_EQ(row, expected);
    EXPECT_EQ(CursorPosition(), std::make_pair(static_cast<int>(expected.size()) + 1, 1));
}

}  // namespace
}  // namespace console
