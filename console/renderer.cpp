// The renderer: draws the screen grid on an ECMA-48 terminal.
//
// These are all the bytes it ever sends (CSI is ESC [):
//   CSI row ; column H     cursor position (CUP)
//   CR LF                  to column 1 of the next row; with the cursor on
//                          the last row LF scrolls up one row, the top row
//                          going into the terminal's scrollback
//   CSI fg ; bg m          select graphic rendition, always two explicit
//                          colour codes: foreground 30-37 or 90-97,
//                          background 40-47 or 100-107
//   CSI H CSI 2 J          cursor home, erase the whole display (clear)
//   CSI 2 K                erase the row: the row a scroll brought in, and
//                          each row when everything is drawn again
//   CSI ? 25 l, CSI ? 25 h hide and show the cursor
//   CSI 8 ; rows ; columns t   ask the terminal window for a size
//   printable ASCII 32-126, and UTF-8 of a few one-column letters
// Besides, terminal_posix.cpp sends these, each as one write of its own:
//   CSI ? 2004 h           at start and when the program goes on after a
//                          stop, with raw mode, to the terminal the keys come
//                          from: mark pastes (bracketed paste)
//   CSI ? 2004 l           on every end and stop, there too: stop marking pastes
//   CSI 0 m CSI ? 25 h     on every end and stop: default colours, cursor shown
// Nothing a user types is ever sent as a control: a cell whose character is
// not known to take exactly one column is drawn as "?".
//
// Output is staged and sent in one write at each flush (large batches in a
// few). The cursor is hidden while a batch is drawn and shown at the grid's
// cursor at the end of the flush. After a run that reaches the last column
// the terminal's cursor (possibly in its wrap-pending state) is only known to
// be on that row, so the next output starts with CR or positions it
// explicitly.
//
// A terminal may change size while output is on its way, and it takes the
// bytes sent before it told the program at its new size. So output that goes
// on to the next row or scrolls does so by CR LF, never by positioning: the
// rows stay in order, on the screen or in the scrollback, whatever the size.
// Drawing everything again (after a resize or a stop) positions each row and
// erases it, never the whole display: erasing the display makes some
// terminals push a copy of the screen into their scrollback.
#include "console/renderer.h"

#include "console/glyph.h"

