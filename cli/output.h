// Standard output through a buffer of our own: one write per 64 KiB, not
// per line, and a reader that goes away (a closed pipe) noticed at once so
// that a long listing stops instead of computing for nobody.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace cli {

class Output {
public:
    explicit Output(int fd = 1);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    Output& operator<<(std::string_view text) {
        Write(text);
        return *this;
    }
    void Write(std::string_view text) {
        if (text.size() <= kSize - used_) {
            text.copy(buffer_ + used_, text.size());
            used_ += text.size();
        } else {
            WriteSlow(text);
        }
    }
    void Put(char c) {
        if (used_ == kSize) Drain();
        buffer_[used_++] = c;
    }
    // A whole number, straight into the buffer.
    void PutNumber(std::uint64_t n) {
        if (kSize - used_ < 20) Drain();
        char* end = buffer_ + used_ + 20;
        char* at = end;
        do {
            *--at = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        const std::size_t length = static_cast<std::size_t>(end - at);
        std::memmove(buffer_ + used_, at, length);
        used_ += length;
    }
    // Writes out what the buffer holds.
    void Flush();

    // True once a write failed; nothing more is written after that.
    bool Failed() const { return failed_; }
    // The reader went away (a closed pipe).
    bool ReaderGone() const { return readerGone_; }
    // What went wrong with the failed write, empty when none failed or the
    // reader went away.
    const std::string& ErrorText() const { return errorText_; }

private:
    static constexpr std::size_t kSize = 64 * 1024;
    void WriteSlow(std::string_view text);
    void Drain();

    int fd_;
    bool failed_ = false;
    bool readerGone_ = false;
    std::string errorText_;
    std::size_t used_ = 0;
    char* buffer_;
};

// The exit status after the output is complete: flushes `out`; when the
// reader went away, ends quietly the way a pipeline expects of a filter
// (platform::EndForGoneReader); on any other write error says so on stderr
// and gives 2; otherwise gives `status`.
int FinishOutput(Output& out, int status);

}  // namespace cli
