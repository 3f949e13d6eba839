/*
 * Turns the parsed arguments into a check request, fills its plan from register text when the
 * request asks for that, and writes the report. The register text comes from typed input, plain
 * standard input or a named file, and all three end in one reading that is tested before it is
 * decoded. Register text that cannot be read ends the run before the report is started; otherwise
 * the status follows from whether the rules hold.
 */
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

// unique_ptr calls this only for a non-null pointer, so a failed open never reaches fclose.
// Standard input is read without this owner and stays open.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The dividers from register text; false (reported) when it cannot be read.
bool ReadRegisterFile(const std::string& path, search::Plan& plan) {
    report::RegisterReading reading;
    if (path == "-") {
        if (std::optional<platform::TypedInput> typed = platform::ReadTypedStandardInput()) {
            if (!typed->error.empty()) {
                report::ReportError("standard input: " + typed->error);
                return false;
            }
            reading = report::ReadRegisterText(typed->text, "standard input");
        } else {
            reading = report::ReadRegisterText(stdin, "standard input");
        }
    } else {
        std::unique_ptr<std::FILE, FileCloser> file(platform::OpenForReading(path));
        if (!file) {
            // Copied at once, since building the message below calls library code that may change
            // errno.
            const int error = errno;
            // A folder is refused as its first read refuses it where it
            // can be opened (Linux).
            if (error == EISDIR) {
                report::ReportError(report::Printable(path, 80) + ": cannot read: " + std::strerror(error));
                return false;
            }
            throw report::UsageError("--registers", report::Printable(path, 80) + ": " +
                                                (error == ENODEV ? "a device, not a register file" : std::strerror(error)));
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
