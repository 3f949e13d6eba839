// Reading typed numbers.
//
// A decimal number is gathered as an exact integer of at most 18 significant
// digits and a decimal exponent, scaled once by a power of ten in extended
// precision and only then rounded to a double. A whole number in base 16, 8 or
// 2 is introduced by "&", as in &H1F, &O17 or &B101.
//
// Only ASCII codes take part in a number; any other code ends it where it
// stands. Nothing here fails: text without a number gives 0.
#include "numbers/number_parse.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "numbers/power_of_ten.h"

namespace numbers {

namespace {

constexpr char16_t kSpace = u' ';
constexpr char16_t kQuote = u'"';
constexpr char16_t kComma = u',';

// Significant digits kept in the integer part of a decimal number; 10^18 - 1
// is below 2^64, so the integer is exact in the extended significand.
constexpr int kKeptDigits = 18;

// Largest magnitude of a typed exponent; more digits leave it there.
constexpr int kExponentLimit = 9999;

// Decimal orders of magnitude from which a number counts as too large (the
// result is the overflow value) or too small (the result is zero).
constexpr int kOverflowOrder = 4933;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool IsExponentLetter(char16_t c) { return c == u'E' || c == u'e' || c == u'D' || c == u'd'; }

// A signed zero.
Extended SignedZero(bool negative) { return negative ? -Extended(0) : Extended(0); }

// A decimal number: an optional sign, digits with at most one point, and an
// optional exponent.
Extended ScanDecimal(TextView s) {
    std::size_t i = 0;
    const std::size_t n = s.size();

    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }

    // The value is 0.d1 d2 d3 ... * 10^point, d1 the first non-zero digit.
    // The counters are plain ints: a text of any realistic length (a typed
    // line holds at most 10,000 characters) cannot bring them near overflow.
    int significant = 0;    // digits from the first non-zero one on
    int point = 0;          // position of the point, once one has been read
    bool pointSeen = false;
    bool anyDigit = false;
    uint64_t kept = 0;      // the first kKeptDigits significant digits

    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (IsDigit(c)) {
            anyDigit = true;
            const int digit = c - u'0';
            if (significant == 0 && digit == 0) {
                if (pointSeen) --point;  // a leading zero after the point
                continue;
            }
            if (significant < kKeptDigits) kept = kept * 10 + static_cast<uint64_t>(digit);
            ++significant;
        } else if (c == u'.' && !pointSeen) {
            pointSeen = true;
            point = significant;
        } else {
            break;  // a second point, or anything else, ends the mantissa
        }
    }
    if (!pointSeen) point = significant;

    if (!anyDigit) return SignedZero(negative);

    int exponent = 0;
    if (i < n && IsExponentLetter(s[i])) {
        ++i;
        bool exponentNegative = false;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) {
            exponentNegative = s[i] == u'-';
            ++i;
        }
        for (; i < n && IsDigit(s[i]); ++i) {
            exponent = exponent * 10 + (s[i] - u'0');
            if (exponent > kExponentLimit) exponent = kExponentLimit;
        }
        if (exponentNegative) exponent = -exponent;
    }

    if (significant == 0) return SignedZero(negative);

    const int order = point + exponent;
    Extended magnitude;
    if (order >= kOverflowOrder) {
        magnitude = ScaleByPowerOfTwo(Extended(1), 127);
    } else if (order <= -kOverflowOrder) {
        return SignedZero(negative);
    } else {
        const int scale = order - std::min(significant, kKeptDigits);
        const Extended integer = FromUint64(kept);
        if (scale == 0) {
            magnitude = integer;
        } else if (scale > 0) {
            magnitude = integer * PowerOfTen(scale);
        } else {
            // Beyond 10^4932 the power is infinite and the quotient zero.
            magnitude = integer / PowerOfTen(-scale);
        }
    }
    return negative ? -magnitude : magnitude;
}

// The value of a radix digit: 0-9, then A-Z or a-z as 10 to 35; -1 for any
// other code.
int RadixDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    return -1;
}

enum class RadixSuffix { kNone, kPercent, kAmpersand, kDoubleAmpersand, kQuestion };

