/*
 * Gathers text in a buffer and hands it to the Sink when full or on Flush; after a failed write,
 * later text is dropped.
 */
#include "report/output.h"

#include <algorithm>
#include <string>

namespace report {

Output::Output(Sink& sink) : sink_(sink), buffer_(new char[kSize]) {}

Output::~Output() { delete[] buffer_; }

void Output::Drain() {
    if (!failed_) {
        const SinkResult r = sink_.Write(buffer_, used_);
        if (!r.ok) {
            failed_ = true;
            readerGone_ = r.readerGone;
            errorText_ = r.error;
        }
    }
    // Emptied even after a failure, or WriteSlow would loop forever on a full buffer.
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

}  // namespace report
