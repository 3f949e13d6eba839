#include "cli/check_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/platform.h"
#include "cli/standard_output.h"
#include "report/messages.h"
#include "report/register_text.h"
#include "search/registers.h"

namespace cli {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The dividers from register text; false (reported) when it cannot be read.
bool ReadRegisterFile(const std::string& path, search::Plan& plan) {
    report::RegisterReading reading;
    if (path == "-") {
        reading = report::ReadRegisterText(stdin, "standard input");
    } else {
        std::unique_ptr<std::FILE, FileCloser> file(platform::OpenForReading(path));
        if (!file) {
            const int error = errno;
            throw report::UsageError("--registers", report::Printable(path, 80) + ": " + std::strerror(error));
        }
        reading = report::ReadRegisterText(file.get(), report::Printable(path, 80));
    }
    if (!reading.ok) {
        report::ReportError(reading.error);
        return false;
    }
    plan = search::DecodeRegisters(reading.registers);
    return true;
}

}  // namespace

int RunCheck(const report::CheckArguments& arguments, report::Output& out) {
    report::CheckRequest request = report::ReadCheckRequest(arguments);
    if (request.fromRegisters && !ReadRegisterFile(*arguments.registers, request.plan)) return 2;
    const bool holds = report::WriteCheckReport(request, out);
    return FinishOutput(out, holds ? 0 : 1);
}

}  // namespace cli
