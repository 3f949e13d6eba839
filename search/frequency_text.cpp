#include "search/frequency_text.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "search/chip_ranges.h"
#include "search/printable.h"

namespace search {
namespace {

// Bounds that keep a typed number from costing more than it is worth: a
// frequency has no use for a thousand digits, and 1e999999999 would
// otherwise ask GMP for a number of a billion digits.
constexpr std::size_t kMaxDigits = 1000;
constexpr long kMaxExponent = 1000;
// How much of a bad text an error message shows.
constexpr std::size_t kQuoteBytes = 64;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The text with each no-break space (U+00A0, U+202F narrow, U+2009 thin, as
// copied from a datasheet or a web page) as an ordinary space.
std::string WithPlainSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t blank = BlankLength(text, i);
        if (blank > 1) {
            out += ' ';
            i += blank;
        } else {
            out += text[i++];
        }
    }
    return out;
}
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsHexDigit(char c) { return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'f'); }

// The text in double quotes, safe to print on a terminal: every byte that
// is not printable ASCII is shown as an escape, and a long text is cut.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    std::size_t shown = 0;
    for (char ch : text) {
        if (shown == kQuoteBytes) {
            out += "\"...";
            return out;
        }
        ++shown;
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c >= 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

FrequencyReading Failure(std::string message) {
    FrequencyReading reading;
    reading.error = std::move(message);
    return reading;
}

}  // namespace

DecimalStatus ReadDecimal(std::string_view text, std::size_t& pos, Rational& value) {
    std::size_t i = pos;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    std::size_t fractionDigits = 0;
    while (i < text.size() && IsDigit(text[i])) digits += text[i++];
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            digits += text[i++];
            ++fractionDigits;
        }
    }
    if (digits.empty()) return DecimalStatus::NotNumber;
    long exponent = 0;
    bool exponentTooLarge = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponentNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            exponentNegative = text[i] == '-';
            ++i;
        }
        if (i >= text.size() || !IsDigit(text[i])) return DecimalStatus::ExponentWithoutDigits;
        while (i < text.size() && IsDigit(text[i])) {
            if (exponent <= kMaxExponent) exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (exponent > kMaxExponent) exponentTooLarge = true;
        if (exponentNegative) exponent = -exponent;
    }
    pos = i;
    if (digits.size() > kMaxDigits) return DecimalStatus::TooManyDigits;
    if (exponentTooLarge) return DecimalStatus::ExponentTooLarge;

    Integer mantissa = IntegerFromDecimal(digits);
    if (negative) mantissa = -mantissa;
    const long scale = exponent - static_cast<long>(fractionDigits);
    const Integer power = TenToThe(static_cast<unsigned long>(scale < 0 ? -scale : scale));
    if (scale >= 0) {
        value = Rational(mantissa * power);
    } else {
        value = Rational(mantissa, power);
        Canonicalize(value);
    }
    return DecimalStatus::Ok;
}

std::size_t BlankLength(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    if (IsBlank(text[pos])) return 1;
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with("\xC2\xA0")) return 2;
    if (rest.starts_with("\xE2\x80\xAF") || rest.starts_with("\xE2\x80\x89")) return 3;
    return 0;
}

FrequencyReading ReadFrequency(std::string_view text, FrequencyKind kind) {
    const std::string_view whole = text;
    const std::string spaced = WithPlainSpaces(text);
    text = Trimmed(spaced);
    if (text.empty()) return Failure("no frequency given");

    auto decimalFailure = [&](DecimalStatus status) {
        switch (status) {
            case DecimalStatus::TooManyDigits:
                return Failure("too many digits (at most " + std::to_string(kMaxDigits) +
                               "): " + Quoted(whole));
            case DecimalStatus::ExponentTooLarge:
                return Failure("exponent out of range (at most " + std::to_string(kMaxExponent) +
                               " either way): " + Quoted(whole));
            default:
                return Failure("not a number: " + Quoted(whole));
        }
    };

    // 0x10 would read as 0 with a unit "x10".
    if (std::string_view digits = text.substr(text[0] == '+' || text[0] == '-' ? 1 : 0);
        digits.size() > 2 && digits[0] == '0' && Lower(digits[1]) == 'x' && IsHexDigit(digits[2])) {
        return Failure("a hexadecimal number is not read here: " + Quoted(whole));
    }

    std::size_t pos = 0;
    Rational value;
    if (auto status = ReadDecimal(text, pos, value); status != DecimalStatus::Ok) {
        return decimalFailure(status);
    }
    // A fraction of two decimals, blanks allowed around the slash.
    std::size_t afterNumber = pos;
    while (afterNumber < text.size() && IsBlank(text[afterNumber])) ++afterNumber;
    if (afterNumber < text.size() && text[afterNumber] == '/') {
        pos = afterNumber + 1;
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
        Rational denominator;
        if (auto status = ReadDecimal(text, pos, denominator); status != DecimalStatus::Ok) {
            return decimalFailure(status);
        }
        if (denominator == 0) return Failure("division by zero: " + Quoted(whole));
        value /= denominator;
    }
    while (pos < text.size() && IsBlank(text[pos])) ++pos;

    // The unit, if any: the rest of the text.
    const std::string_view unit = text.substr(pos);
    bool hasUnit = false;
    Integer multiplier = 1;
    if (!unit.empty()) {
        // Letters right after one printable two-byte character outside ASCII
        // (a micro sign, a Greek mu) are a unit not understood; a space or
        // an invisible character of another width is not part of a unit.
        const auto byte = [&](std::size_t i) { return i < unit.size() ? static_cast<unsigned char>(unit[i]) : 0; };
        const unsigned codePoint = ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
        const bool foreignUnit = byte(0) >= 0xC2 && byte(0) <= 0xDF && (byte(1) & 0xC0) == 0x80 &&
                                 codePoint > 0xA0 && unit.size() > 2 && IsLetter(unit[2]);
        if (!IsLetter(unit.front()) && !foreignUnit) return Failure("not a number: " + Quoted(whole));
        std::string lower;
        for (char c : unit) lower += Lower(c);
        hasUnit = true;
        if (lower == "hz") {
            multiplier = 1;
        } else if (lower == "khz" || lower == "k") {
            multiplier = 1'000;
        } else if (lower == "mhz" || lower == "m") {
            multiplier = 1'000'000;
        } else if (lower == "ghz" || lower == "g") {
            multiplier = 1'000'000'000;
        } else {
            return Failure("unknown unit " + Quoted(unit) + " (use Hz, kHz, MHz or GHz)");
        }
    }
    if (value <= 0) return Failure("must be greater than zero: " + Quoted(whole));

    if (hasUnit) {
        value *= multiplier;
    } else {
        // The prompts' rule for a bare number.
        const int megahertzBelow = kind == FrequencyKind::Output ? kOutputMegahertzBelow : kInputMegahertzBelow;
        if (value < megahertzBelow) value *= 1'000'000;
    }
    // Read as greater than zero with a leading minus (-1/-3): the divisor
    // had one too. A sign in a frequency is a slip, refused as the negative
    // value it was typed as.
    if (text.front() == '-') return Failure("must be greater than zero: \"" + Printable(whole, kQuoteBytes) + "\"");
    FrequencyReading reading;
    reading.ok = true;
    reading.hertz = value;
    return reading;
}

