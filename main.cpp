// gpsdo-dividers: divider settings of the Si5328 inside a two-channel
// GPS-disciplined oscillator, worked out on an 80 x 60 text screen.
#include <cstdio>

#include "console/screen.h"
#include "planner/main_loop.h"

int main() {
    if (!console::StartConsole()) {
        std::fputs("gpsdo-dividers: no terminal to run on (it needs /dev/tty)\n", stderr);
        return 1;
    }
    planner::RunMainLoop();
}
