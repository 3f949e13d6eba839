// The Windows console behind the screen and the keyboard.
//
// The grid is drawn with the console's cell functions: the rows that changed
// go out together, characters with their 16-colour attributes, in one
// WriteConsoleOutputW when the program waits for a key; a clear is two fills.
// A scroll marks every row as changed rather than moving the console's
// buffer: Wine's console in a terminal does not pass a moved buffer on to
// the terminal, and the one write costs no more. No text is ever written for
// the console to interpret, so nothing typed can act as a control, and the
// same calls work in the classic console host, in Windows Terminal (through
// ConPTY) and under Wine.
//
// Keys are the console's own input records (ReadConsoleInputW) in raw mode:
// no line editing, no echo, Ctrl+C an ordinary key. A console that still
// turns Ctrl+C into a control event (Wine does) gets the key written back
// into its input by the Ctrl handler, so it arrives in its place in the
// queue like any other key. Ctrl+Break is answered as handled.
//
// The modes, the cursor and the text colour the console had at start are put
// back on every end: Q, the end of the program by any other way through
// exit(), and the console's own close, logoff and shutdown events.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "console/back_end.h"
#include "console/glyph.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_INPUT
#define ENABLE_VIRTUAL_TERMINAL_INPUT 0x0200
#endif

namespace console {
namespace {

HANDLE keys = INVALID_HANDLE_VALUE;    // the console's input
HANDLE screen = INVALID_HANDLE_VALUE;  // the console's screen buffer, or none (unit tests)

// What the console had at start, put back on every end. Written before the
// Ctrl handler is installed, only read afterwards.
DWORD savedInputMode = 0;
DWORD savedOutputMode = 0;
CONSOLE_CURSOR_INFO savedCursor{};
WORD savedAttribute = 7;
bool inputModeChanged = false;
bool outputModeSaved = false;
bool cursorSaved = false;
bool attributeSaved = false;

std::atomic<bool> ended{false};
// A buffer-size event came in: the grid takes the console's size at the
// next look (TakeTerminalChanges).
bool resizeSeen = false;

// What the console shows of the cursor and the colour, as far as this file
// set them; -1 and unknown at start.
int shownColumn = -1;
int shownRow = -1;
int shownVisible = -1;
int shownAttribute = -1;
bool drawn = false;

// The scan code of the C key, for the Ctrl+C key record.
constexpr WORD kCtrlCScanCode = 0x2E;
// Enter: its character and scan code; and the line feed taken for it.
constexpr char16_t kCarriageReturn = 13;
constexpr char16_t kLineFeed = 10;
constexpr uint8_t kEnterScanCode = 0x1C;

bool Attached() { return screen != INVALID_HANDLE_VALUE; }

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

HANDLE OpenConsoleFile(const wchar_t* name) {
    return ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
}

WORD CurrentAttribute(const ConsoleState& grid) { return static_cast<WORD>(CurrentAttributeOf(grid)); }

CHAR_INFO CellInfo(const Cell& cell) {
    CHAR_INFO info{};
    info.Char.UnicodeChar = static_cast<WCHAR>(ShownCharacter(cell.character));
    info.Attributes = cell.attribute;
    return info;
}

// The console's buffer size; (0, 0) when it cannot be learned.
std::pair<int, int> BufferSize() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!Attached() || !::GetConsoleScreenBufferInfo(screen, &info)) return {0, 0};
    return {info.dwSize.X, info.dwSize.Y};
}

// The rows drawn since the last flush, first to last (0: none). They go to
// the console together, in one call, when the program waits for a key: a
// report of many lines and scrolls costs one write. Output that goes on
// without a wait (keys typed ahead) is written once per screenful scrolled.
int dirtyFirst = 0;
int dirtyLast = 0;
int scrollsStaged = 0;

void MarkRows(int first, int last) {
    if (dirtyFirst == 0) {
        dirtyFirst = first;
        dirtyLast = last;
    } else {
        dirtyFirst = std::min(dirtyFirst, first);
        dirtyLast = std::max(dirtyLast, last);
    }
}

// The console takes at most this many cells in one call (its buffer for a
// call is 64 KiB on older Windows).
constexpr int kCellsPerCall = 8000;

