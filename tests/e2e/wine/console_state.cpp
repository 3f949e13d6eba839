// For the end-to-end tests under Wine: writes the console's input mode,
// output mode, cursor and text colour into a file, one "name value" a line.
//   console_state set FILE   first gives the console a state of its own
//   console_state FILE       only writes what the console has
// Run before and after the program in one console (cmd /c a & b & c), the
// two files must be the same: the program put everything back.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    bool set = argc == 3 && std::strcmp(argv[1], "set") == 0;
    if (argc != 2 && !set) {
        std::fputs("usage: console_state [set] FILE\n", stderr);
        return 2;
    }
    HANDLE keys = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    if (set) {
        ::SetConsoleMode(keys, ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                   ENABLE_INSERT_MODE | ENABLE_EXTENDED_FLAGS);
        ::SetConsoleMode(screen, ENABLE_PROCESSED_OUTPUT);
        CONSOLE_CURSOR_INFO cursor{60, TRUE};
        ::SetConsoleCursorInfo(screen, &cursor);
        ::SetConsoleTextAttribute(screen, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY | BACKGROUND_BLUE);
    }
    DWORD inputMode = 0, outputMode = 0;
    CONSOLE_CURSOR_INFO cursor{};
    CONSOLE_SCREEN_BUFFER_INFO info{};
    bool got = ::GetConsoleMode(keys, &inputMode) && ::GetConsoleMode(screen, &outputMode) &&
               ::GetConsoleCursorInfo(screen, &cursor) && ::GetConsoleScreenBufferInfo(screen, &info);
    FILE* file = std::fopen(argv[argc - 1], "w");
    if (file == nullptr) return 1;
    if (!got) {
        std::fputs("no console\n", file);
    } else {
        std::fprintf(file, "input mode %#lx\noutput mode %#lx\ncursor %lu %s\nattribute %#x\n",
                     static_cast<unsigned long>(inputMode), static_cast<unsigned long>(outputMode),
                     static_cast<unsigned long>(cursor.dwSize), cursor.bVisible ? "shown" : "hidden",
                     static_cast<unsigned>(info.wAttributes));
    }
    std::fclose(file);
    return got ? 0 : 1;
}
