// The command line: `gpsdo-dividers plan ...`, `check ...`, --help, --version.
#pragma once

namespace cli {

// Runs the command that argv names and returns the exit status.
int RunCommandLine(int argc, char** argv);

}  // namespace cli
