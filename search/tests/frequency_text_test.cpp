#include "search/frequency_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace search {
namespace {

// Calls no Canonicalize, unlike the ExactText tests below, so keep the table's values in lowest
// terms, as 200000000/3 is: GMP's equality expects reduced fractions.
Rational Q(const char* text) { return RationalFromText(text); }

// The kind belongs to the row because it can change the value: a bare "500" is 500 Hz as an Output
// but 500 MHz as an Input.
struct GoodCase {
    std::string text;
    FrequencyKind kind;
    const char* hertz;  // exact, as GMP reads a rational
};

// The megahertz limit, 500 for an Output and 800 for an Input, applies to the value after exponent
// and division, not to the digits typed. So 4.99e2 is 499 and becomes 499 MHz, while 5e2 stays 500
// Hz; 999/2 is 499.5 and becomes 499,500,000 Hz, while 1000/2 stays 500 Hz. A written unit
// switches the rule off: "499 Hz" is 499.
TEST(FrequencyTextTest, ReadsExactValues) {
    const auto Out = FrequencyKind::Output;
    const auto In = FrequencyKind::Input;
    // A hex escape in C++ takes in every hex digit that follows it, so a literal is split where a
    // digit comes after one: unsplit, \xA0 before "3 kHz" would be read as \xA03.
    const std::vector<GoodCase> cases = {
        // decimals: a bare number below the limit is in MHz
        {"24.576", Out, "24576000"},
        {"10", In, "10000000"},
        {"+10", Out, "10000000"},
        {".5", Out, "500000"},
        {"5.", Out, "5000000"},
        {"0.001", Out, "1000"},
        {"000000000000010", Out, "10000000"},
        {"122.88000000000000000000000001", Out, "12288000000000000000000000001/100000000000000000000"},
        // exponents
        {"1.2288e7", Out, "12288000"},
        {"1.2288E+7", Out, "12288000"},
        {"25e-1", Out, "2500000"},
        {"5e2", Out, "500"},
        {"4.99e2", Out, "499000000"},
        {"1e-3 GHz", Out, "1000000"},
        {"2.5e+3 k", Out, "2500000"},
        // fractions of two decimals, blanks allowed around the slash
        {"200/3", Out, "200000000/3"},
        {"200/3 MHz", Out, "200000000/3"},
        {"10 / 4", Out, "2500000"},
        {"1/3 kHz", Out, "1000/3"},
        {"1e3/3", Out, "1000000000/3"},  // 333.3... is below 500: MHz
        {"2.5/0.5e1", In, "500000"},
        // units, any case, with or without a blank before them
        {"10MHz", Out, "10000000"},
        {"10 mhz", Out, "10000000"},
        {"10 MHZ", Out, "10000000"},
        {"10M", Out, "10000000"},
        {"10 m", Out, "10000000"},
        {"10kHz", Out, "10000"},
        {"10 K", Out, "10000"},
        {"1GHz", Out, "1000000000"},
        {"1.25 g", In, "1250000000"},
        {"10 Hz", Out, "10"},
        {"10hz", In, "10"},
        {"499 Hz", Out, "499"},
        {"  10 MHz\t", Out, "10000000"},
        // no-break spaces, as copied from a datasheet or a web page, are blanks
        {"10\xC2\xA0MHz", Out, "10000000"},
        {"24.576\xE2\x80\xAFMHz", Out, "24576000"},
        {"\xE2\x80\x89" "200\xE2\x80\x89/\xC2\xA0" "3 kHz\xC2\xA0", Out, "200000/3"},
        // the megahertz rule at its edges
        {"499.999", Out, "499999000"},
        {"499.999999999", Out, "499999999999/1000"},
        {"500", Out, "500"},
        {"500", In, "500000000"},
        {"799", In, "799000000"},
        {"799.9999", In, "799999900"},
        {"800", In, "800"},
        {"1000/2", Out, "500"},
        {"999/2", Out, "499500000"},
        {"1600/2", In, "800"},
    };
    for (const GoodCase& c : cases) {
        // Names the row in a failure, since one test body runs the whole table.
        SCOPED_TRACE(c.text);
        const FrequencyReading r = ReadFrequency(c.text, c.kind);
        // A failed ASSERT leaves the test body, so the rows after a refused text are not run.
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.hertz, Q(c.hertz)) << DecimalText(r.hertz);
        EXPECT_TRUE(r.error.empty());
    }
}

// Exactly 1000 is accepted in both directions; the table of bad texts holds the other side of the
// edge, 1e-1001.
TEST(FrequencyTextTest, ExponentLimitIsInclusive) {
    // Needs no unit: the value is far above the Output limit, so it is already in hertz.
    const FrequencyReading big = ReadFrequency("1e1000", FrequencyKind::Output);
    ASSERT_TRUE(big.ok) << big.error;
    const Integer power = TenToThe(1000);
    EXPECT_EQ(big.hertz, Rational(power));
    // The unit is needed here, as a bare value this small would be below the limit and be scaled
    // by a million.
    const FrequencyReading small = ReadFrequency("1e-1000 Hz", FrequencyKind::Input);
    ASSERT_TRUE(small.ok) << small.error;
    EXPECT_EQ(small.hertz, Rational(Integer(1), power));
}

