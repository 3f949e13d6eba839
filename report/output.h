// Where a report goes: a buffer of our own in front of a sink, one write
// per 64 KiB rather than per line. The sink is standard output or a file on
// the command line (cli/standard_output.h), a string in the page. A reader
// that goes away (a closed pipe) is noticed at once, so that a long listing
// stops instead of computing for nobody.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace report {

// How a write to a sink ended.
struct SinkResult {
    bool ok = true;
    bool readerGone = false;  // a pipe whose reader closed it
    std::string error;        // what went wrong, when !ok and !readerGone
};

// Takes the bytes of a report, in order.
class Sink {
public:
    virtual ~Sink() = default;
    // All `size` bytes at `data`, or what went wrong.
    virtual SinkResult Write(const char* data, std::size_t size) = 0;
};

// A sink that keeps what it is given: the report as a string.
class StringSink final : public Sink {
public:
    SinkResult Write(const char* data, std::size_t size) override {
        text_.append(data, size);
        return {};
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

class Output {
public:
    explicit Output(Sink& sink);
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

    Sink& sink_;
    bool failed_ = false;
    bool readerGone_ = false;
    std::string errorText_;
    std::size_t used_ = 0;
    char* buffer_;
};

// What a writer sends to `write`, as a string; throws std::runtime_error
// should the string sink ever fail.
template <class Write>
std::string WrittenText(Write&& write) {
    StringSink sink;
    {
        Output out(sink);
        write(out);
        out.Flush();
        if (out.Failed()) throw std::runtime_error("the output could not be written");
    }
    return sink.Text();
}

}  // namespace report
