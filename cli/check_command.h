// `gpsdo-dividers check`: six dividers typed by hand, or read from register
// text, checked against the chip's ranges, with the frequencies they give.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cli {

class Output;

struct CheckArguments {
    std::string FIN;
    std::vector<std::string> settings;  // NAME=VALUE
    std::optional<std::string> registers;  // a file, or "-" for standard input
    std::optional<std::string> F1, F2;
    std::string format = "text";
};

// The exit status: 0 every rule holds, 1 a rule is broken, 2 unreadable input
// (reported here, or thrown as UsageError).
int RunCheck(const CheckArguments& arguments, Output& out);

}  // namespace cli
