// The check behind `gpsdo-dividers check` and the page's check tab: six
// dividers typed by hand, or read from register text, checked against the
// chip's ranges, with the frequencies they give, as text or JSON.
#pragma once

#include "search/rational.h"

#include <optional>
#include <string>
#include <vector>

#include "search/chip.h"
#include "search/plan_check.h"

namespace report {

class Output;

struct CheckArguments {
    std::string FIN;
    std::vector<std::string> settings;  // NAME=VALUE
    std::optional<std::string> registers;  // a file, or "-" for standard input
    std::optional<std::string> F1, F2;
    std::string format = "text";
};

// The arguments read. With --registers the dividers are still to be read
// from the register text (fromRegisters), by the caller, into `plan`.
struct CheckRequest {
    search::Rational FIN;
    std::optional<search::Rational> F1, F2;  // --f1 / --f2
    bool json = false;
    bool fromRegisters = false;
    search::Plan plan;
    bool hasNC2 = true;
};

// Reads and checks the arguments, all but the register text (throws
// UsageError).
CheckRequest ReadCheckRequest(const CheckArguments& arguments);

// What the check shows: the rules, the frequencies, and each wanted
// frequency's error when both it and the output are known.
struct CheckReport {
    CheckRequest request;
    search::PlanCheck check;
    std::optional<search::Rational> error[2];  // (F' - F) / F for F1, F2
    int decimals = 3;                          // of the errors in ppb
    bool Holds() const { return check.broken.empty(); }
};
CheckReport CheckDividers(const CheckRequest& request);

void WriteCheckText(const CheckReport& report, Output& out);
void WriteCheckJson(const CheckReport& report, Output& out);
// The check in the format asked for; true when every rule holds.
bool WriteCheckReport(const CheckRequest& request, Output& out);

}  // namespace report