// Has no kind, because each text must be refused with the same message for both.
struct BadCase {
    // A std::string can hold a zero byte: std::string("5\0", 2) keeps both bytes, where a plain C
    // string would end after the 5.
    std::string text;
    std::string error;
};

// Some rows fix which complaint wins when several could apply: "0/0" is a division by zero, not a
// value that must be above zero, and in "10MHz/3" all that follows the 10 counts as the unit.
TEST(FrequencyTextTest, RejectsBadTextsWithAClearMessage) {
    // Longer than the 64 characters a message quotes, so the expected text is cut there, with the
    // dots after the closing quote.
    const std::string longJunk(200, 'x');
    // One digit past the limit of 1000.
    const std::string manyDigits = std::string(1001, '1');
    const std::vector<BadCase> cases = {
        {"", "no frequency given"},
        {" \t ", "no frequency given"},
        {"abc", "not a number: \"abc\""},
        {"12..5", "not a number: \"12..5\""},
        {".", "not a number: \".\""},
        {"--5", "not a number: \"--5\""},
        {"1e", "not a number: \"1e\""},
        {"1e+", "not a number: \"1e+\""},
        {"1e5.5", "not a number: \"1e5.5\""},
        {"5 /", "not a number: \"5 /\""},
        {"1/2/3", "not a number: \"1/2/3\""},
        {"1,5", "not a number: \"1,5\""},
        // A hexadecimal number is named as such, not read as 0 and a unit.
        {"0x10", "a hexadecimal number is not read here: \"0x10\""},
        {"-0XaF MHz", "a hexadecimal number is not read here: \"-0XaF MHz\""},
        {"0x", "unknown unit \"x\" (use Hz, kHz, MHz or GHz)"},
        {"0xg", "unknown unit \"xg\" (use Hz, kHz, MHz or GHz)"},
        // A unit outside ASCII is a unit not understood.
        {"10\xC2\xB5Hz", "unknown unit \"\\xC2\\xB5Hz\" (use Hz, kHz, MHz or GHz)"},
        {"10 \xC2\xB5hz", "unknown unit \"\\xC2\\xB5hz\" (use Hz, kHz, MHz or GHz)"},
        {"10 furlongs", "unknown unit \"furlongs\" (use Hz, kHz, MHz or GHz)"},
        {"10 MHz extra", "unknown unit \"MHz extra\" (use Hz, kHz, MHz or GHz)"},
        {"10 mHzz", "unknown unit \"mHzz\" (use Hz, kHz, MHz or GHz)"},
        {"10MHz/3", "unknown unit \"MHz/3\" (use Hz, kHz, MHz or GHz)"},
        {"0", "must be greater than zero: \"0\""},
        {"-0 MHz", "must be greater than zero: \"-0 MHz\""},
        {"-5", "must be greater than zero: \"-5\""},
        {"0/5", "must be greater than zero: \"0/5\""},
        {"5/-1", "must be greater than zero: \"5/-1\""},
        // Two minus signs make a value above zero, still refused as the
        // negative value it was typed as, after any blank.
        {"-1/-3", "must be greater than zero: \"-1/-3\""},
        {"\xC2\xA0 -2e3/-1 kHz", "must be greater than zero: \"\\xC2\\xA0 -2e3/-1 kHz\""},
        {"5/0", "division by zero: \"5/0\""},
        {"0/0", "division by zero: \"0/0\""},
        {"1e999999999", "exponent out of range (at most 1000 either way): \"1e999999999\""},
        {"1e-1001", "exponent out of range (at most 1000 either way): \"1e-1001\""},
        {"1e99999999999999999999999999", "exponent out of range (at most 1000 either way): "
                                         "\"1e99999999999999999999999999\""},
        {"1/1e5000", "exponent out of range (at most 1000 either way): \"1/1e5000\""},
        {manyDigits, "too many digits (at most 1000): \"" + std::string(64, '1') + "\"..."},
        // What is quoted is safe on a terminal: escapes, and cut when long.
        {"10\x1b[31m", "not a number: \"10\\x1B[31m\""},
        {"1\n", "not a number: \"1\\n\""},
        {"10 \xe2\x80\x8b", "not a number: \"10 \\xE2\\x80\\x8B\""},
        {"\"5\\", "not a number: \"\\\"5\\\\\""},
        {std::string("5\0", 2), "not a number: \"5\\x00\""},
        {"10 \x7f", "not a number: \"10 \\x7F\""},
        {longJunk, "not a number: \"" + std::string(64, 'x') + "\"..."},
        {"10 \x1b]0;title\x07", "not a number: \"10 \\x1B]0;title\\x07\""},
        {"10 M\x1b", "unknown unit \"M\\x1B\" (use Hz, kHz, MHz or GHz)"},
        // Other spaces and look-alike digits are not read; a lone byte of a
        // no-break space is not one.
        {"10\xE3\x80\x80MHz", "not a number: \"10\\xE3\\x80\\x80MHz\""},
        {"\xEF\xBC\x91\xEF\xBC\x90", "not a number: \"\\xEF\\xBC\\x91\\xEF\\xBC\\x90\""},
        {"10\xA0MHz", "not a number: \"10\\xA0MHz\""},
        {"10\xC2", "not a number: \"10\\xC2\""},
        {"\xC2\xA0", "no frequency given"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.text);
        for (FrequencyKind kind : {FrequencyKind::Output, FrequencyKind::Input}) {
            const FrequencyReading r = ReadFrequency(c.text, kind);
            EXPECT_FALSE(r.ok);
            // Compares the whole message, so a change of wording in the reader must be made in
            // this table too.
            EXPECT_EQ(r.error, c.error);
            for (char ch : r.error) {
                // Without the cast, a byte such as 0xC2 would print as a negative number where
                // char is signed, not as 194.
                const auto u = static_cast<unsigned char>(ch);
                // Only printable ASCII may appear, from the space to the tilde; a raw newline,
                // escape or delete byte fails.
                EXPECT_TRUE(u >= 0x20 && u < 0x7f) << "raw byte " << int(u) << " in the message";
            }
        }
    }
}

