/*
 * Writes a plan's divider registers as text and reads such text back. Both ReadRegisterText
 * overloads wrap their input in two callbacks, one that gives bytes and one that tells a read
 * error from a plain end, so that a single reader, Read, holds all the rules. Read goes line by
 * line and notes each register in tables indexed by address; only after the last line does it pick
 * out the divider registers. The first problem ends the reading with an error text and no
 * registers.
 */
#include "report/register_text.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

#include "report/messages.h"

namespace report {

namespace {

// Counted in bytes, without the line end and without a UTF-8 byte-order mark at the start.
constexpr std::size_t kLongestLine = 200;
// Also sizes the tables in Read, so an address must pass this limit before it serves as an index.
constexpr int kHighestAddress = 255;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The marks of UTF-16 text, little- and big-endian: what Windows PowerShell
// 5.1 writes with > and Out-File.
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

// Only blanks and tabs go; a carriage return inside a line stays and makes its number unreadable.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Takes hexadecimal digits whatever the base; ReadRegisterNumber refuses those too large for it,
// so "1A" without prefix or suffix fails.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 25, 19h, 0x19; nullopt when it is none of them. Values past 2^32 are
// capped there (they are refused as too large anyway).
std::optional<std::uint64_t> ReadRegisterNumber(std::string_view s) {
    int base = 10;
    // The prefix wins over the suffix, so "0x19h" is refused at its h. A bare "0x" or "h" is too
    // short to count as marked and fails as a decimal.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    } else if (s.size() > 1 && (s.back() == 'h' || s.back() == 'H')) {
        base = 16;
        s.remove_suffix(1);
    }
    // Empty when nothing stands on one side of the comma, as in "25,".
    if (s.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0 || d >= base) return std::nullopt;
        // Capping at every digit keeps the largest step at 2^32 * 16 + 15, far below 2^64, so a
        // long run of digits cannot wrap round to a small number that would be accepted.
        value = std::min<std::uint64_t>(value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d),
                                        std::uint64_t{1} << 32);
    }
    return value;
}