namespace {

using u128 = unsigned __int128;

// The decimal digits of x, written backwards so that they end at `end`;
// returns where they begin. Nineteen at a time in 64 bits.
char* PutDigits(u128 x, char* end) {
    constexpr std::uint64_t kNineteenDigits = 10'000'000'000'000'000'000u;
    while (x > UINT64_MAX) {
        std::uint64_t part = static_cast<std::uint64_t>(x % kNineteenDigits);
        x /= kNineteenDigits;
        for (int i = 0; i < 19; ++i, part /= 10) *--end = static_cast<char>('0' + part % 10);
    }
    std::uint64_t rest = static_cast<std::uint64_t>(x);
    do {
        *--end = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    return end;
}

// ExactText of num / den (lowest terms, den > 0), negated when `negative`,
// in machine integers: when den is 2^a x 5^b, the decimal by long
// division, max(a, b) places.
std::string SmallExactText(u128 num, std::uint64_t den, bool negative) {
    // A sign, 39 digits, a point and at most 63 places (den < 2^64).
    char text[112];
    char* at = text;
    if (negative) *at++ = '-';
    auto put = [&](u128 x) {
        char digits[40];
        const char* first = PutDigits(x, digits + sizeof digits);
        while (first != digits + sizeof digits) *at++ = *first++;
    };
    const int twos = std::countr_zero(den);
    std::uint64_t rest = den >> twos;
    int fives = 0;
    while (rest % 5 == 0) {
        rest /= 5;
        ++fives;
    }
    if (rest != 1) {
        put(num);
        *at++ = '/';
        put(den);
    } else {
        put(num / den);
        if (den != 1) *at++ = '.';
        u128 remainder = num % den;
        for (int place = 0; place < (twos > fives ? twos : fives); ++place) {
            remainder *= 10;
            *at++ = static_cast<char>('0' + static_cast<int>(remainder / den));
            remainder %= den;
        }
    }
    return std::string(text, at);
}

}  // namespace

std::string DecimalDigits(unsigned __int128 x) {
    char digits[40];
    char* const end = digits + sizeof digits;
    char* const first = PutDigits(x, end);
    return std::string(first, end);
}

std::string ExactText(unsigned __int128 num, std::uint64_t den) { return SmallExactText(num, den, false); }

std::string ExactText(const Rational& value) {
    const Integer& num = Num(value);
    const Integer& den = Den(value);
    // Most values are of a few digits: in machine integers.
    if (FitsU64(den)) {
        if (Sign(num) >= 0) {
            if (FitsU64(num)) return SmallExactText(ToU64(num), ToU64(den), false);
        } else if (const Integer magnitude = -num; FitsU64(magnitude)) {
            return SmallExactText(ToU64(magnitude), ToU64(den), true);
        }
    }
    if (den == 1) return DecimalText(num);
    // A terminating decimal has a denominator of 2^a x 5^b; it then needs
    // max(a, b) digits after the point.
    Integer rest = den;
    const unsigned long twos = LowZeroBits(rest);
    rest >>= twos;
    // The fives thirteen at a time (5^13 fits in 32 bits): a value typed with
    // a thousand decimals has about a thousand of them.
    constexpr unsigned long kFivesAtOnce = 13, kFivePower = 1'220'703'125;
    unsigned long fives = 0;
    while (DivisibleBy(rest, kFivePower)) {
        rest /= kFivePower;
        fives += kFivesAtOnce;
    }
    while (DivisibleBy(rest, 5)) {
        rest /= 5;
        ++fives;
    }
    if (rest != 1) return DecimalText(num) + "/" + DecimalText(den);

    const unsigned long places = twos > fives ? twos : fives;
    const Integer scale = TenToThe(places);
    Integer scaled = num * (scale / den);
    const bool negative = scaled < 0;
    if (negative) scaled = -scaled;
    std::string digits = DecimalText(scaled);
    if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
    digits.insert(digits.size() - places, ".");
    return negative ? "-" + digits : digits;
}

}  // namespace search