namespace console {
namespace {

constexpr int kForegroundCodes[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
constexpr size_t kSendAt = 32 * 1024;  // a batch this large is sent before it grows further

void AppendNumber(std::string& text, int value) {
    char digits[12];
    int n = 0;
    unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) text += digits[--n];
}

}  // namespace

Ecma48Renderer::Ecma48Renderer(std::function<bool(const std::string&)> send, bool utf8)
    : send_(std::move(send)), utf8_(utf8) {}

void Ecma48Renderer::SendStaged() {
    if (staged_.empty()) return;
    if (!send_(staged_)) {
        rowKnown_ = columnKnown_ = false;
        attribute_ = -1;
    }
    staged_.clear();
}

// Starts drawing; hides the cursor for the batch.
void Ecma48Renderer::BeginDrawing() {
    drawn_ = true;
    if (staged_.size() >= kSendAt) SendStaged();
    if (cursorShown_) {
        staged_ += "\x1b[?25l";
        cursorShown_ = false;
    }
}

void Ecma48Renderer::PlaceAt(int column, int row) {
    staged_ += "\x1b[";
    AppendNumber(staged_, row);
    staged_ += ';';
    AppendNumber(staged_, column);
    staged_ += 'H';
    rowKnown_ = columnKnown_ = true;
    cursorColumn_ = column;
    cursorRow_ = row;
}

// To column 1 of the row the cursor is on.
void Ecma48Renderer::ReturnToColumnOne() {
    if (!(columnKnown_ && cursorColumn_ == 1)) staged_ += '\r';
    columnKnown_ = true;
    cursorColumn_ = 1;
}

// The cursor to (column, row): by CR LF when that is the start of the next
// row, else by positioning it.
void Ecma48Renderer::MoveTo(const ConsoleState& grid, int column, int row) {
    if (rowKnown_ && columnKnown_ && cursorColumn_ == column && cursorRow_ == row) return;
    if (column == 1 && rowKnown_ && row == cursorRow_ + 1 && row <= grid.rows) {
        ReturnToColumnOne();
        staged_ += '\n';
        cursorRow_ = row;
        return;
    }
    PlaceAt(column, row);
}

void Ecma48Renderer::UseAttribute(int attribute) {
    if (attribute_ == attribute) return;
    int foreground = attribute & 15, background = (attribute >> 4) & 15;
    staged_ += "\x1b[";
    AppendNumber(staged_, kForegroundCodes[foreground]);
    staged_ += ';';
    AppendNumber(staged_, kForegroundCodes[background] + 10);
    staged_ += 'm';
    attribute_ = attribute;
}

void Ecma48Renderer::ShowCursor(bool shown) {
    if (cursorShown_ == shown) return;
    staged_ += shown ? "\x1b[?25h" : "\x1b[?25l";
    cursorShown_ = shown;
}

// Cells from column on, count of them, on row; positions the cursor first.
void Ecma48Renderer::StageCells(const ConsoleState& grid, int column, int row, int count) {
    MoveTo(grid, column, row);
    const Cell* cell = &CellOf(grid, column, row);
    for (int i = 0; i < count; ++i) {
        UseAttribute(cell[i].attribute);
        AppendGlyph(staged_, cell[i].character, utf8_);
    }
    if (column + count > grid.columns)
        columnKnown_ = false;  // the terminal may be waiting to wrap
    else
        cursorColumn_ = column + count;
}

void Ecma48Renderer::DrawCells(const ConsoleState& grid, int column, int row, int count) {
    if (count <= 0) return;
    BeginDrawing();
    StageCells(grid, column, row, count);
}

void Ecma48Renderer::DrawScroll(const ConsoleState& grid) {
    BeginDrawing();
    if (rowKnown_ && cursorRow_ == grid.rows)
        ReturnToColumnOne();
    else
        MoveTo(grid, 1, grid.rows);
    staged_ += '\n';
    UseAttribute(CurrentAttributeOf(grid));
    staged_ += "\x1b[2K";
}

void Ecma48Renderer::DrawClear(const ConsoleState& grid) {
    BeginDrawing();
    UseAttribute(CurrentAttributeOf(grid));
    staged_ += "\x1b[H\x1b[2J";
    rowKnown_ = columnKnown_ = true;
    cursorColumn_ = 1;
    cursorRow_ = 1;
}

void Ecma48Renderer::DrawWholeScreen(const ConsoleState& grid) {
    // A terminal that changed size may have moved its cursor or reflowed its
    // text, and one that was given to the shell for a while shows anything;
    // nothing of what it shows is taken as known.
    rowKnown_ = columnKnown_ = false;
    attribute_ = -1;
    cursorShown_ = true;
    BeginDrawing();
    int clearAttribute = CurrentAttributeOf(grid);
    int clearBackground = clearAttribute >> 4;
    for (int row = 1; row <= grid.rows; ++row) {
        PlaceAt(1, row);
        UseAttribute(clearAttribute);
        staged_ += "\x1b[2K";
        // Blanks at the end of the row show as the erase left them.
        int last = grid.columns;
        while (last >= 1) {
            const Cell& cell = CellOf(grid, last, row);
            if (cell.character != u' ' || (cell.attribute >> 4) != clearBackground) break;
            --last;
        }
        if (last >= 1) StageCells(grid, 1, row, last);
        if (staged_.size() >= kSendAt) SendStaged();
    }
}

void Ecma48Renderer::DrawSizeRequest(int columns, int rows) {
    staged_ += "\x1b[8;";
    AppendNumber(staged_, rows);
    staged_ += ';';
    AppendNumber(staged_, columns);
    staged_ += 't';
}

void Ecma48Renderer::Flush(const ConsoleState& grid) {
    if (drawn_) {
        // The terminal keeps the colour in effect for what it writes by itself.
        UseAttribute(CurrentAttributeOf(grid));
        if (grid.cursorVisible) {
            auto [column, row] = CursorOf(grid);
            MoveTo(grid, column, row);
        }
        ShowCursor(grid.cursorVisible);
    }
    SendStaged();
}

void Ecma48Renderer::DrawFinalCursor(const ConsoleState& grid) {
    if (drawn_) {
        UseAttribute(CurrentAttributeOf(grid));
        auto [column, row] = CursorOf(grid);
        MoveTo(grid, column, row);
        if (grid.scrollPending) staged_ += '\n';  // below the full last row
    }
    ShowCursor(true);
    SendStaged();
}

}  // namespace console
