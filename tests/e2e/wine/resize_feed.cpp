// Linked into a test build of the Windows program: a console resize fed
// from outside, for Wine, whose console does not pass a terminal's size
// changes on.
//
// When GPSDO_RESIZE_FEED names a file, a thread looks for it every few
// milliseconds. The test writes "columns rows" into it; the thread sets the
// console's screen buffer (and window) to that size, writes the
// WINDOW_BUFFER_SIZE_EVENT that a console window gives when it is resized
// into the console's input, and deletes the file once both are done.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

void Apply(int columns, int rows) {
    HANDLE screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE keys = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    COORD size{static_cast<SHORT>(columns), static_cast<SHORT>(rows)};
    // A window may not be larger than its buffer: it shrinks first.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(screen, &info)) {
        SMALL_RECT window{0, 0, static_cast<SHORT>(std::min<int>(columns, info.srWindow.Right - info.srWindow.Left + 1) - 1),
                          static_cast<SHORT>(std::min<int>(rows, info.srWindow.Bottom - info.srWindow.Top + 1) - 1)};
        ::SetConsoleWindowInfo(screen, TRUE, &window);
    }
    ::SetConsoleScreenBufferSize(screen, size);
    SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    ::SetConsoleWindowInfo(screen, TRUE, &window);

    INPUT_RECORD record{};
    record.EventType = WINDOW_BUFFER_SIZE_EVENT;
    record.Event.WindowBufferSizeEvent.dwSize = size;
    DWORD written = 0;
    ::WriteConsoleInputW(keys, &record, 1, &written);
    ::CloseHandle(keys);
    ::CloseHandle(screen);
}

void Watch(std::string path) {
    for (;;) {
        ::Sleep(10);
        FILE* file = std::fopen(path.c_str(), "r");
        if (file == nullptr) continue;
        int columns = 0, rows = 0;
        bool read = std::fscanf(file, "%d %d", &columns, &rows) == 2;
        std::fclose(file);
        if (read && columns > 0 && rows > 0 && columns <= 32767 && rows <= 32767) Apply(columns, rows);
        std::remove(path.c_str());
    }
}

struct StartWatching {
    StartWatching() {
        const char* path = std::getenv("GPSDO_RESIZE_FEED");
        if (path != nullptr && *path != '\0') std::thread(Watch, std::string(path)).detach();
    }
};

StartWatching startWatching;

}  // namespace
