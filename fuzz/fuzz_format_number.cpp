// Fuzzes the number texts on every extended bit pattern: NaNs, infinities,
// denormals, pseudo-denormals and unnormals included.
//
// Checked, each with an explicit abort:
// - FormatNumber: at most 23 characters (22 for a double), a sign character
//   then " 0", the infinity text, a positional body (digits with at most one
//   point, no "0" before the point) or the exponent form d[.ddd]E(+|-)n, at
//   most 15 significant digits, the exponent form only where the positional
//   one cannot be used, and a text that reads back within 1e-14 of the value;
// - ToDecimalForm: 18 digits and an exponent that read back as the value;
// - FormatMasked with the Fcomp mask and other masks of the field shape: the
//   literal text, a right-aligned field of at least the mask's width, a body
//   of [-]digits.decimals or the exponent fallback, the value within half a
//   unit of the last decimal, the literal limit of 1024 characters; any other
//   mask never crashes and stays bounded.
//
// Input layout: bytes 0-9 the value (the 80-bit pattern, or with mode bit 3 a
// double from bytes 0-7), byte 10 the mode, byte 11 the field size, the rest
// the literal text of the mask.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "numbers/extended.h"
#include "numbers/number_format.h"

namespace {

using numbers::DecimalForm;
using numbers::Extended;

const char* currentText = "";

[[noreturn]] void Fail(const char* what, Extended value) {
    numbers::ExtendedBits bits = numbers::BitsOf(value);
    std::fprintf(stderr, "fuzz_format_number: %s\nvalue bits: sign %d exponent %04X significand %016llX\ntext: \"%s\"\n",
                 what, bits.negative ? 1 : 0, bits.exponent, static_cast<unsigned long long>(bits.significand),
                 currentText);
    std::abort();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text read back in extended precision (correctly rounded by the C library).
Extended ReadBack(const std::string& text) { return std::strtold(text.c_str(), nullptr); }

// magnitude / 10^exponent, in two steps so that no power leaves the range.
Extended ScaleDown(Extended magnitude, long exponent) {
    long half = exponent / 2;
    return magnitude / std::pow(Extended(10), Extended(half)) / std::pow(Extended(10), Extended(exponent - half));
}

bool Near(Extended got, Extended want, Extended relative) {
    if (got == want) return true;
    return numbers::AbsOf(got - want) <= relative * numbers::AbsOf(want);
}

void CheckFormatNumber(Extended value, bool fromDouble) {
    const std::string text = numbers::FormatNumber(value);
    currentText = text.c_str();
    const DecimalForm form = numbers::ToDecimalForm(value);
    if (text.size() > (fromDouble ? 22u : 23u)) Fail("FormatNumber text too long", value);
    if (text.size() < 2 || (text[0] != ' ' && text[0] != '-')) Fail("FormatNumber text without its sign", value);
    const bool negative = text[0] == '-';
    const std::string body = text.substr(1);

    if (form.kind == DecimalForm::Kind::Zero) {
        if (text != " 0") Fail("zero or NaN not shown as \" 0\"", value);
        return;
    }
    if (form.kind == DecimalForm::Kind::Infinite) {
        if (body != "9.99999999999999E+998" || negative != numbers::SignBitOf(value)) {
            Fail("infinity not shown as 9.99999999999999E+998", value);
        }
        return;
    }
    if (negative != numbers::SignBitOf(value)) Fail("FormatNumber sign is wrong", value);
    if (form.digits < 100000000000000000ULL || form.digits >= 1000000000000000000ULL) {
        Fail("ToDecimalForm digits are not 18 digits", value);
    }
    // The 18 digits and their exponent read back as the value.
    Extended magnitude = numbers::AbsOf(value);
    if (!Near(numbers::FromUint64(form.digits), ScaleDown(magnitude, form.exponent - 17), Extended(1e-16))) {
        Fail("ToDecimalForm does not read back", value);
    }

    size_t e = body.find('E');
    std::string mantissa = e == std::string::npos ? body : body.substr(0, e);
    // Mantissa: digits with at most one point; no leading "0" digit.
    size_t points = 0, digitCount = 0;
    for (char c : mantissa) {
        if (c == '.') {
            ++points;
        } else if (IsDigit(c)) {
            ++digitCount;
        } else {
            Fail("FormatNumber body holds another character", value);
        }
    }
    if (points > 1 || digitCount == 0) Fail("FormatNumber mantissa malformed", value);
    if (mantissa[0] == '0') Fail("FormatNumber shows a leading 0", value);
    size_t firstSignificant = mantissa.find_first_of("123456789");
    if (firstSignificant == std::string::npos) Fail("FormatNumber of a non-zero value shows no digit", value);
    std::string significant;
    for (size_t i = firstSignificant; i < mantissa.size(); ++i) {
        if (mantissa[i] != '.') significant.push_back(mantissa[i]);
    }
    if (points == 1 && mantissa.back() == '0') Fail("FormatNumber keeps a trailing zero after the point", value);
    if (points == 1 && mantissa.back() == '.') Fail("FormatNumber ends with a point", value);

    if (e != std::string::npos) {
        // d[.ddd]E(+|-)n
        if (!(mantissa.size() == 1 || (mantissa.size() > 2 && mantissa[1] == '.'))) {
            Fail("exponent form has more than one digit before the point", value);
        }
        if (digitCount > 15) Fail("FormatNumber shows more than 15 digits", value);
        std::string exponent = body.substr(e + 1);
        if (exponent.size() < 2 || exponent.size() > 5 || (exponent[0] != '+' && exponent[0] != '-') ||
            exponent[1] == '0') {
            Fail("exponent part malformed", value);
        }
        for (size_t i = 1; i < exponent.size(); ++i) {
            if (!IsDigit(exponent[i])) Fail("exponent part malformed", value);
        }
        long k = std::strtol(exponent.c_str(), nullptr, 10);
        long j = static_cast<long>(digitCount);
        if (!(k >= 15 || j - k - 1 > 15)) Fail("exponent form where the positional form fits", value);
    } else {
        // Positional: integers up to 15 digits, or at most 15 places after the point.
        if (significant.size() > 15) Fail("FormatNumber shows more than 15 significant digits", value);
        size_t point = mantissa.find('.');
        if (point != std::string::npos && mantissa.size() - point - 1 > 15) {
            Fail("positional form with more than 15 places after the point", value);
        }
        if (point == std::string::npos && mantissa.size() > 15) Fail("integer form beyond 15 digits", value);
    }

    // The 16th digit alone decides the rounding: within 0.6 of a unit in the
    // 15th place.
    Extended shown = ReadBack(mantissa);
    Extended want = magnitude;
    if (e != std::string::npos) want = ScaleDown(magnitude, std::strtol(body.c_str() + e + 1, nullptr, 10));
    if (!Near(shown, want, Extended(1e-14))) Fail("FormatNumber does not read back as the value", value);
}

bool IsFieldCharacter(char c) { return std::strchr("#.,+-*$^_!&\\", c) != nullptr && c != '\0'; }

// Literal mask text from the input: no field characters; after the field also
// no digit and no "E", so that the field's end stays visible in the result.
std::string LiteralFrom(std::string_view bytes, bool afterField) {
    std::string literal;
    for (char c : bytes) {
        if (IsFieldCharacter(c)) continue;
        if (afterField && (IsDigit(c) || c == 'E')) continue;
        literal.push_back(c);
    }
    return literal;
}

constexpr size_t kLiteralLimit = 1024;

// A mask of the field shape: prefix, integer "#"s, ".", decimal "#"s, suffix.
void CheckMaskedField(Extended value, const std::string& prefix, int integers, int decimals,
                      const std::string& suffix) {
    const std::string mask = prefix + std::string(static_cast<size_t>(integers), '#') + "." +
                             std::string(static_cast<size_t>(decimals), '#') + suffix;
    const std::string result = numbers::FormatMasked(mask, value);
    currentText = result.c_str();
    // Literal text is refused once the result holds 1024 characters: a longer
    // literal before the field is cut there and the field never reached.
    if (prefix.size() > kLiteralLimit) {
        if (result != prefix.substr(0, kLiteralLimit)) Fail("a long literal not cut at 1024 characters", value);
        return;
    }
    if (result.compare(0, prefix.size(), prefix) != 0) Fail("masked text does not start with the literal", value);
    // The field: spaces, then the body without spaces.
    size_t at = prefix.size();
    size_t fieldStart = at;
    while (at < result.size() && result[at] == ' ') ++at;
    size_t bodyStart = at;
    while (at < result.size() && (IsDigit(result[at]) || result[at] == '.' || result[at] == '-' ||
                                  result[at] == 'E' || result[at] == '+')) {
        ++at;
    }
    const std::string body = result.substr(bodyStart, at - bodyStart);
    const size_t fieldLength = at - fieldStart;
    const std::string after = result.substr(at);
    // The literal after the field, as far as the limit lets it in.
    size_t room = at >= kLiteralLimit ? 0 : kLiteralLimit - at;
    if (after != suffix.substr(0, room)) Fail("masked text does not end with the literal after the field", value);
    if (body.empty()) Fail("masked field without a number", value);
    if (fieldLength != std::max(static_cast<size_t>(integers + decimals + 1), body.size())) {
        Fail("masked field has the wrong width", value);
    }
    if (fieldLength > 40) Fail("masked field unbounded", value);

    const DecimalForm form = numbers::ToDecimalForm(value);
    const bool negative = form.kind != DecimalForm::Kind::Zero && form.negative;
    if ((body[0] == '-') != negative) Fail("masked field sign is wrong", value);
    std::string digits = negative ? body.substr(1) : body;
    size_t e = digits.find('E');
    std::string mantissa = e == std::string::npos ? digits : digits.substr(0, e);
    size_t point = mantissa.find('.');
    if (point == std::string::npos || point == 0 || mantissa.size() - point - 1 != static_cast<size_t>(decimals)) {
        Fail("masked field lacks its decimals", value);
    }
    for (size_t i = 0; i < mantissa.size(); ++i) {
        if (i != point && !IsDigit(mantissa[i])) Fail("masked field body malformed", value);
    }
    if (e != std::string::npos) {
        std::string exponent = digits.substr(e + 1);
        if (exponent.size() < 3 || (exponent[0] != '+' && exponent[0] != '-')) Fail("masked exponent malformed", value);
        for (size_t i = 1; i < exponent.size(); ++i) {
            if (!IsDigit(exponent[i])) Fail("masked exponent malformed", value);
        }
        if (point != static_cast<size_t>(integers - (negative ? 1 : 0))) {
            Fail("masked exponent form does not fill the integer places", value);
        }
    } else if (point > 1 && mantissa[0] == '0') {
        Fail("masked field shows a leading zero", value);
    }
    if (form.kind != DecimalForm::Kind::Finite) return;  // non-finite values: any text of the shape

    // Within half a unit of the last decimal (and the 18-digit rounding).
    Extended shown = ReadBack(mantissa);
    Extended magnitude = numbers::AbsOf(value);
    if (e != std::string::npos) magnitude = ScaleDown(magnitude, std::strtol(digits.c_str() + e + 1, nullptr, 10));
    Extended unit = std::pow(Extended(10), Extended(-decimals));
    Extended tolerance = unit * Extended(0.5000001) + magnitude * Extended(1e-17);
    if (numbers::AbsOf(shown - magnitude) > tolerance) Fail("masked field is not the value", value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    const uint8_t mode = data[10];
    const bool fromDouble = (mode & 8) != 0;
    Extended value;
    if (fromDouble) {
        double d;
        std::memcpy(&d, data, sizeof d);
        value = d;
    } else {
        numbers::ExtendedBits bits;
        std::memcpy(&bits.significand, data, 8);
        uint16_t top = static_cast<uint16_t>(data[8] | data[9] << 8);
        bits.negative = (top & 0x8000u) != 0;
        bits.exponent = top & 0x7FFFu;
        value = numbers::FromBits(bits);
    }
    CheckFormatNumber(value, fromDouble);

    std::string_view rest(reinterpret_cast<const char*>(data + 12), size - 12);
    switch (mode & 3) {
        case 0:
            CheckMaskedField(value, "  Fcomp = ", 8, 3, "");
            break;
        case 1:
        case 3: {
            int integers = 2 + data[11] % 17;                    // 2..18
            int decimals = 1 + (data[11] / 17) % (19 - integers);  // 1..19-integers
            if (decimals > 17) decimals = 17;
            size_t split = rest.empty() ? 0 : static_cast<unsigned char>(rest[0]) % (rest.size() + 1);
            std::string prefix = LiteralFrom(rest.substr(0, split), false);
            std::string suffix = LiteralFrom(rest.substr(split), true);
            if ((mode & 3) == 3) {
                // Near the literal limit.
                while (!prefix.empty() && prefix.size() < 1000) prefix += prefix;
                if (prefix.size() > 1100) prefix.resize(1000 + data[11] % 100);
                while (!suffix.empty() && suffix.size() < 64) suffix += suffix;
            }
            CheckMaskedField(value, prefix, integers, decimals, suffix);
            break;
        }
        case 2: {
            // Any mask at all: never a crash, and a bounded text.
            std::string mask(rest);
            std::string result = numbers::FormatMasked(mask, value);
            if (result.size() > kLiteralLimit + 64) Fail("masked text unbounded", value);
            break;
        }
    }
    return 0;
}