// The staged rows, cells and attributes together: in one call for a screen
// of up to kCellsPerCall cells, in as few as hold them for a larger one.
void WriteStagedRows(const ConsoleState& s) {
    if (dirtyFirst == 0) return;
    int first = std::max(dirtyFirst, 1), last = std::min(dirtyLast, s.rows);
    dirtyFirst = dirtyLast = 0;
    scrollsStaged = 0;
    const int rowsPerCall = std::max(1, kCellsPerCall / s.columns);
    std::vector<CHAR_INFO> cells;
    for (int top = first; top <= last; top += rowsPerCall) {
        int bottom = std::min(last, top + rowsPerCall - 1);
        cells.assign(static_cast<size_t>(s.columns) * static_cast<size_t>(bottom - top + 1), CHAR_INFO{});
        size_t i = 0;
        for (int row = top; row <= bottom; ++row) {
            const Cell* cell = &CellOf(s, 1, row);
            for (int column = 0; column < s.columns; ++column) cells[i++] = CellInfo(cell[column]);
        }
        SMALL_RECT area{0, static_cast<SHORT>(top - 1), static_cast<SHORT>(s.columns - 1),
                        static_cast<SHORT>(bottom - 1)};
        ::WriteConsoleOutputW(screen, cells.data(),
                              COORD{static_cast<SHORT>(s.columns), static_cast<SHORT>(bottom - top + 1)},
                              COORD{0, 0}, &area);
    }
}

void ShowCursor(bool visible) {
    if (shownVisible == static_cast<int>(visible)) return;
    CONSOLE_CURSOR_INFO cursor{};
    if (!::GetConsoleCursorInfo(screen, &cursor)) cursor.dwSize = 25;
    cursor.bVisible = visible ? TRUE : FALSE;
    ::SetConsoleCursorInfo(screen, &cursor);
    shownVisible = visible ? 1 : 0;
}

void PlaceCursor(int column, int row) {
    if (shownColumn == column && shownRow == row) return;
    ::SetConsoleCursorPosition(screen, COORD{static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1)});
    shownColumn = column;
    shownRow = row;
}

// The console's own text colour: what it writes by itself in, and what the
// shell goes on with.
void UseAttribute(WORD attribute) {
    if (shownAttribute == attribute) return;
    ::SetConsoleTextAttribute(screen, attribute);
    shownAttribute = attribute;
}

// The blank cell under the cursor, where the shell goes on, takes the
// colour. A console that draws into a terminal (Wine's) tells the terminal a
// colour only with a cell drawn in it: the colour set alone may never reach
// the terminal before the console goes away with the program, and the shell
// would go on in the program's last colour. A cell with text keeps its own.
void ShowAttributeAtCursor(WORD attribute) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(screen, &info)) return;
    WCHAR character = 0;
    DWORD done = 0;
    if (!::ReadConsoleOutputCharacterW(screen, &character, 1, info.dwCursorPosition, &done) || done != 1 ||
        character != L' ') {
        return;
    }
    ::FillConsoleOutputAttribute(screen, attribute, 1, info.dwCursorPosition, &done);
}

// Puts back what the console had at start. Safe from the Ctrl handler's
// thread: only console calls on what was saved before it was installed.
void PutConsoleBack() {
    if (ended.exchange(true)) return;
    if (inputModeChanged) ::SetConsoleMode(keys, savedInputMode);
    if (Attached()) {
        if (outputModeSaved) ::SetConsoleMode(screen, savedOutputMode);
        if (cursorSaved) ::SetConsoleCursorInfo(screen, &savedCursor);
        if (attributeSaved) {
            ::SetConsoleTextAttribute(screen, savedAttribute);
            ShowAttributeAtCursor(savedAttribute);
        }
    }
}

// Ctrl+C as the key record a console in raw mode gives for it.
void QueueCtrlCKey() {
    INPUT_RECORD records[2]{};
    for (int i = 0; i < 2; ++i) {
        records[i].EventType = KEY_EVENT;
        KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        key.bKeyDown = i == 0 ? TRUE : FALSE;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = 'C';
        key.wVirtualScanCode = kCtrlCScanCode;
        key.uChar.UnicodeChar = 3;
        key.dwControlKeyState = LEFT_CTRL_PRESSED;
    }
    DWORD written = 0;
    ::WriteConsoleInputW(keys, records, 2, &written);
}