TEST(FrequencyTextTest, ExactText) {
    const struct {
        const char* value;
        const char* text;
    } cases[] = {
        {"24576000", "24576000"},
        {"133333333/2", "66666666.5"},
        {"1/1000", "0.001"},
        {"1/1024", "0.0009765625"},
        {"322265625/2", "161132812.5"},
        {"200000000/3", "200000000/3"},
        {"400000000/6", "200000000/3"},
        {"5/7", "5/7"},
        {"1/6", "1/6"},
        {"0", "0"},
        {"-5/2", "-2.5"},
        {"-1/3", "-1/3"},
        {"100000000000000000000", "100000000000000000000"},
        {"123456789/100000", "1234.56789"},
        {"1/80", "0.0125"},
        // denominators of many fives, counted several at a time
        {"1/1220703125", "0.0000000008192"},
        {"1/7450580596923828125", "0.000000000000000000134217728"},
        {"3/48828125000", "0.00000000006144"},
        {"1/3662109375", "1/3662109375"},
        // on either side of 64-bit terms (machine integers within them)
        {"18446744073709551615", "18446744073709551615"},
        {"18446744073709551616", "18446744073709551616"},
        {"18446744073709551617/2", "9223372036854775808.5"},
        {"1/9223372036854775808", "0.000000000000000000108420217248550443400745280086994171142578125"},
        {"-18446744073709551614/7450580596923828125", "-2.475880078570760549529812992"},
        {"18446744073709551615/18446744073709551614", "18446744073709551615/18446744073709551614"},
        {"7/10737418240000000000", "0.0000000000000000006519258022308349609375"},
    };
    for (const auto& c : cases) {
        Rational value = RationalFromText(c.value);
        Canonicalize(value);
        EXPECT_EQ(ExactText(value), c.text) << c.value;
    }
}

// The same texts from a numerator of up to 128 bits and a 64-bit
// denominator, in lowest terms.
TEST(FrequencyTextTest, ExactTextOfMachineIntegers) {
    using u128 = unsigned __int128;
    EXPECT_EQ(ExactText(u128{1} << 100, 3), "1267650600228229401496703205376/3");
    EXPECT_EQ(ExactText((u128{1} << 70) + 1, 1024), "1152921504606846976.0009765625");
    EXPECT_EQ(ExactText((u128{1} << 127) + 1, 7450580596923828125u),
              "22835963083295358096.932575511191922182258163712");
    EXPECT_EQ(ExactText(0, 1), "0");
    EXPECT_EQ(DecimalDigits(~u128{0}), "340282366920938463463374607431768211455");
    EXPECT_EQ(DecimalDigits(0), "0");
}

// What ExactText writes, read back in hertz, is the same value: the
// machine-readable output can be fed to the reader again.
TEST(FrequencyTextTest, ExactTextReadsBack) {
    for (const char* value : {"24576000", "133333333/2", "200000000/3", "1/1024", "5/7", "322265625/2",
                              "1000000000000000000001/3", "7/1250"}) {
        Rational v = RationalFromText(value);
        Canonicalize(v);
        // Without the unit, a value below 800 such as 5/7 would come back a million times too
        // large.
        const FrequencyReading r = ReadFrequency(ExactText(v) + " Hz", FrequencyKind::Input);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.hertz, v) << value;
    }
}

}  // namespace
}  // namespace search