// A whole number after "&": a base letter, digits and an optional suffix.
Extended ScanRadixLiteral(TextView s) {
    std::size_t i = 1;  // past the "&"
    const std::size_t n = s.size();
    if (i >= n) return 0;

    int base = 8;
    int bitsPerDigit = 3;
    const char16_t letter = s[i];
    if (letter == u'H' || letter == u'h') {
        base = 16;
        bitsPerDigit = 4;
        ++i;
    } else if (letter == u'B' || letter == u'b') {
        base = 2;
        bitsPerDigit = 1;
        ++i;
    } else if (letter == u'O' || letter == u'o' || letter == u'Q' || letter == u'q') {
        ++i;
    }
    // Any other code stays where it is and must be the first octal digit.

    auto digitAt = [&](std::size_t k) {
        if (k >= n) return -1;
        const int d = RadixDigitValue(s[k]);
        return d < base ? d : -1;
    };

    if (digitAt(i) < 0) return 0;
    const bool leadingZero = s[i] == u'0';
    uint64_t v = 0;
    const uint64_t lostBits = ~(~uint64_t{0} >> bitsPerDigit);  // shifted out by one digit
    for (int d; (d = digitAt(i)) >= 0; ++i) {
        if ((v & lostBits) != 0) return 0;  // wider than 64 bits
        v = (v << bitsPerDigit) | static_cast<uint64_t>(d);
    }

    RadixSuffix suffix = RadixSuffix::kNone;
    if (i < n) {
        if (s[i] == u'%') {
            suffix = RadixSuffix::kPercent;
        } else if (s[i] == u'&') {
            suffix = (i + 1 < n && s[i + 1] == u'&') ? RadixSuffix::kDoubleAmpersand
                                                     : RadixSuffix::kAmpersand;
        } else if (s[i] == u'?') {
            suffix = RadixSuffix::kQuestion;  // one, two or three of them
        }
    }

    constexpr uint64_t k2To15 = uint64_t{1} << 15;
    constexpr uint64_t k2To16 = uint64_t{1} << 16;
    constexpr uint64_t k2To31 = uint64_t{1} << 31;
    constexpr uint64_t k2To32 = uint64_t{1} << 32;
    constexpr uint64_t k2To63 = uint64_t{1} << 63;

    int64_t whole;
    if (suffix == RadixSuffix::kQuestion) {
        whole = v >= k2To63 ? 0 : static_cast<int64_t>(v);
    } else if (leadingZero || v >= k2To63) {
        whole = static_cast<int64_t>(v);  // two's complement
    } else if (v >= k2To32) {
        whole = static_cast<int64_t>(v);
    } else if (v >= k2To31) {
        whole = suffix == RadixSuffix::kDoubleAmpersand ? static_cast<int64_t>(v)
                                                        : static_cast<int64_t>(v) - static_cast<int64_t>(k2To32);
    } else if (v >= k2To16) {
        whole = static_cast<int64_t>(v);
    } else if (v >= k2To15) {
        const bool wide = suffix == RadixSuffix::kAmpersand || suffix == RadixSuffix::kDoubleAmpersand;
        whole = wide ? static_cast<int64_t>(v) : static_cast<int64_t>(v) - static_cast<int64_t>(k2To16);
    } else {
        whole = static_cast<int64_t>(v);
    }
    return static_cast<Extended>(whole);  // exact: 63 bits and a sign fit the significand
}

}  // namespace

TextView FirstField(TextView text) {
    std::size_t start = 0;
    while (start < text.size() && text[start] == kSpace) ++start;
    if (start == text.size()) return TextView();

    if (text[start] == kQuote) {
        const TextView rest = text.substr(start + 1);
        const std::size_t close = rest.find(kQuote);
        return close == TextView::npos ? rest : rest.substr(0, close);
    }

    TextView field = text.substr(start);
    const std::size_t comma = field.find(kComma);
    if (comma != TextView::npos) field = field.substr(0, comma);
    while (!field.empty() && field.back() == kSpace) field.remove_suffix(1);
    return field;
}

Extended ScanNumber(TextView field) {
    std::size_t start = 0;
    while (start < field.size() && IsBlank(field[start])) ++start;
    if (start == field.size()) return 0;
    const TextView rest = field.substr(start);
    return rest.front() == u'&' ? ScanRadixLiteral(rest) : ScanDecimal(rest);
}

double ParseNumber(TextView text) { return ToDouble(ScanNumber(FirstField(text))); }

}  // namespace numbers