// Runs on a thread of its own; touches no grid.
BOOL WINAPI OnControlEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            // Ctrl+C is a key like any other.
            if (!ended) QueueCtrlCKey();
            return TRUE;
        case CTRL_BREAK_EVENT:
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
        default:
            // The console goes away or the session ends: the process is
            // ended by the system once this returns.
            PutConsoleBack();
            return FALSE;
    }
}

// Wine's console in a Unix terminal takes its keys from the program's Unix
// standard input: when that is not the terminal (then the standard input
// is no console either), the console never gets a key, and the program
// would wait for one for ever. A Windows console gets its keys from the
// keyboard whatever the standard input is.
bool noConsoleInput = false;

bool UnderWine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool KeysCanArrive() {
    if (UnderWine() && !IsConsole(::GetStdHandle(STD_INPUT_HANDLE))) noConsoleInput = true;
    return !noConsoleInput;
}

// The console's own input event as the key queue holds it.
InputEvent EventOf(const INPUT_RECORD& record) {
    InputEvent event;
    switch (record.EventType) {
        case KEY_EVENT: {
            const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
            event.kind = InputEvent::Kind::Key;
            event.pressed = key.bKeyDown != FALSE;
            event.character = static_cast<char16_t>(key.uChar.UnicodeChar);
            event.scanCode = static_cast<uint8_t>(key.wVirtualScanCode);
            // A line feed (Ctrl+J, Ctrl+Enter, or Enter typed into a
            // terminal that turns CR into LF before Wine's console takes it
            // raw) is Enter, as it is on a POSIX terminal.
            if (event.character == kLineFeed) {
                event.character = kCarriageReturn;
                event.scanCode = kEnterScanCode;
            }
            event.leftAlt = (key.dwControlKeyState & LEFT_ALT_PRESSED) != 0;
            event.rightAlt = (key.dwControlKeyState & RIGHT_ALT_PRESSED) != 0;
            break;
        }
        case MOUSE_EVENT:
            event.kind = InputEvent::Kind::Mouse;
            break;
        case FOCUS_EVENT:
            event.kind = InputEvent::Kind::Focus;
            break;
        case MENU_EVENT:
            event.kind = InputEvent::Kind::Menu;
            break;
        case WINDOW_BUFFER_SIZE_EVENT:
        default:
            event.kind = InputEvent::Kind::WindowSize;
            break;
    }
    return event;
}

// At the end: everything staged goes out, the cursor below a full last row.
void DrawFinalCursor(const ConsoleState& s) {
    if (!Attached()) return;
    if (drawn) {
        WriteStagedRows(s);
        UseAttribute(CurrentAttribute(s));
        if (s.scrollPending) {
            // Below the full last row, as a line end there would put it: the
            // screen moves up one row and the cursor starts the blank row.
            SMALL_RECT whole{0, 0, static_cast<SHORT>(s.columns - 1), static_cast<SHORT>(s.rows - 1)};
            CHAR_INFO blank{};
            blank.Char.UnicodeChar = L' ';
            blank.Attributes = CurrentAttribute(s);
            ::ScrollConsoleScreenBufferW(screen, &whole, &whole, COORD{0, -1}, &blank);
        }
        auto [column, row] = CursorOf(s);
        PlaceCursor(column, row);
    }
    ShowCursor(true);
}

class WindowsConsole final : public BackEnd {
public:
    // False when there is no console to run in.
    bool Open();

    void DrawCells(const ConsoleState& grid, int column, int row, int count) override;
    void DrawScroll(const ConsoleState& grid) override;
    void DrawClear(const ConsoleState& grid) override;
    void DrawWholeScreen(const ConsoleState& grid) override;
    void Flush(const ConsoleState& grid) override;
    std::pair<int, int> Size() override { return BufferSize(); }
    std::pair<int, int> RequestSize(const ConsoleState& grid, int columns, int rows) override;
    TerminalChanges TakeChanges(const ConsoleState& grid) override;
    WaitResult WaitForInput(int timeoutMs) override;
    bool PullInput(KeyInput& input) override;
    void Finish(const ConsoleState& grid, bool atExit) override;
};

