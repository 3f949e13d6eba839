// `gpsdo-dividers check`: the arguments read into a check (report/check_report.h),
// the register text read from its file or standard input, and the exit status.
#pragma once

#include "report/check_report.h"
#include "report/output.h"

namespace cli {

// The exit status: 0 every rule holds, 1 a rule is broken, 2 unreadable input
// (reported here, or thrown as UsageError).
int RunCheck(const report::CheckArguments& arguments, report::Output& out);

}  // namespace cli
