// gpsdo-dividers: divider settings of the Si5328 inside a two-channel
// GPS-disciplined oscillator. Without arguments, the interactive planner on
// an 80 x 60 text screen; with arguments, the command line (plan, check).
#include <cstdio>

#include "cli/command_line.h"
#include "console/session.h"
#include "planner/main_loop.h"

int main(int argc, char** argv) {
    if (argc > 1) return cli::RunCommandLine(argc, argv);
    if (!console::StartConsole()) {
        std::fputs(console::NoTerminalMessage(), stderr);
        return 1;
    }
    planner::RunMainLoop();
}