bool WindowsConsole::Open() {
    // The console of this process: its own, or the one of the process that
    // started it when it was started without one.
    HANDLE input = OpenConsoleFile(L"CONIN$");
    if (input == INVALID_HANDLE_VALUE && ::AttachConsole(ATTACH_PARENT_PROCESS)) input = OpenConsoleFile(L"CONIN$");
    if (input == INVALID_HANDLE_VALUE) return false;
    if (!::GetConsoleMode(input, &savedInputMode) || !KeysCanArrive()) {
        ::CloseHandle(input);
        return false;
    }
    keys = input;

    // The screen: standard output when it is the console, else standard
    // error, else the console's screen itself (never a redirected output).
    HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (!IsConsole(output)) output = ::GetStdHandle(STD_ERROR_HANDLE);
    if (!IsConsole(output)) output = OpenConsoleFile(L"CONOUT$");
    if (IsConsole(output)) {
        screen = output;
        outputModeSaved = ::GetConsoleMode(screen, &savedOutputMode) != FALSE;
        cursorSaved = ::GetConsoleCursorInfo(screen, &savedCursor) != FALSE;
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (::GetConsoleScreenBufferInfo(screen, &info)) {
            savedAttribute = info.wAttributes;
            attributeSaved = true;
        }
    }

    ::SetConsoleCtrlHandler(OnControlEvent, TRUE);

    // Every key arrives as a key record: no line editing, no echo, Ctrl+C a
    // key, no mouse; size changes come in as buffer-size events.
    DWORD raw = savedInputMode;
    raw &= ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                               ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
    raw |= ENABLE_WINDOW_INPUT;
    if (::SetConsoleMode(keys, raw)) inputModeChanged = true;
    // Wine's console in a terminal takes the terminal's keys raw only once
    // the input is first waited on; until then the terminal itself would echo
    // and edit what is typed. A look now makes that happen before anything
    // is drawn, so that keys typed at the first prompt are never lost.
    ::WaitForSingleObject(keys, 0);
    return true;
}

std::pair<int, int> WindowsConsole::RequestSize(const ConsoleState&, int columns, int rows) {
    if (!Attached()) return {0, 0};
    resizeSeen = false;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(screen, &info)) return {0, 0};
    const int oldColumns = info.dwSize.X, oldRows = info.dwSize.Y;
    // A console buffer side is a SHORT.
    if (columns < 1 || rows < 1 || columns > 32767 || rows > 32767) return {oldColumns, oldRows};
    if (columns == oldColumns && rows == oldRows && info.srWindow.Left == 0 && info.srWindow.Top == 0 &&
        info.srWindow.Right == columns - 1 && info.srWindow.Bottom == rows - 1) {
        return {oldColumns, oldRows};
    }

    // The window keeps its place on the desktop and is drawn once, when the
    // change is complete.
    HWND window = ::GetConsoleWindow();
    RECT place{};
    bool placed = window != nullptr && ::GetWindowRect(window, &place);
    bool locked = window != nullptr && ::LockWindowUpdate(window);

    // The buffer first grows to hold the new window (a window may not be
    // larger than its buffer), then the window takes the size, as far as the
    // desktop allows, then the buffer takes exactly the size.
    COORD enlarged{static_cast<SHORT>(std::max(columns, oldColumns)), static_cast<SHORT>(std::max(rows, oldRows))};
    if (::SetConsoleScreenBufferSize(screen, enlarged)) {
        COORD largest = ::GetLargestConsoleWindowSize(screen);
        int windowColumns = columns, windowRows = rows;
        if (largest.X > 0 && largest.Y > 0) {
            windowColumns = std::min<int>(windowColumns, largest.X);
            windowRows = std::min<int>(windowRows, largest.Y);
        }
        SMALL_RECT area{0, 0, static_cast<SHORT>(windowColumns - 1), static_cast<SHORT>(windowRows - 1)};
        ::SetConsoleWindowInfo(screen, TRUE, &area);
        ::SetConsoleScreenBufferSize(screen, COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)});
    }

    if (placed) {
        ::SetWindowPos(window, nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (locked) ::LockWindowUpdate(nullptr);
    // The size read now accounts for every change so far.
    resizeSeen = false;
    shownColumn = shownRow = -1;
    return BufferSize();
}

TerminalChanges WindowsConsole::TakeChanges(const ConsoleState& grid) {
    TerminalChanges changes;
    if (!resizeSeen) return changes;
    resizeSeen = false;
    auto [columns, rows] = BufferSize();
    if (columns > 0 && (columns != grid.columns || rows != grid.rows)) {
        shownColumn = shownRow = -1;
        changes.resized = true;  // everything is drawn again at the new size
        changes.columns = columns;
        changes.rows = rows;
    }
    return changes;
}

void WindowsConsole::Finish(const ConsoleState& grid, bool) {
    if (ended) return;
    DrawFinalCursor(grid);
    PutConsoleBack();
}

WaitResult WindowsConsole::WaitForInput(int timeoutMs) {
    if (keys == INVALID_HANDLE_VALUE) return WaitResult::Timeout;
    DWORD wait = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    DWORD result = ::WaitForSingleObject(keys, wait);
    if (result == WAIT_OBJECT_0) return WaitResult::Input;
    if (result == WAIT_TIMEOUT) return WaitResult::Timeout;
    // The console is gone for good.
    PutConsoleBack();
    std::exit(1);
}

bool WindowsConsole::PullInput(KeyInput& input) {
    if (keys == INVALID_HANDLE_VALUE) return false;
    DWORD waiting = 0;
    if (!::GetNumberOfConsoleInputEvents(keys, &waiting) || waiting == 0) return false;
    INPUT_RECORD records[128];
    DWORD count = 0;
    if (!::ReadConsoleInputW(keys, records, static_cast<DWORD>(std::min<DWORD>(waiting, 128)), &count)) {
        return false;
    }
    for (DWORD i = 0; i < count; ++i) {
        if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) resizeSeen = true;
        input.events.push_back(EventOf(records[i]));
    }
    return count > 0;
}

