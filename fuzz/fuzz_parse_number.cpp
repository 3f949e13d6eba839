// Fuzzes the reading of typed numbers: any text of 16-bit codes, never a
// crash, never undefined behaviour, never a NaN; a plain decimal of at most
// 17 significant digits and a moderate exponent comes out within one unit in
// the last place of the C library's strtod.
//
// Input bytes become character codes: a byte below 0x80 is that ASCII code, a
// byte of 0x80 or more takes the next two bytes as one 16-bit code (so any
// code, surrogates and full-width digits included, can appear while ASCII
// stays dense).
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/text.h"
#include "numbers/number_parse.h"

namespace {

using console::Text;

[[noreturn]] void Fail(const char* what, const Text& text) {
    std::fprintf(stderr, "fuzz_parse_number: %s\ntext (codes):", what);
    for (char16_t c : text) std::fprintf(stderr, " %04X", static_cast<unsigned>(c));
    std::fprintf(stderr, "\n");
    std::abort();
}

Text TextFromBytes(const uint8_t* data, size_t size) {
    Text text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] < 0x80) {
            text.push_back(data[i]);
        } else if (i + 2 < size) {
            text.push_back(static_cast<char16_t>(data[i + 1] << 8 | data[i + 2]));
            i += 2;
        }
    }
    return text;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Doubles in an order where neighbours differ by one.
int64_t OrderedBits(double d) {
    int64_t bits = std::bit_cast<int64_t>(d);
    return bits < 0 ? INT64_MIN - bits : bits;
}

// When the whole text is a plain decimal (optional spaces, sign, digits with at
// most one point, an optional exponent of E/e/D/d, optional spaces) of at most
// 17 significant digits whose value lies between about 1e-300 and 1e300, its
// ASCII form with "e" for the exponent letter; otherwise the empty string.
std::string PlainDecimal(const Text& text) {
    size_t i = 0, n = text.size();
    while (i < n && text[i] == u' ') ++i;
    std::string ascii;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ascii.push_back(static_cast<char>(text[i++]));
    int significant = 0;
    int digitsBeforePoint = 0;   // significant digits before the point
    int zerosAfterPoint = 0;     // leading zeros after the point, before any significant digit
    bool point = false, anyDigit = false;
    for (; i < n; ++i) {
        char16_t c = text[i];
        if (IsDigit(c)) {
            anyDigit = true;
            if (significant > 0 || c != u'0') {
                ++significant;
                if (!point) ++digitsBeforePoint;
            } else if (point) {
                ++zerosAfterPoint;
            }
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        ascii.push_back(static_cast<char>(c));
    }
    if (!anyDigit || significant == 0 || significant > 17) return {};
    long exponent = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
        ascii.push_back('e');
        ++i;
        bool negative = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            negative = text[i] == u'-';
            ascii.push_back(static_cast<char>(text[i++]));
        }
        if (i == n || !IsDigit(text[i])) return {};
        for (; i < n && IsDigit(text[i]); ++i) {
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - u'0');
            ascii.push_back(static_cast<char>(text[i]));
        }
        if (negative) exponent = -exponent;
    }
    while (i < n && text[i] == u' ') ++i;
    if (i != n) return {};
    // The value is 0.d1 d2 ... x 10^order.
    long order = digitsBeforePoint - zerosAfterPoint + exponent;
    if (order > 300 || order < -300) return {};
    return ascii;
}

void CheckText(const Text& text) {
    double value = numbers::ParseNumber(text);
    if (std::isnan(value)) Fail("ParseNumber gave a NaN", text);

    // What follows the first field never matters.
    if (text.find(u'"') == Text::npos) {
        double extended = numbers::ParseNumber(text + u",9");
        if (std::bit_cast<uint64_t>(extended) != std::bit_cast<uint64_t>(value)) {
            Fail("a second field changed the value", text);
        }
    }

    // A minus sign in front of a number negates it exactly.
    if (!text.empty() && (IsDigit(text[0]) || text[0] == u'.')) {
        double negated = numbers::ParseNumber(u"-" + text);
        if (std::bit_cast<uint64_t>(negated) != std::bit_cast<uint64_t>(-value)) {
            Fail("a leading minus did not negate the value", text);
        }
    }

    std::string ascii = PlainDecimal(text);
    if (!ascii.empty()) {
        double expected = std::strtod(ascii.c_str(), nullptr);
        int64_t distance = OrderedBits(value) - OrderedBits(expected);
        if (distance > 1 || distance < -1) {
            std::fprintf(stderr, "got %.17g, strtod gives %.17g for \"%s\"\n", value, expected, ascii.c_str());
            Fail("a plain decimal is off by more than one unit in the last place", text);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckText(TextFromBytes(data, size));
    return 0;
}
