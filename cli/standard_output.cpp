/*
 * Connects the report's output to the platform layer: the sink passes on the outcome of
 * platform::WriteAll, and FinishOutput turns a failed write into the exit status.
 */
#include "cli/standard_output.h"

#include <string>

#include "cli/platform.h"
#include "report/messages.h"

namespace cli {

report::SinkResult DescriptorSink::Write(const char* data, std::size_t size) {
    const platform::WriteResult r = platform::WriteAll(fd_, data, size);
    report::SinkResult result;
    result.ok = r.ok;
    result.readerGone = r.readerGone;
    result.error = r.error;
    return result;
}

int FinishOutput(report::Output& out, int status) {
    // Comes before both checks, so that they count a failure in this write.
    out.Flush();
    // Nobody reads any more: no message.
    if (out.ReaderGone()) return platform::EndForGoneReader();
    if (out.Failed()) {
        report::ReportError("standard output: " + out.ErrorText());
        return 2;
    }
    return status;
}

}  // namespace cli