// The reader proper, over a source of bytes: next() gives the next byte or
// EOF; failed() says whether the end was a read error.
RegisterReading Read(const std::function<int()>& next, const std::function<std::string()>& failed,
                     const std::string& source) {
    RegisterReading r;
    // Line numbers in 64 bits: no file a file system holds has more lines.
    std::array<std::uint64_t, kHighestAddress + 1> lineOf{};  // 0: not seen
    std::array<std::uint8_t, kHighestAddress + 1> valueOf{};
    std::uint64_t lineNumber = 0;
    bool markSeen = false;  // the first bytes were looked at for a byte-order mark
    // To be called only after lineNumber counts the line at hand. It quotes the line with its
    // comment, not the trimmed content.
    auto fail = [&](const std::string& line, const std::string& what) {
        r.error = source + ":" + std::to_string(lineNumber) + ": \"" + Printable(line, 60) + "\": " + what;
        return r;
    };
    for (;;) {
        std::string line;
        // An int, so that EOF stays distinct from the byte FFh.
        int c;
        bool tooLong = false;
        // A line is read up to its end or until it is too long: stop there,
        // as a file without line ends (/dev/zero) has no end to wait for.
        while ((c = next()) != EOF && c != '\n') {
            line += static_cast<char>(c);
            // lineNumber stays 0 until the first line is complete, so 0 means the first line.
            if (lineNumber == 0 && line.size() == 2 &&
                (line == kUtf16LittleEndianMark || line == kUtf16BigEndianMark)) {
                r.error = source +
                          ": the text is UTF-16; write it as ASCII or UTF-8 (in PowerShell: "
                          "... | Out-File -Encoding ascii dividers.txt)";
                return r;
            }
            // A UTF-8 byte-order mark at the very start, as Windows editors
            // save text, is no part of the first line.
            if (lineNumber == 0 && !markSeen && line.size() == kByteOrderMark.size()) {
                // Set whether or not the three bytes were a mark: after clear() the line can reach
                // three bytes again, and a second mark must not be dropped.
                markSeen = true;
                if (line == kByteOrderMark) line.clear();
            }
            // One byte over the limit is let through, as it may be the carriage return of a
            // Windows line end: 200 characters and "\r" make 201 bytes and pass, while a 202nd
            // byte stops the reading.
            if (line.size() > kLongestLine + 1) {
                tooLong = true;
                break;
            }
        }
        if (c == EOF) {
            // Asked before the partial line is looked at, since a read error may have cut it
            // short.
            if (std::string error = failed(); !error.empty()) {
                r.error = source + ": " + error;
                return r;
            }
            // A last line without a line end is still read below; only an empty rest ends the loop
            // here.
            if (line.empty()) break;
        }
        ++lineNumber;
        if (tooLong || line.size() > kLongestLine + (line.ends_with('\r') ? 1 : 0))
            return fail(line, "longer than " + std::to_string(kLongestLine) + " characters");
        // A view, so that `line` stays whole for the messages.
        std::string_view content = line;
        if (content.ends_with('\r')) content.remove_suffix(1);
        if (auto hash = content.find('#'); hash != std::string_view::npos) content = content.substr(0, hash);
        content = Trim(content);
        if (content.empty()) {
            if (c == EOF) break;
            continue;
        }
        auto comma = content.find(',');
        // Exactly one comma is needed. The comment is already cut off, so commas in it do not
        // count.
        if (comma == std::string_view::npos || content.find(',', comma + 1) != std::string_view::npos)
            return fail(line, "not \"address, value\" (for example \"25, C0h\")");
        auto address = ReadRegisterNumber(Trim(content.substr(0, comma)));
        auto value = ReadRegisterNumber(Trim(content.substr(comma + 1)));
        if (!address) return fail(line, "the address is not a number (25, 19h or 0x19)");
        if (!value) return fail(line, "the value is not a number (C0h, 0xC0 or 192)");
        if (*address > kHighestAddress) return fail(line, "address above 255");
        if (*value > 0xFF) return fail(line, "value above FFh");
        int a = static_cast<int>(*address);
        // Holds for registers other than the dividers too. Line numbers start at 1, which leaves 0
        // free to mean not seen.
        if (lineOf[a] != 0)
            return fail(line, "register " + std::to_string(a) + " given twice (first on line " +
                                  std::to_string(lineOf[a]) + ")");
        lineOf[a] = lineNumber;
        valueOf[a] = static_cast<std::uint8_t>(*value);
        if (c == EOF) break;
    }
    std::string missing;
    int missingCount = 0;
    // The order of these addresses becomes the order of r.registers.
    for (int a : search::DividerRegisterAddresses()) {
        if (lineOf[a] == 0) {
            missing += (missing.empty() ? "" : ", ") + std::to_string(a);
            ++missingCount;
        } else {
            r.registers.push_back({a, valueOf[a]});
        }
    }
    if (missingCount > 0) {
        // Drops the registers found so far, so that a reading that is not ok holds none.
        r.registers.clear();
        r.error = source + ": no value for register" + (missingCount > 1 ? "s " : " ") + missing +
                  " (the dividers need registers 25, 31-36 and 40-45)";
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace

// By these lines N1_HS 11 is stored as 11 - 4 = 7 in bits 7 to 5 of register 25, which gives E0h.
std::vector<std::string> RegisterComments() {
    return {
        "Si5328 divider registers: N1_HS 25[7:5]; NC1_LS 31[3:0], 32, 33; NC2_LS 34[3:0], 35, 36;",
        "N2_HS 40[7:5]; N2_LS 40[3:0], 41, 42; N31 43[2:0], 44, 45 (HS: value - 4, others: value - 1).",
        "Every other bit of these registers is shown as 0: merge them with the chip's other",
        "settings (loop bandwidth, input selection, ...) before writing them to the chip.",
    };
}

// Each comment must be a single line: only its start gets the "# " that makes the reader skip it.
std::string RegisterText(const search::Plan& plan, const std::vector<std::string>& comments) {
    std::string text;
    for (const auto& c : comments) text += "# " + c + "\n";
    for (const auto& c : RegisterComments()) text += "# " + c + "\n";
    static const char kHex[] = "0123456789ABCDEF";
    for (const auto& r : search::EncodeRegisters(plan)) {
        text += std::to_string(r.address);
        text += ", ";
        // Two digits every time, high half first: 0xC0 gives "C0", and 5 gives "05".
        text += kHex[r.value >> 4];
        text += kHex[r.value & 0xF];
        text += "h\n";
    }
    return text;
}

// Reads on from the file's current position and leaves it open; closing it is up to the caller.
RegisterReading ReadRegisterText(std::FILE* file, const std::string& source) {
    int readErrno = 0;
    auto next = [&]() -> int {
        int c = std::fgetc(file);
        // errno is kept at once, as later calls may change it. EIO stands in for 0, which failed()
        // takes for no error.
        if (c == EOF && std::ferror(file)) readErrno = errno ? errno : EIO;
        return c;
    };
    auto failed = [&]() -> std::string {
        return readErrno ? std::string("cannot read: ") + std::strerror(readErrno) : std::string();
    };
    return Read(next, failed, source);
}

RegisterReading ReadRegisterText(const std::string& text, const std::string& source) {
    std::size_t at = 0;
    // Without the cast, a byte of FFh would equal EOF where char is signed and end the text early;
    // the UTF-16 marks hold that byte.
    auto next = [&]() -> int { return at < text.size() ? static_cast<unsigned char>(text[at++]) : EOF; };
    auto failed = []() { return std::string(); };
    return Read(next, failed, source);
}

}  // namespace report
