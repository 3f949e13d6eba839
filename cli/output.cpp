/*
 * Collects text in one fixed buffer and hands it to platform::WriteAll when full or flushed. The
 * first failure is remembered and later text is dropped, so callers need no check after each
 * write.
 */
#include "cli/output.h"

#include <algorithm>
#include <string>

#include "cli/messages.h"
#include "cli/platform.h"

namespace cli {

Output::Output(int fd) : fd_(fd), buffer_(new char[kSize]) {}

// Does not flush: FinishOutput has to run first.
Output::~Output() { delete[] buffer_; }

void Output::Drain() {
    if (!failed_) {
        platform::WriteResult r = platform::WriteAll(fd_, buffer_, used_);
        if (!r.ok) {
            failed_ = true;
            readerGone_ = r.readerGone;
            errorText_ = r.error;
        }
    }
    // Emptied after a failure too, so WriteSlow finds room again and its loop ends.
    used_ = 0;
}

void Output::WriteSlow(std::string_view text) {
    while (!text.empty()) {
        if (used_ == kSize) Drain();
        std::size_t n = std::min(text.size(), kSize - used_);
        text.copy(buffer_ + used_, n);
        used_ += n;
        text.remove_prefix(n);
    }
}

void Output::Flush() {
    if (used_ > 0) Drain();
}

int FinishOutput(Output& out, int status) {
    out.Flush();
    // Nobody reads any more: no message.
    if (out.ReaderGone()) return platform::EndForGoneReader();
    if (out.Failed()) {
        ReportError("standard output: " + out.ErrorText());
        return 2;
    }
    return status;
}

}  // namespace cli
