// The command line's sink: a file descriptor (standard output), written
// through the platform layer, and the exit status once the output is done.
#pragma once

#include "report/output.h"

namespace cli {

class DescriptorSink final : public report::Sink {
public:
    explicit DescriptorSink(int fd = 1) : fd_(fd) {}
    report::SinkResult Write(const char* data, std::size_t size) override;

private:
    int fd_;
};

// The exit status after the output is complete: flushes `out`; when the
// reader went away, ends quietly the way a pipeline expects of a filter
// (platform::EndForGoneReader); on any other write error says so on stderr
// and gives 2; otherwise gives `status`.
int FinishOutput(report::Output& out, int status);

}  // namespace cli
