// The number texts.
//
// Both formats rest on one decimal conversion: ToDecimalForm scales the value
// by a power of ten so that its first 18 significant digits stand before the
// point, rounds once to an integer and reads the digits off that integer. The
// plain format keeps 15 of them, the masked format keeps as many decimals as
// the mask asks for.
#include "numbers/number_format.h"

#include <cstddef>

#include "numbers/power_of_ten.h"

namespace numbers {

namespace {

constexpr uint64_t kTenToThe17 = 100000000000000000ULL;
constexpr uint64_t kTenToThe18 = 1000000000000000000ULL;
constexpr uint64_t kTenToThe14 = 100000000000000ULL;
constexpr uint64_t kTenToThe15 = 1000000000000000ULL;

// Biased exponent of the 80-bit format and the shift from a biased exponent to
// the power of two of the significand's last bit.
constexpr int kExponentAllOnes = 0x7FFF;
constexpr int kLastBitShift = 16383 + 63;
constexpr uint64_t kLeadingBit = 0x8000000000000000ULL;

// a * 10^n with a single rounding of the product, the power formed by
// PowerOfTen. Beyond 10^4096 the value is first scaled by 10^4096 itself.
Extended ScaleByPowerOfTen(Extended a, int n) {
    if (n >= 0) {
        if (n > 4096) {
            a = a * LargePowerOfTen(9);
            n -= 4096;
        }
        return n == 0 ? a : a * PowerOfTen(n);
    }
    int m = -n;
    if (m > 4096) {
        a = a / LargePowerOfTen(9);
        m -= 4096;
    }
    return m == 0 ? a : a / PowerOfTen(m);
}

// floor((e - 1) * log10(2)), exact over the whole extended range: the decimal
// exponent of the leading digit of 2^(e-1), which for a value in
// [2^(e-1), 2^e) is its own exponent or one below. log10(2) is held as
// 646456993 / 2^31; the product stays far inside 64 bits.
int EstimateDecimalExponent(int binaryExponent) {
    int64_t scaled = static_cast<int64_t>(binaryExponent - 1) * 646456993LL;
    return static_cast<int>(scaled >> 31);  // arithmetic shift: floor division
}

// Writes the decimal digits of v (v > 0) into out, most significant first;
// returns their count.
int PutDigits(uint64_t v, char* out) {
    char reversed[20];
    int n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
}

// Writes |e| with at least minDigits digits; returns the count.
int PutExponentDigits(int e, int minDigits, char* out) {
    unsigned magnitude = e < 0 ? static_cast<unsigned>(-(e + 1)) + 1u : static_cast<unsigned>(e);
    char reversed[12];
    int n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (n < minDigits) reversed[n++] = '0';
    for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
}

// The plain number text into a fixed buffer; returns its length (at most 23).
constexpr int kNumberBufferSize = 64;

int FormatNumberInto(Extended value, char* out) {
    DecimalForm form = ToDecimalForm(value);
    if (form.kind == DecimalForm::Kind::Zero) {
        out[0] = ' ';
        out[1] = '0';
        return 2;
    }

    // Fifteen digits and the exponent of the first one. An infinity shows as
    // fifteen 9s with decimal exponent 998.
    uint64_t kept = 999999999999999ULL;
    int k = 998;
    if (form.kind == DecimalForm::Kind::Finite) {
        kept = form.digits / 1000;
        int sixteenth = static_cast<int>((form.digits / 100) % 10);
        k = form.exponent;
        // Only the 16th digit decides; a 5 rounds up only after an odd digit.
        if (sixteenth > 5 || (sixteenth == 5 && (kept & 1u) != 0)) ++kept;
        if (kept == kTenToThe15) {
            kept = kTenToThe14;
            ++k;
        }
    }

    char digits[16];
    int j = PutDigits(kept, digits);  // always 15 here
    while (j > 1 && digits[j - 1] == '0') --j;

    int len = 0;
    out[len++] = form.negative ? '-' : ' ';
    int afterPoint = j - k - 1;  // digits after the point in positional form
    if (afterPoint <= 0 && k <= 14) {
        for (int i = 0; i < j; ++i) out[len++] = digits[i];
        for (int i = 0; i < -afterPoint; ++i) out[len++] = '0';
    } else if (afterPoint >= 1 && afterPoint <= 15 && k >= 0) {
        for (int i = 0; i <= k; ++i) out[len++] = digits[i];
        out[len++] = '.';
        for (int i = k + 1; i < j; ++i) out[len++] = digits[i];
    } else if (afterPoint >= 1 && afterPoint <= 15) {
        // Below 1: no "0" before the point.
        out[len++] = '.';
        for (int i = 0; i < -k - 1; ++i) out[len++] = '0';
        for (int i = 0; i < j; ++i) out[len++] = digits[i];
    } else {
        out[len++] = digits[0];
        if (j > 1) {
            out[len++] = '.';
            for (int i = 1; i < j; ++i) out[len++] = digits[i];
        }
        out[len++] = 'E';
        out[len++] = k >= 0 ? '+' : '-';
        len += PutExponentDigits(k, 1, out + len);
    }
    return len;
}

// ---- masked field ----------------------------------------------------------

// Literal mask text is copied only while the result is shorter than this.
constexpr std::size_t kLiteralLimit = 1024;

bool IsFieldCharacter(char c) {
    switch (c) {
        case '#': case '.': case ',': case '+': case '-': case '*':
        case '$': case '^': case '_': case '!': case '&': case '\\':
            return true;
        default:
            return false;
    }
}

// The one field shape the masked format knows: literal text, I "#", ".",
// D "#", literal text, with I >= 2, 1 <= D <= 17 and I + D <= 19.
struct MaskShape {
    bool valid = false;
    std::size_t fieldStart = 0;  // first "#"
    std::size_t fieldEnd = 0;    // one past the last "#"
    int integerPlaces = 0;       // I
    int decimals = 0;            // D
};

MaskShape ReadMaskShape(std::string_view mask) {
    MaskShape shape;
    std::size_t i = 0;
    while (i < mask.size() && !IsFieldCharacter(mask[i])) ++i;
    shape.fieldStart = i;
    int integerPlaces = 0;
    while (i < mask.size() && mask[i] == '#') {
        ++integerPlaces;
        ++i;
    }
    if (i >= mask.size() || mask[i] != '.') return shape;
    ++i;
    int decimals = 0;
    while (i < mask.size() && mask[i] == '#') {
        ++decimals;
        ++i;
    }
    shape.fieldEnd = i;
    for (std::size_t t = i; t < mask.size(); ++t) {
        if (IsFieldCharacter(mask[t])) return shape;
    }
    if (integerPlaces < 2 || decimals < 1 || decimals > 17 || integerPlaces + decimals > 19) {
        return shape;
    }
    shape.valid = true;
    shape.integerPlaces = integerPlaces;
    shape.decimals = decimals;
    return shape;
}

// Appends literal text while the result is shorter than the limit; false when
// the limit stopped the copy.
bool AppendLiteral(std::string& result, std::string_view text) {
    for (char c : text) {
        if (result.size() >= kLiteralLimit) return false;
        result.push_back(c);
    }
    return true;
}

// Rounds the digit string g to its first `keep` digits (keep < size) as the
// field does: above 5 up, below 5 down, 5 up when anything after it is not 0,
// and an exact tie up only after an odd digit. Returns true when a carry ran
// out of the first digit; the kept digits are then 1 followed by zeros, and
// the caller adds the extra digit.
bool RoundDigits(char* g, int size, int keep) {
    if (keep >= size) return false;
    int first = g[keep] - '0';
    bool up = first > 5;
    if (first == 5) {
        bool laterNonZero = false;
        for (int i = keep + 1; i < size; ++i) laterNonZero = laterNonZero || g[i] != '0';
        up = laterNonZero || (keep > 0 && ((g[keep - 1] - '0') & 1) != 0);
    }
    if (!up) return false;
    for (int i = keep - 1; i >= 0; --i) {
        if (g[i] != '9') {
            ++g[i];
            return false;
        }
        g[i] = '0';
    }
    return true;
}

// Builds the field into out (its buffer holds any field width); returns the
// field's length including the padding on the left.
constexpr int kFieldBufferSize = 64;

int FormatFieldInto(const DecimalForm& form, int integerPlaces, int decimals, char* out) {
    // G: the 18 digits and a "0", or nineteen "0"s for zero, with up to 18
    // leading zeros in front for a value below 1.
    constexpr int kLeadingRoom = 18;
    char buffer[kLeadingRoom + 19 + 1];
    char* g = buffer + kLeadingRoom;
    int size = 19;
    int p = 1;
    bool negative = false;
    uint64_t digits = 0;
    if (form.kind == DecimalForm::Kind::Finite) {
        digits = form.digits;
        p = form.exponent + 1;
        negative = form.negative;
    } else if (form.kind == DecimalForm::Kind::Infinite) {
        // Not a value the field can hold: shown like the plain text does,
        // fifteen 9s with decimal exponent 998, which takes the exponent form.
        digits = 999999999999999000ULL;
        p = 999;
        negative = form.negative;
    }
    if (digits == 0) {
        for (int i = 0; i < 19; ++i) g[i] = '0';
    } else {
        PutDigits(digits, g);
        g[18] = '0';
    }

    int width = integerPlaces + decimals + 1;
    int places = integerPlaces;
    if (negative) --places;  // one position for the minus sign

    int len = 0;
    if (p + decimals > 19) {
        // Exponent form: every integer position holds a digit.
        width += 4;
        int exponent = p - places;
        if (RoundDigits(g, size, places + decimals)) {
            g[0] = '1';
            ++exponent;
        }
        char body[kFieldBufferSize];
        int b = 0;
        if (negative) body[b++] = '-';
        for (int i = 0; i < places; ++i) body[b++] = g[i];
        body[b++] = '.';
        for (int i = places; i < places + decimals; ++i) body[b++] = g[i];
        body[b++] = 'E';
        body[b++] = exponent >= 0 ? '+' : '-';
        int exponentDigits = PutExponentDigits(exponent, 2, body + b);
        b += exponentDigits;
        width += exponentDigits - 2;
        if (width < b) width = b;
        for (int i = 0; i < width - b; ++i) out[len++] = ' ';
        for (int i = 0; i < b; ++i) out[len++] = body[i];
        return len;
    }

    if (p <= 0) {
        int zeros = -p < kLeadingRoom ? -p : kLeadingRoom;
        g -= zeros;
        size += zeros;
        for (int i = 0; i < zeros; ++i) g[i] = '0';
        p = 0;
    }
    if (p > places) {
        width += p - places;
        places = p;
    }
    int keep = p + decimals;
    if (RoundDigits(g, size, keep)) {
        // 1 followed by zeros, one digit longer.
        g[0] = '1';
        for (int i = 1; i <= keep; ++i) g[i] = '0';
        ++keep;
        ++p;
        if (p > places) {
            ++width;
            places = p;
        }
    }

    char body[kFieldBufferSize];
    int b = 0;
    if (negative) body[b++] = '-';
    if (p == 0) body[b++] = '0';
    for (int i = 0; i < p; ++i) body[b++] = g[i];
    body[b++] = '.';
    for (int i = p; i < p + decimals; ++i) body[b++] = g[i];
    if (width < b) width = b;
    for (int i = 0; i < width - b; ++i) out[len++] = ' ';
    for (int i = 0; i < b; ++i) out[len++] = body[i];
    return len;
}

}  // namespace

DecimalForm ToDecimalForm(Extended value) {
    DecimalForm form;
    ExtendedBits bits = BitsOf(value);
    if (bits.exponent == kExponentAllOnes) {
        // Only the exact infinity pattern is infinite; every other pattern
        // with this exponent is not a number and shows as zero.
        if (bits.significand == kLeadingBit) {
            form.kind = DecimalForm::Kind::Infinite;
            form.negative = bits.negative;
        }
        return form;
    }
    if (bits.significand == 0) return form;  // zero of either sign
    if (bits.exponent != 0 && (bits.significand & kLeadingBit) == 0) {
        // An unnormal: a non-zero exponent without the leading significand
        // bit. The processor rejects these as invalid operands; they are not
        // numbers, so they show as zero like a NaN.
        return form;
    }

    // |value|, rebuilt exactly from its fields. A zero exponent field holds
    // the smallest values (denormals, and the pseudo-denormals the processor
    // reads the same way); they share the scale of exponent field 1.
    int scale = (bits.exponent == 0 ? 1 : bits.exponent) - kLastBitShift;
    Extended a = ScaleByPowerOfTwo(FromUint64(bits.significand), scale);

    const Extended low = FromUint64(kTenToThe17);
    const Extended high = FromUint64(kTenToThe18);
    int k = EstimateDecimalExponent(BinaryExponentOf(a));
    Extended s = ScaleByPowerOfTen(a, 17 - k);
    // The estimate is the exponent or one below it; the scaled value shows
    // which. The step down only guards against the roundings of the powers.
    if (s < low) {
        --k;
        s = ScaleByPowerOfTen(a, 17 - k);
    } else if (s > high) {
        ++k;
        s = ScaleByPowerOfTen(a, 17 - k);
    }

    Extended rounded = RoundToNearestEven(s);
    uint64_t digits;
    if (rounded >= high) {
        digits = kTenToThe17;
        ++k;
    } else if (rounded < low) {
        // Only a value a hair below a power of ten, whose scaled form the
        // rounded powers put on the wrong side, comes here.
        digits = kTenToThe17;
    } else {
        digits = ToUint64(rounded);
    }

    form.kind = DecimalForm::Kind::Finite;
    form.negative = bits.negative;
    form.digits = digits;
    form.exponent = k;
    return form;
}

std::string FormatNumber(Extended value) {
    char buffer[kNumberBufferSize];
    int len = FormatNumberInto(value, buffer);
    return std::string(buffer, static_cast<std::size_t>(len));
}

// Masks of another shape have no field this format can fill: they are copied
// as literal text, up to the literal limit, without the number.
std::string FormatMasked(std::string_view mask, Extended value) {
    std::string result;
    MaskShape shape = ReadMaskShape(mask);
    if (!shape.valid) {
        AppendLiteral(result, mask);
        return result;
    }
    if (!AppendLiteral(result, mask.substr(0, shape.fieldStart))) return result;
    char field[kFieldBufferSize];
    int len = FormatFieldInto(ToDecimalForm(value), shape.integerPlaces, shape.decimals, field);
    result.append(field, static_cast<std::size_t>(len));
    AppendLiteral(result, mask.substr(shape.fieldEnd));
    return result;
}

}  // namespace numbers
