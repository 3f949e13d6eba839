/*
 * Pins down how typed text becomes a double, bit for bit, including signed zeros and overflow.
 * Table rows are ASCII strings widened to UTF-16, run through ParseNumber and compared by bit
 * pattern. Other tests look at single stages: the field taken from a line, the extended-precision
 * value before the final rounding, and the powers of ten. The last ones replace most fixed rows
 * with printed doubles, very long texts and seeded random texts, and check properties such as
 * closeness and never being NaN.
 */
#include "numbers/number_parse.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "numbers/extended.h"
#include "numbers/power_of_ten.h"

namespace numbers {
namespace {

using Text = std::u16string;

// Each char is widened by itself, so the input must be ASCII: where char is signed, a byte of 0x80
// or more would become a code from 0xFF80 up.
Text TextFromAscii(std::string_view ascii) { return Text(ascii.begin(), ascii.end()); }

constexpr double kInf = std::numeric_limits<double>::infinity();
// Expected for texts that reach 1e4932, such as 1e99999. It is kept apart from kInf, which is
// expected when the value still fits extended precision but not a double, as with 9e4931.
constexpr double kOverflow = 1.7014118346046923e38;  // 2^127

uint64_t DoubleBits(double x) { return std::bit_cast<uint64_t>(x); }

std::string Hex(uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%016llX", static_cast<unsigned long long>(v));
    return buf;
}

// Same double, bit for bit: tells +0 from -0 and checks infinities too.
void ExpectSameDouble(double expected, double actual, const std::string& where) {
    // Comparing hex text makes a failure print the bit patterns: -0.0 shows as 0x8000000000000000.
    EXPECT_EQ(Hex(DoubleBits(expected)), Hex(DoubleBits(actual)))
        << where << ": expected " << expected << ", got " << actual;
}

// Shared by the decimal and the radix table; the typed text must be ASCII and ends at its first
// null character.
struct ParseCase {
    const char* typed;
    double expected;
};

// Typed lines and the double each gives.
const ParseCase kParseCases[] = {
    {"", 0},
    {"10", 10},
    {"125", 125},
    {" 10", 10},
    {"10MHz", 10},
    {"1e3", 1000},
    {"1E+3", 1000},
    {"1d3", 1000},
    {"1D3", 1000},
    {"-5", -5},
    {"+5", 5},
    {".5", 0.5},
    {"5.", 5},
    {"66.666666666666666", std::bit_cast<double>(uint64_t{0x4050AAAAAAAAAAABULL})},
    {"14.285714285714285", std::bit_cast<double>(uint64_t{0x402C924924924924ULL})},
    // One unit above the correctly rounded double: the 64-bit value is an exact tie.
    {".4024198556304662", std::bit_cast<double>(uint64_t{0x3FD9C13F35CC68C2ULL})},
    {"10,000", 10},
    {"1,5", 1},
    {"  7  , 8", 7},
    {"abc", 0},
    {"-", -0.0},
    {"\"-\"", -0.0},
    {".", 0},
    {"\".\"", 0},
    {"-.", -0.0},
    {"+", 0},
    {"e5", 0},
    {"-e5", -0.0},
    {"1.2.3", 1.2},
    {"1e", 1},
    {"1e+", 1},
    {"1e-", 1},
    {"1EX", 1},
    {"1e 3", 1},
    {"1e3.5", 1000},
    {"- 5", -0.0},
    {"--5", -0.0},
    {"+-5", 0},
    {"1 000", 1},
    {"0.000", 0},
    {"-0", -0.0},
    {"-0.0e5", -0.0},
    {"1e4932", kOverflow},
    {"-1e4932", -kOverflow},
    {"9e4931", kInf},
    {"-9e4931", -kInf},
    {"1e-400", 0},
    {"-1e-400", -0.0},
    {"1e-4933", 0},
    {"4.9406564584124654e-324", 4.9406564584124654e-324},
    {"2.4703282292062328e-324", 4.9406564584124654e-324},
    {"9007199254740993.000000001", 9007199254740992},
    // The 18th significant digit still counts: above the tie, so up.
    {"9007199254740993.01", 9007199254740994},
    {"\"12,5\"", 12},
    {"\"12.5\", 3", 12.5},
    {"\" 12\"", 12},
    {"\"12", 12},
    {"\t5", 5},
    {" \t\r\n5", 5},
    {"5\t,3", 5},
    {",5", 0},
    {"0e99999", 0},
    {"1e99999", kOverflow},
    {"1e65536", kOverflow},
    {"1e-99999", 0},
    {"1e00001", 10},
    {"1234567890123456789012", 1.2345678901234568e21},
    {"0000000000000000000001", 1},
    {"0.000000000000000000001", 1e-21},
    {"00.00100e3", 1},
    {"1.5e308", 1.5e308},
    {"1.8e308", kInf},
    {"1234.5678e-2", 12.345678},
};

TEST(ParseNumber, TypedLines) {
    for (const ParseCase& c : kParseCases) {
        ExpectSameDouble(c.expected, ParseNumber(TextFromAscii(c.typed)), c.typed);
    }
}

// Whole numbers after "&", in base 16, 8 or 2.
const ParseCase kRadixCases[] = {
    {"&H10", 16},
    {"&h1f", 31},
    {"&HfF", 255},
    {"&HFFFF", -1},
    {"&HFFFF&", 65535},
    {"&HFFFF&&", 65535},
    {"&HFFFF%", -1},
    {"&HFFFF?", 65535},
    {"&H0FFFF", 65535},
    {"&H8000", -32768},
    {"&H8000&", 32768},
    {"&H7FFF", 32767},
    {"&H10000", 65536},
    {"&HFFFFFFFF", -1},
    {"&HFFFFFFFF&", -1},
    {"&HFFFFFFFF&&", 4294967295.0},
    {"&H0FFFFFFFF", 4294967295.0},
    {"&H80000000", -2147483648.0},
    {"&H80000000&&", 2147483648.0},
    {"&H7FFFFFFF", 2147483647.0},
    {"&H100000000", 4294967296.0},
    {"&HFFFFFFFFFFFFFFFF", -1},
    {"&H0FFFFFFFFFFFFFFFF", -1},
    {"&H8000000000000000", -9223372036854775808.0},
    {"&HFFFFFFFFFFFFFFFF?", 0},
    {"&H8000000000000000???", 0},
    {"&H7FFFFFFFFFFFFFFF??", 9223372036854775807.0},
    {"&H0000000000000000000001", 1},
    {"&H10000000000000000", 0},
    {"&HFFFF&x", 65535},
    {"&O17", 15},
    {"&o17", 15},
    {"&Q17", 15},
    {"&q17", 15},
    {"&17", 15},
    {"&178", 15},
    {"&O1777777777777777777777", -1},
    {"&O2000000000000000000000", 0},
    {"&B101", 5},
    {"&b101", 5},
    {"&B1012", 5},
    {"&B1111111111111111111111111111111111111111111111111111111111111111", -1},
    {"&B10000000000000000000000000000000000000000000000000000000000000000", 0},
    {"&", 0},
    {"&H", 0},
    {"&HG", 0},
    {"&9", 0},
    {"&B2", 0},
    {"&X1", 0},
    {" &H10", 16},
    {"-&H10", -0.0},
    {"&H10,5", 16},
};

// The written width and the suffix decide the sign. Four digits read as signed 16-bit, so &HFFFF
// is -1, but a leading zero or one & makes it 65535. Eight digits need && to stay positive:
// &HFFFFFFFF& is still -1. Values beyond 64 bits give 0, and so does a ? suffix once bit 63 is
// set. A digit outside the base ends the number, so &178 is octal 17, or 15.
TEST(ParseNumber, RadixLiterals) {
    for (const ParseCase& c : kRadixCases) {
        ExpectSameDouble(c.expected, ParseNumber(TextFromAscii(c.typed)), c.typed);
    }
}

// Codes outside ASCII end a number where they stand, even when their low byte
// is an ASCII character that would fit.
TEST(ParseNumber, NonAsciiEndsTheNumber) {
    struct Case {
        Text typed;
        double expected;
    };
    // A parser that looked only at the low byte would read U+0135 as '5' and return 15 for the
    // third row, or take U+0126 as the & suffix and return 65535 instead of -1.
    const Case cases[] = {
        {u"1\uFF15", 1},        // full-width 5
        {u"\uFF11", 0},         // full-width 1
        {u"1\u0135", 1},        // low byte '5'
        {u"1\u0130", 1},        // low byte '0'
        {u"1\u01653", 1},       // low byte 'e'
        {u"1\u012E5", 1},       // low byte '.'
        {u"\u012D5", 0},        // low byte '-'
        {u"\u01205", 0},        // low byte ' '
        {u"\u01225,3\u0122", 0},  // low byte '"'
        {u"\u0126H10", 0},      // low byte '&'
        {u"&\u0148" u"10", 0},  // low byte 'H'
        {u"&H1\u0146", 1},      // low byte 'F'
        {u"&HFFFF\u0126", -1},  // low byte '&'
        {u"12\u012C" u"5", 12},  // low byte ','
    };
    for (const Case& c : cases) {
        std::string where;
        // Codes from 128 up are spelled as decimal numbers to keep the failure message readable:
        // U+0135 appears as <309>.
        for (char16_t ch : c.typed) {
            where += ch < 128 ? std::string(1, static_cast<char>(ch)) : "<" + std::to_string(ch) + ">";
        }
        ExpectSameDouble(c.expected, ParseNumber(c.typed), where);
    }
}

// Spaces around an unquoted field are trimmed but tabs stay. A quote opens a quoted field only as
// the first character after leading spaces; the content is then kept untrimmed up to the closing
// quote or the end of the text, commas included.
TEST(FirstField, Fields) {
    struct Case {
        const char* text;
        const char* field;
    };
    const Case cases[] = {
        {"", ""},
        {"    ", ""},
        {"10,000", "10"},
        {"  7  , 8", "7"},
        {"1 2 ,3", "1 2"},
        {",5", ""},
        {"\t5 ,3", "\t5"},
        {"5\t", "5\t"},
        {"\"a,b\"c,d", "a,b"},
        {"  \" 1 \" ", " 1 "},
        {"\"abc", "abc"},
        {"\"", ""},
        {"\"\"5", ""},
        {"a\"b,c", "a\"b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextFromAscii(c.field), Text(FirstField(TextFromAscii(c.text)))) << c.text;
    }
}

// The value in extended precision, before the rounding to double: N scaled by
// one power of ten with a single rounding.
TEST(ScanNumber, ExtendedValue) {
    struct Case {
        const char* field;
        bool negative;
        // Biased by 16383, so 0x407E stands for 2^127.
        uint16_t exponent;
        uint64_t significand;
    };
    // The row .4024198556304662 shows the tie met in the double table: its low 11 bits are 0x400,
    // exactly half a double unit, and the bit above them is 1, so rounding to even goes up and the
    // double ends in C2.
    const Case cases[] = {
        {"1e4932", false, 0x407E, 0x8000000000000000ULL},   // 2^127
        {"-1e4932", true, 0x407E, 0x8000000000000000ULL},
        {"9e4931", false, 0x7FFE, 0xC1A83A6539A577B8ULL},   // finite here, not as a double
        {"123456789012345678e10", false, 0x4058, 0xFF4D7ADB5E5EA3E9ULL},
        {"123456789012345678e-30", false, 0x3FD4, 0x8AFFFF2A0EF61CCCULL},
        {"66.666666666666666", false, 0x4005, 0x85555555555554F5ULL},
        {".4024198556304662", false, 0x3FFD, 0xCE09F9AE63460C00ULL},
        {"&H7FFFFFFFFFFFFFFF", false, 0x403D, 0xFFFFFFFFFFFFFFFEULL},  // 2^63 - 1, exactly
        {"&H8000000000000000", true, 0x403E, 0x8000000000000000ULL},
        {"-", true, 0, 0},
        {"  ", false, 0, 0},
    };
    for (const Case& c : cases) {
        const ExtendedBits bits = BitsOf(ScanNumber(TextFromAscii(c.field)));
        EXPECT_EQ(c.negative, bits.negative) << c.field;
        EXPECT_EQ(c.exponent, bits.exponent) << c.field;
        EXPECT_EQ(Hex(c.significand), Hex(bits.significand)) << c.field;
    }
}

TEST(PowerOfTen, ExactUpTo27) {
    Extended expected = 1;
    for (int n = 0; n <= 27; ++n) {
        EXPECT_EQ(expected, PowerOfTen(n)) << n;
        // The last pass also forms 10^28, which needs 66 significant bits and is rounded, but the
        // loop ends before it is compared.
        expected *= 10;  // exact: 10^27 needs 63 significant bits
    }
}

// Expected values are exact bit patterns, so changing the order of the multiplications can fail a
// row even if the result is closer to the true power. For example, 300 = 4 + 8 + 32 + 256, so 10^4
// is multiplied by 10^8, then 10^32, then 10^256.
TEST(PowerOfTen, LargePowers) {
    // The chain of roundings: 10^(n mod 8) times the held constants, lowest
    // first; 10^4096 is taken out before the rest. Where marked, this is not
    // the correctly rounded power.
    struct Case {
        int n;
        uint16_t exponent;
        uint64_t significand;
    };
    const Case cases[] = {
        {28, 16476, 0x813F3978F8940984ULL},
        {32, 16489, 0x9DC5ADA82B70B59EULL},
        {100, 16715, 0x924D692CA61BE758ULL},
        {300, 17379, 0xBF21E44003ACDD2DULL},
        {308, 17406, 0x8E679C2F5E44FF90ULL},   // not correctly rounded
        {340, 17512, 0xAF87023B9BF0EE6AULL},   // not correctly rounded
        {1000, 19704, 0xF38DB1F9DD3DAC06ULL},  // not correctly rounded
        {4095, 29986, 0x9D19DB353B4D4615ULL},
        {4096, 29989, 0xC46052028A20979BULL},
        {4097, 29992, 0xF57866832CA8BD82ULL},  // not correctly rounded
        {4932, 32766, 0xD72CB2A95C7EF6CDULL},
    };
    for (const Case& c : cases) {
        const ExtendedBits bits = BitsOf(PowerOfTen(c.n));
        EXPECT_FALSE(bits.negative) << c.n;
        EXPECT_EQ(c.exponent, bits.exponent) << c.n;
        EXPECT_EQ(Hex(c.significand), Hex(bits.significand)) << c.n;
    }
    // 4932 is the last finite power. Infinity has exponent 0x7FFF and only the top significand bit
    // set; other low bits would make it a NaN.
    for (int n : {4933, 5000, 8192, 9000}) {
        const ExtendedBits bits = BitsOf(PowerOfTen(n));  // infinity
        EXPECT_EQ(0x7FFF, bits.exponent) << n;
        EXPECT_EQ(Hex(0x8000000000000000ULL), Hex(bits.significand)) << n;
    }
}

// A double printed with 17 significant digits reads back as that double,
// except where the rounding to 64 bits and then to 53 goes the other way; such
// cases are counted and reported, and each is off by one unit.
TEST(ParseNumber, RoundTripsPrintedDoubles) {
    std::mt19937_64 random(20240521);
    int checked = 0;
    int mismatches = 0;
    auto check = [&](uint64_t bits) {
        const double x = std::bit_cast<double>(bits);
        // Random bit patterns include infinities and NaNs, which have no digits to read back; they
        // are left out of the count as well.
        if (!std::isfinite(x)) return;
        char text[40];
        std::snprintf(text, sizeof text, "%.16e", x);
        const double y = ParseNumber(TextFromAscii(text));
        ++checked;
        if (DoubleBits(y) == bits) return;
        ++mismatches;
        const uint64_t yBits = DoubleBits(y);
        // Neighbouring doubles of the same sign have consecutive bit patterns, so the difference
        // counts units. Subtracting the smaller from the larger keeps the unsigned result from
        // wrapping.
        const uint64_t distance = yBits > bits ? yBits - bits : bits - yBits;
        EXPECT_EQ(std::signbit(x), std::signbit(y)) << text;
        EXPECT_EQ(1u, distance) << text << " gave " << Hex(yBits) << ", not " << Hex(bits);
    };
    for (int i = 0; i < 200000; ++i) check(random());
    const uint64_t kSignificandMask = (uint64_t{1} << 52) - 1;
    // The mask keeps the sign and the 52 significand bits and clears the exponent, which gives
    // subnormals that plain random patterns rarely hit.
    for (int i = 0; i < 20000; ++i) check(random() & (kSignificandMask | (uint64_t{1} << 63)));
    for (uint64_t tiny = 1; tiny < 64; ++tiny) check(tiny);
    check(kSignificandMask);                    // largest subnormal
    check(uint64_t{1} << 52);                   // smallest normal
    check(DoubleBits(std::numeric_limits<double>::max()));

    std::cout << "[ double rounding ] " << mismatches << " of " << checked
              << " printed doubles read back one unit off\n";
    RecordProperty("double_rounding_mismatches", mismatches);
    RecordProperty("printed_doubles_checked", checked);
    // With about 220,000 values checked, the limit is near 220 mismatches, so a general loss of
    // precision fails even when each error is a single unit.
    EXPECT_LT(mismatches, checked / 1000);
}

// The count must not be negative: the cast would turn it into a huge size.
std::string Repeat(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

TEST(ParseNumber, LongTexts) {
    std::string digits;
    // Gives 3074185296 over and over; the first digit is not zero, so all 10000 digits are
    // significant.
    for (int i = 0; i < 10000; ++i) digits += static_cast<char>('0' + (i * 7 + 3) % 10);
    struct Case {
        std::string typed;
        double expected;
    };
    // Digit position and written exponent must be combined before any range check: 1 with 9999
    // zeros and e-9999 is 1, though each part alone is out of range. With 10000 zeros after the
    // point, the 1 stands for 10^-10001, and an exponent held at 9999 leaves 10^-2.
    const Case longCases[] = {
        {digits, kOverflow},
        {"-" + digits, -kOverflow},
        {"1" + Repeat('0', 9999) + "e-9999", 1},
        {"1" + Repeat('0', 4932), kOverflow},
        {"1" + Repeat('0', 4931), kInf},
        {Repeat('0', 10000) + "1", 1},
        {"0." + Repeat('0', 10000) + "1", 0},
        {"-0." + Repeat('0', 10000) + "1", -0.0},
        {"0." + Repeat('0', 4000) + "1e4000", 0.1},
        {"0." + Repeat('0', 10000) + "1e9999", 1e-2},
        {"0." + Repeat('0', 10000) + "1e99999", 1e-2},  // the exponent stops at 9999
        {"1e" + Repeat('9', 10000), kOverflow},
        {"1e-" + Repeat('9', 10000), 0},
        {"1e" + Repeat('0', 10000) + "5", 1e5},
        {Repeat('0', 10000) + "e" + Repeat('9', 10000), 0},
        {"1." + Repeat('9', 10000), 2},
        {"&H" + Repeat('0', 10000) + "1F", 31},
        {"&H" + Repeat('F', 10000), 0},
        {Repeat(' ', 10000) + "42", 42},
        {"\"" + Repeat(' ', 10000) + "42", 42},
        {"42" + Repeat(' ', 10000) + ",1", 42},
        {Repeat('1', 100000), kOverflow},
        {"0." + Repeat('0', 100000) + "1e9999", 0},
    };
    for (const Case& c : longCases) {
        const std::string where = c.typed.substr(0, 24) + "... (" + std::to_string(c.typed.size()) + " characters)";
        ExpectSameDouble(c.expected, ParseNumber(TextFromAscii(c.typed)), where);
    }
}

// Random texts, some of any 16-bit code and some from the characters that
// numbers are made of: never NaN, and a text reads as it would with
// everything from its first non-ASCII code on cut away.
TEST(ParseNumber, RandomTexts) {
    std::mt19937 random(777);
    const std::u16string alphabet = u"0123456789.+-eEdD&HhOoBbQq%?, \"\t\r\nAFZ\u0130\uFF11\u00A0";
    for (int round = 0; round < 3000; ++round) {
        // Every tenth round may reach 11999 characters, the others 39; an empty text is possible
        // too.
        const int length = static_cast<int>(random() % (round % 10 == 0 ? 12000 : 40));
        Text text;
        const bool anyCode = round % 2 == 0;
        for (int i = 0; i < length; ++i) {
            // In even rounds about a quarter of the characters are arbitrary codes, including
            // nulls and lone surrogates. Odd rounds use the alphabet alone, which still holds
            // three non-ASCII codes.
            text += anyCode && random() % 4 == 0 ? static_cast<char16_t>(random() & 0xFFFF)
                                                 : alphabet[random() % alphabet.size()];
        }
        const double value = ParseNumber(text);
        EXPECT_FALSE(std::isnan(value));
        std::size_t cut = 0;
        while (cut < text.size() && text[cut] < 128) ++cut;
        // Without a non-ASCII code, cut equals the length and both calls get the same text.
        const double asciiValue = ParseNumber(Text(text.substr(0, cut)));
        if (DoubleBits(value) != DoubleBits(asciiValue)) {
            ADD_FAILURE() << "round " << round << ": " << value << " but " << asciiValue
                          << " with the text cut at its first non-ASCII code";
        }
    }
}

}  // namespace
}  // namespace numbers
