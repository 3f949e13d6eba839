#include "cli/command_line.h"

#include <cstdio>

namespace cli {

int RunCommandLine(int, char**) {
    std::fputs("gpsdo-dividers: the command line is not built yet\n", stderr);
    return 2;
}

}  // namespace cli
