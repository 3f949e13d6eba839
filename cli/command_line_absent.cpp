// The command line of a build without the exact search: every command says
// so in one line and ends with status 2.
#include <cstdio>

#include "cli/command_line.h"

namespace cli {

int RunCommandLine(int, char**) {
    std::fputs("gpsdo-dividers: this build has no command line; start it without arguments "
               "for the interactive planner\n", stderr);
    return 2;
}

}  // namespace cli
