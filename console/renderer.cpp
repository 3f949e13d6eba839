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
// Besides, terminal.cpp sends these, each as one write of its own:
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

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "console/terminal.h"

namespace console {
namespace {

constexpr int kForegroundCodes[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
constexpr size_t kSendAt = 32 * 1024;  // a batch this large is sent before it grows further

struct Renderer {
    int fd = -1;
    bool capture = false;
    bool utf8 = false;
    bool drawn = false;        // anything drawn yet
    std::string staged;
    std::string captured;
    // What the terminal shows, as far as it is known: the cursor's row, and
    // its column (unknown after a run into the last column).
    bool rowKnown = false;
    bool columnKnown = false;
    int cursorColumn = 1;
    int cursorRow = 1;
    int attribute = -1;  // -1: unknown
    bool cursorShown = true;
};

Renderer out;

bool Attached() { return out.fd >= 0 || out.capture; }

int CurrentAttribute() {
    const ConsoleState& s = Screen();
    return s.foreground + 16 * s.background;
}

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

// Writes all of text to fd; what cannot be written is dropped.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0) return false;
        } else {
            return false;
        }
    }
    return true;
}

void SendStaged() {
    if (out.staged.empty()) return;
    if (out.capture) {
        out.captured += out.staged;
    } else if (!WriteAll(out.fd, out.staged)) {
        out.rowKnown = out.columnKnown = false;
        out.attribute = -1;
    }
    out.staged.clear();
}

// Starts drawing: false when there is no terminal. Hides the cursor for the
// batch.
bool BeginDrawing() {
    if (!Attached()) return false;
    out.drawn = true;
    if (out.staged.size() >= kSendAt) SendStaged();
    if (out.cursorShown) {
        out.staged += "\x1b[?25l";
        out.cursorShown = false;
    }
    return true;
}

void PlaceAt(int column, int row) {
    out.staged += "\x1b[";
    AppendNumber(out.staged, row);
    out.staged += ';';
    AppendNumber(out.staged, column);
    out.staged += 'H';
    out.rowKnown = out.columnKnown = true;
    out.cursorColumn = column;
    out.cursorRow = row;
}

// To column 1 of the row the cursor is on.
void ReturnToColumnOne() {
    if (!(out.columnKnown && out.cursorColumn == 1)) out.staged += '\r';
    out.columnKnown = true;
    out.cursorColumn = 1;
}

// The cursor to (column, row): by CR LF when that is the start of the next
// row, else by positioning it.
void MoveTo(int column, int row) {
    if (out.rowKnown && out.columnKnown && out.cursorColumn == column && out.cursorRow == row) return;
    if (column == 1 && out.rowKnown && row == out.cursorRow + 1 && row <= Screen().rows) {
        ReturnToColumnOne();
        out.staged += '\n';
        out.cursorRow = row;
        return;
    }
    PlaceAt(column, row);
}

void UseAttribute(int attribute) {
    if (out.attribute == attribute) return;
    int foreground = attribute & 15, background = (attribute >> 4) & 15;
    out.staged += "\x1b[";
    AppendNumber(out.staged, kForegroundCodes[foreground]);
    out.staged += ';';
    AppendNumber(out.staged, kForegroundCodes[background] + 10);
    out.staged += 'm';
    out.attribute = attribute;
}

void ShowCursor(bool shown) {
    if (out.cursorShown == shown) return;
    out.staged += shown ? "\x1b[?25h" : "\x1b[?25l";
    out.cursorShown = shown;
}

// Cells from column on, count of them, on row; positions the cursor first.
void StageCells(int column, int row, int count) {
    const ConsoleState& s = Screen();
    MoveTo(column, row);
    const Cell* cell = &CellAt(column, row);
    for (int i = 0; i < count; ++i) {
        UseAttribute(cell[i].attribute);
        AppendGlyph(out.staged, cell[i].character, out.utf8);
    }
    if (column + count > s.columns)
        out.columnKnown = false;  // the terminal may be waiting to wrap
    else
        out.cursorColumn = column + count;
}

}  // namespace

void AttachRenderer(int fd, bool utf8) {
    out = Renderer{};
    out.fd = fd;
    out.utf8 = utf8;
}

void DetachRenderer() { out = Renderer{}; }

bool RendererAttached() { return Attached(); }

void DrawCells(int column, int row, int count) {
    if (count <= 0 || !BeginDrawing()) return;
    StageCells(column, row, count);
}

void DrawScroll() {
    if (!BeginDrawing()) return;
    int rows = Screen().rows;
    if (out.rowKnown && out.cursorRow == rows)
        ReturnToColumnOne();
    else
        MoveTo(1, rows);
    out.staged += '\n';
    UseAttribute(CurrentAttribute());
    out.staged += "\x1b[2K";
}

void DrawClear() {
    if (!BeginDrawing()) return;
    UseAttribute(CurrentAttribute());
    out.staged += "\x1b[H\x1b[2J";
    out.rowKnown = out.columnKnown = true;
    out.cursorColumn = 1;
    out.cursorRow = 1;
}

void DrawWholeScreen() {
    if (!Attached()) return;
    // A terminal that changed size may have moved its cursor or reflowed its
    // text, and one that was given to the shell for a while shows anything;
    // nothing of what it shows is taken as known.
    out.rowKnown = out.columnKnown = false;
    out.attribute = -1;
    out.cursorShown = true;
    BeginDrawing();
    const ConsoleState& s = Screen();
    int clearAttribute = CurrentAttribute();
    int clearBackground = clearAttribute >> 4;
    for (int row = 1; row <= s.rows; ++row) {
        PlaceAt(1, row);
        UseAttribute(clearAttribute);
        out.staged += "\x1b[2K";
        // Blanks at the end of the row show as the erase left them.
        int last = s.columns;
        while (last >= 1) {
            const Cell& cell = CellAt(last, row);
            if (cell.character != u' ' || (cell.attribute >> 4) != clearBackground) break;
            --last;
        }
        if (last >= 1) StageCells(1, row, last);
        if (out.staged.size() >= kSendAt) SendStaged();
    }
}

void DrawSizeRequest(int columns, int rows) {
    if (!Attached()) return;
    out.staged += "\x1b[8;";
    AppendNumber(out.staged, rows);
    out.staged += ';';
    AppendNumber(out.staged, columns);
    out.staged += 't';
}

void FlushScreen() {
    if (!Attached()) {
        out.staged.clear();
        return;
    }
    if (out.drawn) {
        const ConsoleState& s = Screen();
        // The terminal keeps the colour in effect for what it writes by itself.
        UseAttribute(CurrentAttribute());
        if (s.cursorVisible) {
            auto [column, row] = CursorPosition();
            MoveTo(column, row);
        }
        ShowCursor(s.cursorVisible);
    }
    SendStaged();
}

void DrawFinalCursor() {
    if (!Attached()) return;
    if (out.drawn) {
        const ConsoleState& s = Screen();
        UseAttribute(CurrentAttribute());
        auto [column, row] = CursorPosition();
        MoveTo(column, row);
        if (s.scrollPending) out.staged += '\n';  // below the full last row
    }
    ShowCursor(true);
    SendStaged();
}

void CaptureRendererForTest(bool utf8) {
    out = Renderer{};
    out.capture = true;
    out.utf8 = utf8;
}

std::string TakeRenderedForTest() {
    FlushScreen();
    std::string text;
    text.swap(out.captured);
    return text;
}

}  // namespace console