// ---- drawing ----

void WindowsConsole::DrawCells(const ConsoleState&, int, int row, int count) {
    if (count <= 0 || !Attached()) return;
    drawn = true;
    MarkRows(row, row);
}

void WindowsConsole::DrawScroll(const ConsoleState& grid) {
    if (!Attached()) return;
    drawn = true;
    // Every row has moved.
    MarkRows(1, grid.rows);
    if (++scrollsStaged >= grid.rows) WriteStagedRows(grid);
}

void WindowsConsole::DrawClear(const ConsoleState& grid) {
    if (!Attached()) return;
    drawn = true;
    // Whatever was staged is blank now: one fill of the characters, one of
    // the attributes, the cursor hidden while they sweep over the screen.
    dirtyFirst = dirtyLast = 0;
    scrollsStaged = 0;
    bool wasShown = shownVisible != 0;
    if (wasShown) ShowCursor(false);
    DWORD cells = static_cast<DWORD>(grid.columns) * static_cast<DWORD>(grid.rows);
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(screen, L' ', cells, COORD{0, 0}, &done);
    ::FillConsoleOutputAttribute(screen, CurrentAttribute(grid), cells, COORD{0, 0}, &done);
    if (wasShown) ShowCursor(true);
}

void WindowsConsole::DrawWholeScreen(const ConsoleState& grid) {
    if (!Attached()) return;
    drawn = true;
    shownAttribute = shownVisible = shownColumn = shownRow = -1;
    MarkRows(1, grid.rows);
}

void WindowsConsole::Flush(const ConsoleState& grid) {
    if (!Attached() || !drawn) return;
    WriteStagedRows(grid);
    UseAttribute(CurrentAttribute(grid));
    if (grid.cursorVisible) {
        auto [column, row] = CursorOf(grid);
        PlaceCursor(column, row);
    }
    ShowCursor(grid.cursorVisible);
}

}  // namespace

BackEnd* OpenPlatformTerminal() {
    static WindowsConsole console;
    return console.Open() ? &console : nullptr;
}

const char* PlatformNoTerminalMessage() {
    return noConsoleInput ? "gpsdo-dividers: no console input to read the keys from\n"
                          : "gpsdo-dividers: no console to run in\n";
}

}  // namespace console
