/*
 * Checks the 18-digit decimal form, the plain text and the masked field of extended values in two
 * ways. Tables pin exact results for chosen values, with Describe turning each form into a string
 * so that one comparison covers all its fields. The property tests draw values from generators
 * with fixed seeds, or take extreme bit patterns, and hold the digits against an expansion
 * computed separately in integer arithmetic. ExpandExactly supplies that reference,
 * ExpectDigitsWithinOneUnit compares the digits with it, and ExpectTextWithinOneUnit compares the
 * value with its text read back. Both helpers need a finite, non-zero value, so their callers
 * filter or construct their inputs accordingly.
 */
#include "numbers/number_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numbers/power_of_ten.h"

namespace numbers {
namespace {

using Kind = DecimalForm::Kind;

// The parameter types widen both operands before the division, so Quotient(5000000000.0, 11) is
// rounded to the extended significand. Written as a plain division of two double literals it would
// be rounded to 53 bits first, and the late digits that the tables depend on could differ.
Extended Quotient(Extended a, Extended b) { return a / b; }

Extended Abs(Extended x) { return x < 0 ? -x : x; }

// Digits and exponent are printed as 0 unless the kind is Finite, so values left in those fields
// of a zero or an infinity cannot fail a comparison. The sign is printed for all three kinds,
// which means a zero marked negative does not match Zero().
std::string Describe(const DecimalForm& f) {
    const char* kind = f.kind == Kind::Finite ? "finite" : f.kind == Kind::Zero ? "zero" : "infinite";
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s %s %llu e%d", kind, f.negative ? "-" : "+",
                  static_cast<unsigned long long>(f.kind == Kind::Finite ? f.digits : 0),
                  f.kind == Kind::Finite ? f.exponent : 0);
    return buffer;
}

DecimalForm Finite(bool negative, uint64_t digits, int exponent) {
    DecimalForm f;
    f.kind = Kind::Finite;
    f.negative = negative;
    f.digits = digits;
    f.exponent = exponent;
    return f;
}

// Relies on the member defaults of DecimalForm: kind Zero and not negative. Changing those
// defaults changes what the zero and not-a-number rows expect.
DecimalForm Zero() { return DecimalForm{}; }

DecimalForm Infinite(bool negative) {
    DecimalForm f;
    f.kind = Kind::Infinite;
    f.negative = negative;
    return f;
}

// Sets the raw fields directly, which reaches patterns that ordinary arithmetic does not deliver,
// such as a non-zero exponent without the leading significand bit. The exponent is biased by 16383
// and the leading bit is explicit, so 1.0 is Bits(false, 0x3FFF, 1ULL << 63).
Extended Bits(bool negative, uint16_t exponent, uint64_t significand) {
    ExtendedBits b;
    b.negative = negative;
    b.exponent = exponent;
    b.significand = significand;
    return FromBits(b);
}

const Extended kInfinity = std::numeric_limits<Extended>::infinity();
const Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();
// Ten characters of literal text, then a field of eight integer positions, the point and three
// decimals, so an unwidened result is 22 characters long.
constexpr const char* kFcomp = "  Fcomp = ########.###";

// ---- plain number text -----------------------------------------------------

struct NumberCase {
    const char* what;
    Extended value;
    // Includes the sign position: a space in front of a value that is not negative, a minus sign
    // otherwise.
    const char* text;
};

// The rows fix two decisions. Rounding to 15 digits looks at the 16th digit alone, a 5 going to
// the even neighbour: 1.0000000000000051 has 5 after 0 and stays 1, although the digits behind the
// 5 put it above the tie. The layout then depends on the places needed once trailing zeros are
// gone: 1E-15 needs 15 decimals and stays positional, 1.5E-15 would need 16 and takes the exponent
// form, as does a value of 1E+15 or more.
TEST(FormatNumber, Texts) {
    const std::vector<NumberCase> cases = {
        {"10000000", 10000000, " 10000000"},
        {"125000000", 125000000, " 125000000"},
        {"4850000000", 4850000000.0, " 4850000000"},
        {"5670000000", 5670000000.0, " 5670000000"},
        {"6000000000", 6000000000.0, " 6000000000"},
        {"5", 5, " 5"},
        {"5040000000/1e9", Quotient(5040000000.0, 1e9), " 5.04"},
        {"5546578908/1e9", Quotient(5546578908.0, 1e9), " 5.546578908"},
        {"0.5", 0.5, " .5"},
        {"-0.5", -0.5, "-.5"},
        {"62.5", 62.5, " 62.5"},
        {"66.66666666666667", 66.66666666666667, " 66.6666666666667"},
        {"66666666.666666664", 66666666.666666664, " 66666666.6666667"},
        {"5e9/11/1e6: 16th digit 5 after even 4",
         Quotient(Quotient(5000000000.0, 11), 1000000), " 454.545454545454"},
        {"5e9/7/1e6", Quotient(Quotient(5000000000.0, 7), 1000000), " 714.285714285714"},
        {"0.0001", 0.0001, " .0001"},
        {"0.05", 0.05, " .05"},
        {"1/3", 1.0 / 3.0, " .333333333333333"},
        {"2/3", 2.0 / 3.0, " .666666666666667"},
        {"1/30: sixteen places would be needed", 1.0 / 30.0, " 3.33333333333333E-2"},
        {"1e-15: last digit in the 15th place", 1e-15, " .000000000000001"},
        {"1e-16", 1e-16, " 1E-16"},
        {"1.5e-15", 1.5e-15, " 1.5E-15"},
        {"1e-20", 1e-20, " 1E-20"},
        {"0.0001 in single precision", 0.0001f, " 9.99999974737875E-5"},
        {"999999999999999", 999999999999999.0, " 999999999999999"},
        {"999999999999999.5: carry through all digits", 999999999999999.5, " 1E+15"},
        {"1e15", 1e15, " 1E+15"},
        {"1234567890123456", 1234567890123456.0, " 1.23456789012346E+15"},
        {"123456789012345678", 123456789012345678.0, " 1.23456789012346E+17"},
        {"1e20", 1e20, " 1E+20"},
        {"1e100", 1e100, " 1E+100"},
        {"2^-1074", std::numeric_limits<double>::denorm_min(), " 4.94065645841246E-324"},
        {"-3", -3, "-3"},
        {"-1234.5", -1234.5, "-1234.5"},
        {"0", 0, " 0"},
        {"-0", -Extended(0), " 0"},
        {"1.0000000000000051: only the 16th digit counts", 1.0000000000000051, " 1"},
        {"1.0000000000000071", 1.0000000000000071, " 1.00000000000001"},
        {"+infinity", kInfinity, " 9.99999999999999E+998"},
        {"-infinity", -kInfinity, "-9.99999999999999E+998"},
        {"NaN", kNaN, " 0"},
        {"-NaN", -kNaN, " 0"},
        {"just below 1e-15 positional limit", 1.2e-14, " .000000000000012"},
        {"14 integer digits and one decimal", 12345678901234.5, " 12345678901234.5"},
        {"beyond the double range", ScaleByPowerOfTwo(Extended(1), 16000), " 3.01946933723923E+4816"},
        {"largest extended", Bits(true, 0x7FFE, ~0ULL), "-1.18973149535723E+4932"},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(FormatNumber(c.value), c.text) << c.what;
    }
}

// ---- decimal form -----------------------------------------------------------

struct FormCase {
    const char* what;
    Extended value;
    DecimalForm form;
};

// These rows fix rounding at the 18th digit and the treatment of special patterns. An infinity
// keeps its sign, while not-a-number and unnormal patterns become the unsigned zero.
TEST(ToDecimalForm, DigitsAndExponent) {
    // The integer takes 60 of the 64 significand bits, so four bits remain for a fraction. The
    // additions of 0.375, 0.5 and 0.625 below are therefore exact and land just under, on and just
    // over the rounding tie.
    const Extended below = FromUint64(999999999999999999ULL);
    const std::vector<FormCase> cases = {
        {"1", 1, Finite(false, 100000000000000000ULL, 0)},
        {"-2.5", -2.5, Finite(true, 250000000000000000ULL, 0)},
        {"1/3 as a double", 1.0 / 3.0, Finite(false, 333333333333333315ULL, -1)},
        {"10^27 exactly", PowerOfTen(27), Finite(false, 100000000000000000ULL, 27)},
        {"10^18 exactly", PowerOfTen(18), Finite(false, 100000000000000000ULL, 18)},
        {"18 nines", below, Finite(false, 999999999999999999ULL, 17)},
        {"18 nines and .375 rounds down", below + 0.375, Finite(false, 999999999999999999ULL, 17)},
        {"18 nines and .5 ties to even: carry", below + 0.5, Finite(false, 100000000000000000ULL, 18)},
        {"18 nines and .625 carries", below + 0.625, Finite(false, 100000000000000000ULL, 18)},
        {"19 digits", FromUint64(1234567890123456789ULL), Finite(false, 123456789012345679ULL, 18)},
        {"2^-1074", std::numeric_limits<double>::denorm_min(), Finite(false, 494065645841246544ULL, -324)},
        {"largest double", std::numeric_limits<double>::max(), Finite(false, 179769313486231571ULL, 308)},
        // The largest extended comes out one unit below its correctly rounded
        // digits (...177): the power 10^4915 carries the roundings of its
        // constants and products.
        {"largest extended", Bits(false, 0x7FFE, ~0ULL), Finite(false, 118973149535723176ULL, 4932)},
        {"smallest normal extended", Bits(false, 1, 1ULL << 63), Finite(false, 336210314311209351ULL, -4932)},
        {"pseudo-denormal reads as exponent field 1", Bits(false, 0, 1ULL << 63),
         Finite(false, 336210314311209351ULL, -4932)},
        {"+0", 0, Zero()},
        {"-0 is not negative", -Extended(0), Zero()},
        {"+infinity", kInfinity, Infinite(false)},
        {"-infinity", -kInfinity, Infinite(true)},
        {"quiet NaN", kNaN, Zero()},
        {"negative NaN", Bits(true, 0x7FFF, 0xC000000000000000ULL), Zero()},
        // Only the lowest bit differs from an infinity: still not a number.
        {"signalling NaN", Bits(false, 0x7FFF, 0x8000000000000001ULL), Zero()},
        {"signalling NaN, payload below the top 16 bits", Bits(true, 0x7FFF, 0x8000000000010000ULL), Zero()},
        {"pseudo-infinity", Bits(false, 0x7FFF, 0), Zero()},
        {"pseudo-NaN", Bits(false, 0x7FFF, 0x4000000000000000ULL), Zero()},
        {"unnormal", Bits(false, 0x3FFF, 0x4000000000000000ULL), Zero()},
        {"unnormal with zero significand", Bits(true, 0x1234, 0), Zero()},
    };
    for (const FormCase& c : cases) {
        EXPECT_EQ(Describe(ToDecimalForm(c.value)), Describe(c.form)) << c.what;
    }
}

// Every power of ten of the normal extended range, as the nearest extended
// value, gives 1 followed by seventeen 0s at its own exponent, whichever side
// of the exact power the nearest value lies.
TEST(ToDecimalForm, PowersOfTenOfTheWholeRange) {
    const DecimalForm one = Finite(false, 100000000000000000ULL, 0);
    // The limits are the powers of ten inside the normal range: the smallest normal value is about
    // 3.36E-4932, so 1E-4932 already lies below it, and the largest value is about 1.19E+4932.
    for (int k = -4931; k <= 4932; ++k) {
        char text[16];
        std::snprintf(text, sizeof text, "1e%d", k);
        Extended power = std::strtold(text, nullptr);
        DecimalForm expected = one;
        expected.exponent = k;
        // A power that came out as 999999999999999999 with the exponent one lower would be nearly
        // right in value but fails here, since digits and exponent are compared literally.
        ASSERT_EQ(Describe(ToDecimalForm(power)), Describe(expected)) << text;
    }
}

// ---- exact decimal expansion, for the properties below ----------------------

// The first 19 decimal digits (truncated) of significand * 2^power and the
// decimal exponent of the leading digit, from exact integer arithmetic in
// base 10^9.
struct ExactDigits {
    // Nineteen digits are the most that fit whatever they are, as 10^19 - 1 is below 2^64. That is
    // one digit more than DecimalForm keeps, so differences can be measured in tenths of its last
    // digit.
    uint64_t first19;
    int exponent;
};

// The significand must not be zero: it would leave no limbs, and limbs.back() below needs one.
// Multiplication is the sole operation on the number, so nothing is rounded until the digits are
// cut at the end.
ExactDigits ExpandExactly(uint64_t significand, int power) {
    constexpr uint64_t kBase = 1000000000;
    std::vector<uint64_t> limbs;  // least significant first
    for (uint64_t v = significand; v != 0; v /= kBase) limbs.push_back(v % kBase);
    // Multiplies the whole number in place. The largest factor used is 5^13 = 1220703125, so limb
    // * factor + carry stays near 1.2 * 10^18 and cannot overflow 64 bits.
    auto multiply = [&limbs](uint64_t factor) {
        uint64_t carry = 0;
        for (uint64_t& limb : limbs) {
            uint64_t product = limb * factor + carry;
            limb = product % kBase;
            carry = product / kBase;
        }
        // A loop rather than a single push, because a carry left by the factor 5^13 can exceed
        // 10^9 and then needs two limbs. The last limb pushed is non-zero, which keeps the top
        // limb free of leading zeros.
        while (carry != 0) {
            limbs.push_back(carry % kBase);
            carry /= kBase;
        }
    };
    int decimalShift = 0;
    if (power >= 0) {
        // Applies the power of two in steps of at most 29 bits, keeping each factor below 10^9. A
        // power of 64 is applied as 29, 29 and 6.
        for (int left = power; left > 0; left -= 29) multiply(uint64_t{1} << (left < 29 ? left : 29));
    } else {
        // significand * 2^-m = significand * 5^m / 10^m
        for (int left = -power; left > 0; left -= 13) {
            // Up to thirteen factors of five are combined into one multiplication; the last round
            // takes what remains of the power.
            uint64_t factor = 1;
            for (int i = 0; i < (left < 13 ? left : 13); ++i) factor *= 5;
            multiply(factor);
        }
        // The limbs now hold the value times 10^m, so the decimal exponent has to come down by m.
        // For 1 * 2^-1 the limbs hold 5 and the shift is -1, giving the exponent 1 - 1 - 1 = -1,
        // that is 5E-1.
        decimalShift = power;
    }
    std::string top = std::to_string(limbs.back());
    // Counts the digits of the whole integer: the top limb as printed, plus nine for each limb
    // below it.
    int count = static_cast<int>(top.size()) + 9 * static_cast<int>(limbs.size() - 1);
    std::string leading = top;
    // Walks down from the limb below the top and stops once 19 digits are there, as a large power
    // can leave hundreds of limbs.
    for (size_t i = limbs.size() - 1; i-- > 0 && leading.size() < 19;) {
        char chunk[16];
        // Lower limbs need their leading zeros: a limb of 42 stands for 000000042, and without the
        // padding later digits would move up.
        std::snprintf(chunk, sizeof chunk, "%09llu", static_cast<unsigned long long>(limbs[i]));
        leading += chunk;
    }
    // Cuts surplus digits without rounding, or fills up a short integer with zeros, which are its
    // true further digits: 5 becomes 5 followed by eighteen zeros.
    leading.resize(19, '0');
    return {std::stoull(leading), count - 1 + decimalShift};
}

// The 18 digits lie within one unit of the 18th digit of the exact value.
void ExpectDigitsWithinOneUnit(Extended value) {
    ExtendedBits bits = BitsOf(value);
    DecimalForm form = ToDecimalForm(value);
    ASSERT_EQ(form.kind, Kind::Finite);
    // Guards the call of ExpandExactly, which cannot take a zero significand. A failed ASSERT
    // leaves just this helper, so the loops that call it test HasFailure themselves.
    ASSERT_NE(bits.significand, 0u);
    // Reads the significand as a 64-bit integer, hence the extra 63. Exponent field 0 has the same
    // scale as field 1. For 1.0 the power is 16383 - 16383 - 63 = -63, and 2^63 * 2^-63 is 1.
    int power = (bits.exponent == 0 ? 1 : bits.exponent) - 16383 - 63;
    ExactDigits exact = ExpandExactly(bits.significand, power);
    ASSERT_GE(form.digits, 100000000000000000ULL);
    ASSERT_LT(form.digits, 1000000000000000000ULL);
    // Compare in tenths of the 18th digit, at the exact value's exponent.
    uint64_t mine;
    if (form.exponent == exact.exponent) {
        mine = form.digits * 10;
    } else {
        // Rounding up past 18 nines gives 1 followed by zeros one place up.
        ASSERT_EQ(form.exponent, exact.exponent + 1) << FormatNumber(value);
        ASSERT_EQ(form.digits, 100000000000000000ULL);
        // This is 10^19, one step above nineteen nines on the exact value's scale. It still fits
        // in 64 bits, so a carried result can be compared like the others.
        mine = 10000000000000000000ULL;
    }
    // Subtracts the smaller from the larger, since an unsigned difference taken the other way
    // round would wrap to a huge number.
    uint64_t difference = mine > exact.first19 ? mine - exact.first19 : exact.first19 - mine;
    // Ten tenths make one unit of the 18th digit. The cut in first19 hides less than one further
    // tenth.
    EXPECT_LE(difference, 10u) << "digits " << form.digits << " e" << form.exponent << ", exact "
                               << exact.first19 << " e" << exact.exponent;
}

// The plain text, read back, lies within one unit of the 15th significant
// digit of the value (plus the read-back's own rounding).
void ExpectTextWithinOneUnit(Extended value, Extended readBack, Extended readBackUlp) {
    DecimalForm form = ToDecimalForm(value);
    // The decimal exponent of the 15th significant digit. For 1234.5 the leading digit has
    // exponent 3, so the unit is 10^-11.
    int n = form.exponent - 14;
    // PowerOfTen gives 1 for a negative argument, so small units must come from a division. The
    // form's exponent must not be below -4918: beyond that the divisor passes 10^4932 and becomes
    // infinite, leaving a unit of zero.
    Extended unit = n >= 0 ? PowerOfTen(n) : Extended(1) / PowerOfTen(-n);
    // readBackUlp is a relative error, so it is scaled by the value before it joins the absolute
    // unit of the 15th digit.
    EXPECT_LE(Abs(readBack - value), unit + Abs(value) * readBackUlp)
        << FormatNumber(value) << " for " << Describe(form);
}

TEST(ToDecimalForm, RandomDoublesAgreeWithTheirExactExpansion) {
    std::mt19937_64 random(20260101);
    const Extended doubleUlp = ScaleByPowerOfTwo(Extended(1), -52);
    for (int i = 0; i < 200000; ++i) {
        uint64_t pattern = random();
        double d;
        std::memcpy(&d, &pattern, sizeof d);
        // The shift binds before the mask, which leaves the 11 exponent bits. All ones there mean
        // an infinity or not-a-number, for which there is no exact expansion.
        if ((pattern >> 52 & 0x7FF) == 0x7FF) continue;  // not finite
        // Both zeros are skipped, because the digit helper insists on the kind Finite.
        if (d == 0) continue;
        Extended value = d;
        ExpectDigitsWithinOneUnit(value);
        std::string text = FormatNumber(value);
        // The longest text of a double is a sign position, one digit, the point, 14 decimals, E,
        // its sign and three exponent digits: 1 + 1 + 1 + 14 + 1 + 1 + 3 = 22.
        ASSERT_LE(text.size(), 22u) << text;
        ExpectTextWithinOneUnit(value, std::strtod(text.c_str(), nullptr), doubleUlp);
        // Stops at the first bad value instead of reporting up to 200000 of them.
        if (HasFailure()) return;
    }
}

TEST(ToDecimalForm, RandomExtendedValuesAgreeWithTheirExactExpansion) {
    std::mt19937_64 random(7);
    // The spacing of a 64-bit significand relative to its value, where the test for doubles uses
    // 2^-52.
    const Extended extendedUlp = ScaleByPowerOfTwo(Extended(1), -63);
    std::uniform_real_distribution<double> frequency(1.0, 1e12);
    std::vector<Extended> values;
    for (int i = 0; i < 20000; ++i) {
        double f = frequency(random);
        values.push_back(Quotient(f, 1e9));
        // The divisor 4 + i % 8 runs from 4 to 11, so quotients with long repeating expansions
        // such as those by 7 and 11 occur regularly.
        values.push_back(Quotient(Quotient(5000000000.0, 4 + i % 8), f));
        values.push_back(Extended(f) * 1e9);
        // Any significand over a wide range of exponents.
        uint16_t exponent = static_cast<uint16_t>(16383 - 1200 + random() % 2400);
        // Setting the top bit makes the pattern a normal number. The powers of two run from -1200
        // to 1199, past both ends of the normal double range.
        values.push_back(Bits(random() & 1, exponent, random() | (1ULL << 63)));
    }
    for (Extended value : values) {
        ExpectDigitsWithinOneUnit(value);
        std::string text = FormatNumber(value);
        // Reads back with strtold, since strtod would round to 53 bits, outside the tolerance used
        // here, and could not hold the values beyond its range.
        ExpectTextWithinOneUnit(value, std::strtold(text.c_str(), nullptr), extendedUlp);
        if (HasFailure()) return;
    }
}

TEST(ToDecimalForm, ExtremeExtendedValuesAgreeWithTheirExactExpansion) {
    const std::vector<Extended> values = {
        Bits(false, 0x7FFE, ~0ULL),         Bits(false, 0x7FFE, 1ULL << 63),
        Bits(false, 1, 1ULL << 63),         Bits(false, 1, ~0ULL),
        Bits(false, 0x0400, 0xC000000000000000ULL), Bits(false, 0x7000, 0xDEADBEEFCAFEF00DULL),
    };
    // Compares the digits alone. At the smallest normal values the unit of the text check would
    // divide by an infinite power of ten and come out as zero.
    for (Extended value : values) ExpectDigitsWithinOneUnit(value);
}

// The values below the smallest normal one are numbers too, with fewer
// significant bits, down to 2^-16445.
TEST(ToDecimalForm, Denormals) {
    // The expected digits below exist only if the type can hold these values, so the test is
    // skipped for a type that does not report them.
    if (std::numeric_limits<Extended>::has_denorm != std::denorm_present) {
        GTEST_SKIP() << "this extended type has no values below the smallest normal one";
    }
    const std::vector<FormCase> cases = {
        {"smallest denormal", Bits(true, 0, 1), Finite(true, 364519953188247460ULL, -4951)},
        {"three times the smallest denormal", Bits(false, 0, 3), Finite(false, 109355985956474238ULL, -4950)},
    };
    for (const FormCase& c : cases) {
        EXPECT_EQ(Describe(ToDecimalForm(c.value)), Describe(c.form)) << c.what;
    }
    EXPECT_EQ(FormatNumber(Bits(false, 0, 1)), " 3.64519953188247E-4951");
    // A negative value that rounds to nothing keeps its minus sign; the sign comes from the value
    // and not from the digits shown.
    EXPECT_EQ(FormatMasked(kFcomp, Bits(true, 0, 1)), "  Fcomp =       -0.000");
    // The largest denormal, one with few significant bits and the smallest one. For the last, the
    // exact expansion multiplies by 5^16445.
    for (uint64_t significand : {0x7FFFFFFFFFFFFFFFULL, 0x0000000123456789ULL, 1ULL}) {
        ExpectDigitsWithinOneUnit(Bits(false, 0, significand));
    }
}

// Any bit pattern at all gives a form within its invariants and texts that
// fit their buffers.
TEST(ToDecimalForm, ArbitraryBitPatternsAreSafe) {
    std::mt19937_64 random(99);
    std::vector<Extended> values = {
        Bits(false, 0x7FFF, 0x8000000000000000ULL), Bits(true, 0x7FFF, 0xFFFFFFFFFFFFFFFFULL),
        Bits(false, 0x7FFF, 0x0000000000000001ULL), Bits(false, 0, 0xFFFFFFFFFFFFFFFFULL),
        Bits(true, 0x7FFE, 0x7FFFFFFFFFFFFFFFULL),  Bits(false, 0x0001, 0x0000000000000001ULL),
    };
    for (int i = 0; i < 100000; ++i) {
        // Fifteen bits of exponent, since the sign is passed on its own.
        values.push_back(Bits(random() & 1, static_cast<uint16_t>(random() & 0x7FFF), random()));
    }
    for (Extended value : values) {
        ExtendedBits bits = BitsOf(value);
        DecimalForm form = ToDecimalForm(value);
        // The leading bit is part of the condition: a pattern with an ordinary exponent but
        // without that bit is an unnormal, which may come out as Zero.
        bool normal = bits.exponent != 0 && bits.exponent != 0x7FFF && (bits.significand >> 63) != 0;
        // Takes in the patterns of exponent 0 that do have the leading bit; they are read at the
        // scale of exponent field 1 and must be finite as well.
        bool denormal = bits.exponent == 0 && bits.significand != 0;
        if (normal || denormal) {
            ASSERT_EQ(form.kind, Kind::Finite);
            ASSERT_GE(form.digits, 100000000000000000ULL);
            ASSERT_LT(form.digits, 1000000000000000000ULL);
            ASSERT_EQ(form.negative, bits.negative);
        } else if (form.kind == Kind::Zero) {
            // Holds for true zeros and for patterns that are no numbers, so a sign bit on either
            // must not reach the form. Infinities meet neither branch and have just their text
            // lengths checked.
            ASSERT_FALSE(form.negative);
        }
        // One more than for doubles, because the exponent can have four digits, as in
        // -1.18973149535723E+4932.
        ASSERT_LE(FormatNumber(value).size(), 23u);
        // At most sixteen integer digits, a sign, the point and the decimals,
        // or the exponent form with four exponent digits.
        ASSERT_LE(FormatMasked("  Fcomp = ########.###", value).size(), 10u + 21u);
        // The field itself is 20 characters wide, and E, a sign and four exponent digits add six.
        // Sixteen positional digits and a sign fit without widening it.
        ASSERT_LE(FormatMasked("##################.#", value).size(), 26u);
    }
}

// ---- masked field -------------------------------------------------------------

struct MaskCase {
    const char* what;
    const char* mask;
    Extended value;
    const char* text;
};

// Values of up to 16 integer digits stay positional and widen the field when they must. Larger
// ones fill the integer positions and put the rest in an exponent of at least two digits: 1e16 is
// 10000000 * 10^9, hence E+09. A minus sign uses up one of those positions, so -1e20 has seven
// digits and E+14. An infinity is shown as 1E+999 in the same layout, which gives E+992, or E+993
// with a sign.
TEST(FormatMasked, FcompField) {
    const std::vector<MaskCase> cases = {
        {"2000", kFcomp, 2000, "  Fcomp =     2000.000"},
        {"20", kFcomp, 20, "  Fcomp =       20.000"},
        {"2000000", kFcomp, 2000000, "  Fcomp =  2000000.000"},
        {"3556.558820077845", kFcomp, 3556.558820077845, "  Fcomp =     3556.559"},
        {"2500000.25", kFcomp, 2500000.25, "  Fcomp =  2500000.250"},
        {"666.6666666666666", kFcomp, 666.6666666666666, "  Fcomp =      666.667"},
        {"0", kFcomp, 0, "  Fcomp =        0.000"},
        {"-0 shows no sign", kFcomp, -Extended(0), "  Fcomp =        0.000"},
        {"0.5", kFcomp, 0.5, "  Fcomp =        0.500"},
        {"0.0625: exact tie after an even digit", kFcomp, 0.0625, "  Fcomp =        0.062"},
        {"0.1875: exact tie after an odd digit", kFcomp, 0.1875, "  Fcomp =        0.188"},
        {"0.0005 as a double, just above the tie", kFcomp, 0.0005, "  Fcomp =        0.001"},
        {"0.9996: carry to a first integer digit", kFcomp, 0.9996, "  Fcomp =        1.000"},
        {"99999999.9994", kFcomp, 99999999.9994, "  Fcomp = 99999999.999"},
        {"99999999.9996: carry widens the field", kFcomp, 99999999.9996, "  Fcomp = 100000000.000"},
        {"123456789.5: nine digits widen the field", kFcomp, 123456789.5, "  Fcomp = 123456789.500"},
        {"-3", kFcomp, -3, "  Fcomp =       -3.000"},
        {"-12345678.9: the sign widens the field", kFcomp, -12345678.9, "  Fcomp = -12345678.900"},
        {"-0.0001 keeps its sign", kFcomp, -0.0001, "  Fcomp =       -0.000"},
        {"1e16: exponent form", kFcomp, 1e16, "  Fcomp = 10000000.000E+09"},
        {"1e20", kFcomp, 1e20, "  Fcomp = 10000000.000E+13"},
        {"-1e20: the sign takes an integer position", kFcomp, -1e20, "  Fcomp = -1000000.000E+14"},
        {"9999999999999999: 16 digits still positional", kFcomp, 9999999999999998.0,
         "  Fcomp = 9999999999999998.000"},
        {"exponent form, carry raises the exponent", kFcomp, 99999999999.99999e9,
         "  Fcomp = 10000000.000E+13"},
        {"exponent of three digits widens the field", kFcomp, 1e300, "  Fcomp = 10000000.000E+293"},
        {"1e-30 far below the decimals", kFcomp, 1e-30, "  Fcomp =        0.000"},
        {"smallest normal extended", kFcomp, Bits(true, 1, 1ULL << 63), "  Fcomp =       -0.000"},
        {"NaN shows as zero", kFcomp, kNaN, "  Fcomp =        0.000"},
        {"+infinity", kFcomp, kInfinity, "  Fcomp = 10000000.000E+992"},
        {"-infinity", kFcomp, -kInfinity, "  Fcomp = -1000000.000E+993"},
    };
    for (const MaskCase& c : cases) {
        EXPECT_EQ(FormatMasked(c.mask, c.value), c.text) << c.what;
    }
}

// Rounding works on the 18 digits of the decimal form, so a tie counts only if it is exact there:
// 2.25 gives 2.2, while 123.45, as a double slightly above the tie, gives 123.5. A carry may
// create a digit where only the 0 before the point stood, or widen a full field, as -9.96 does in
// ##.#.
TEST(FormatMasked, OtherFieldsOfTheSameShape) {
    const std::vector<MaskCase> cases = {
        {"text after the field", "f=##.# Hz", 2.25, "f= 2.2 Hz"},
        {"text after a widened field", "f=##.# Hz", 123.45, "f=123.5 Hz"},
        {"no text before the field", "##.##", -0.005, "-0.01"},
        {"all digits of G kept: nothing to round", "###.################", 1.0 / 3.0,
         "  0.3333333333333333"},
        {"19 places, G fully used", "##.#################", 12.5, "12.50000000000000000"},
        {"tie on a digit of the 18", "##.#", 0.25, " 0.2"},
        {"carry from the 0 before the point", "##.#", 0.96, " 1.0"},
        {"carry from the 0 before the point, negative", "##.#", -0.96, "-1.0"},
        {"carry widens a full negative field", "##.#", -9.96, "-10.0"},
        {"exponent form with the smallest field", "##.#", 1e19, "10.0E+18"},
        {"exponent form, negative, one integer digit", "##.#", -1e19, "-1.0E+19"},
    };
    for (const MaskCase& c : cases) {
        EXPECT_EQ(FormatMasked(c.mask, c.value), c.text) << c.what;
    }
}

// A mask without a field of the known shape is copied as it stands.
TEST(FormatMasked, MasksOfOtherShapesAreCopied) {
    // The near misses mark the limits of the known shape: two or more positions before the point,
    // at least one after it, a single field in the mask, and a bounded length, which the last two
    // masks exceed.
    const std::vector<const char*> masks = {
        "", "no field", "#.##", "####", "##.", "##.##.##", "$$##.##", "##.##%+", "##.##, ##.##",
        "##################.##", "##.##################",
    };
    for (const char* mask : masks) {
        // The value 12.5 must leave no trace in the result, not even for the empty mask.
        EXPECT_EQ(FormatMasked(mask, 12.5), mask) << mask;
    }
}

TEST(FormatMasked, LiteralTextStopsAtTheLimit) {
    // Longer than the limit of 1024 characters, so the copying ends before the field is found.
    const std::string before(1030, 'x');
    // The field was never reached: the text so far, without the number.
    EXPECT_EQ(FormatMasked(before + "##.#", 1.5), std::string(1024, 'x'));
    EXPECT_EQ(FormatMasked(std::string(1030, 'y'), 1.5), std::string(1024, 'y'));
    // Text before the field within the limit: the number follows in full,
    // literal text after it only up to the limit.
    const std::string short_before(1020, 'x');
    // The 1020 characters and the four of the number make exactly 1024, so nothing of the text
    // after the field has room.
    EXPECT_EQ(FormatMasked(short_before + "##.#abcdef", 1.5), short_before + " 1.5");
    // Here 1018 + 4 = 1022, which leaves two places, filled by the first two letters after the
    // field.
    EXPECT_EQ(FormatMasked(std::string(1018, 'x') + "##.#abcdef", 1.5),
              std::string(1018, 'x') + " 1.5ab");
}

}  // namespace
}  // namespace numbers
