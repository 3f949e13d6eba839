// For the end-to-end tests under Wine: types the bytes of a file into the
// console, as key records in its input queue (WriteConsoleInputW), the way a
// keyboard gives them: CR as Enter, 0x1A as Ctrl+Z, every other byte as the
// key of that character. Run before the program in one console
// (cmd /c console_keys FILE & program), which then reads them as typed.
// Wine's console in a terminal drops a Ctrl+Z typed there; this one gets in.
#include <windows.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: console_keys FILE\n", stderr);
        return 2;
    }
    FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) return 1;
    std::vector<INPUT_RECORD> records;
    for (int c; (c = std::fgetc(file)) != EOF;) {
        for (int down = 1; down >= 0; --down) {
            INPUT_RECORD record{};
            record.EventType = KEY_EVENT;
            KEY_EVENT_RECORD& key = record.Event.KeyEvent;
            key.bKeyDown = down;
            key.wRepeatCount = 1;
            key.uChar.UnicodeChar = static_cast<WCHAR>(c);
            if (c == '\r') {
                key.wVirtualKeyCode = VK_RETURN;
                key.wVirtualScanCode = 0x1C;
            } else if (c == 0x1A) {
                key.wVirtualKeyCode = 'Z';
                key.wVirtualScanCode = 0x2C;
                key.dwControlKeyState = LEFT_CTRL_PRESSED;
            } else {
                key.wVirtualKeyCode = static_cast<WORD>(VkKeyScanW(static_cast<WCHAR>(c)) & 0xFF);
            }
            records.push_back(record);
        }
    }
    std::fclose(file);
    HANDLE keys = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    if (keys == INVALID_HANDLE_VALUE ||
        !::WriteConsoleInputW(keys, records.data(), static_cast<DWORD>(records.size()), &written) ||
        written != records.size())
        return 1;
    return 0;
}
