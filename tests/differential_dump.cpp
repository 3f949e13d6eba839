// Prints what the program's arithmetic gives for a large, fixed set of cases,
// one line per case, every double and every extended value as its bit
// pattern. The tool is built once on each extended type; both builds must
// print the same bytes (see check_differential.cmake).
//
// The cases come from a fixed seed, so every run prints the same lines:
//   pow10    powers of ten as the number texts and the parser scale by them
//   helper   the rounding and conversion helpers of the extended type
//   target   the thirteen ladder targets
//   plan     output plans for a grid of common frequency pairs and for random
//            pairs, mostly with a quick match and a handful without any
//   ladder   every step of the input ladder for many input frequencies
//   number   the decimal form, the plain text and the masked texts
//   parse    typed texts: first field, scanned value and the double
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "console/text.h"
#include "numbers/extended.h"
#include "numbers/number_format.h"
#include "numbers/number_parse.h"
#include "numbers/power_of_ten.h"
#include "planner/input_dividers.h"
#include "planner/output_dividers.h"

namespace {

using numbers::Extended;
using numbers::ExtendedBits;

// ---- cases from a fixed seed ---------------------------------------------

// SplitMix64: small, fast and the same on every machine.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n).
    uint64_t Below(uint64_t n) { return Next() % n; }
    int Between(int low, int high) { return low + static_cast<int>(Below(static_cast<uint64_t>(high - low + 1))); }
    // Uniform in [low, high), from 53 random bits.
    double Uniform(double low, double high) {
        return low + (high - low) * (static_cast<double>(Next() >> 11) * 0x1p-53);
    }
    bool Coin() { return (Next() & 1) != 0; }

private:
    uint64_t state_;
};

double DoubleFromBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// ---- printing ---------------------------------------------------------------

std::string Hex(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, bits);
    return buf;
}

// A NaN prints as "nan": the portable type keeps no payload. A magnitude
// below the smallest normal value prints as the zero of its sign: the
// portable type has no subnormals and gives that zero there, which rounds to
// the same double.
std::string Hex(Extended x) {
    if (numbers::IsNaN(x)) return "nan";
    if (numbers::AbsOf(x) < std::numeric_limits<Extended>::min()) return numbers::SignBitOf(x) ? "-0" : "+0";
    const ExtendedBits bits = numbers::BitsOf(x);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%04x:%016" PRIx64, bits.negative ? '-' : '+',
                  static_cast<unsigned>(bits.exponent), bits.significand);
    return buf;
}

// Quoted, with anything outside printable ASCII as \u escapes.
std::string Quote(std::u16string_view text) {
    std::string out = "\"";
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out + "\"";
}

std::string Quote(std::string_view text) { return Quote(console::TextFromAscii(text)); }

// ---- powers of ten ----------------------------------------------------------

void DumpPowersOfTen() {
    for (int i = 0; i <= 9; ++i) std::printf("pow10 large %d %s\n", i, Hex(numbers::LargePowerOfTen(i)).c_str());
    for (int n = 0; n <= 5000; ++n) std::printf("pow10 %d %s\n", n, Hex(numbers::PowerOfTen(n)).c_str());
}

// ---- helpers ----------------------------------------------------------------

void DumpHelper(const char* what, Extended x) {
    std::printf("helper %s %s int32 %d fast %d floor %d even %s floorof %s double %s exp2 %d",
                what, Hex(x).c_str(), numbers::ToInt32(x), numbers::ToInt32Fast(x),
                numbers::FloorToInt32(x), Hex(numbers::RoundToNearestEven(x)).c_str(),
                Hex(numbers::FloorOf(x)).c_str(), Hex(numbers::ToDouble(x)).c_str(),
                numbers::BinaryExponentOf(x));
    const Extended back = numbers::FromBits(numbers::BitsOf(x));
    std::printf(" back %s", Hex(back).c_str());
    if (x >= 0 && x < numbers::ScaleByPowerOfTwo(Extended(1), 64)) {
        std::printf(" u64 %" PRIu64, numbers::ToUint64(numbers::FloorOf(x)));
    }
    std::printf("\n");
}

// A normal extended value with the given unbiased exponent.
Extended RandomExtended(Random& random, int exponent) {
    ExtendedBits bits;
    bits.negative = random.Coin();
    bits.exponent = static_cast<uint16_t>(exponent + 16383);
    bits.significand = random.Next() | 0x8000000000000000ULL;
    return numbers::FromBits(bits);
}

void DumpHelpers(Random& random) {
    // Whole numbers, halves and their neighbours, of both signs, around the
    // 32-bit limits too.
    const double wholes[] = {0, 1, 2, 3, 4, 5, 7, 10, 1023, 1048576, 2147483646, 2147483647,
                             2147483648.0, 4294967296.0, 9007199254740992.0, 9223372036854775808.0};
    const Extended offsets[] = {Extended(0), Extended(0.5), Extended(0.25), Extended(0.75),
                                numbers::ScaleByPowerOfTwo(Extended(1), -40),
                                Extended(0.5) - numbers::ScaleByPowerOfTwo(Extended(1), -40),
                                Extended(0.5) + numbers::ScaleByPowerOfTwo(Extended(1), -40)};
    for (double w : wholes) {
        for (const Extended& offset : offsets) {
            for (int sign : {1, -1}) {
                DumpHelper("near-whole", sign * (Extended(w) + offset));
                DumpHelper("near-whole", sign * (Extended(w) - offset));
            }
        }
    }
    DumpHelper("neg-zero", -Extended(0));
    DumpHelper("inf", std::numeric_limits<Extended>::infinity());
    DumpHelper("-inf", -std::numeric_limits<Extended>::infinity());
    // Random values over every magnitude that rounds to a 32-bit integer and
    // beyond, and over the whole exponent range.
    for (int i = 0; i < 3000; ++i) DumpHelper("small", RandomExtended(random, random.Between(-70, 70)));
    for (int i = 0; i < 1000; ++i) DumpHelper("wide", RandomExtended(random, random.Between(-16382, 16383)));
    // Results near the double's subnormal and overflow ends, and exact ties
    // of the rounding to a double there.
    for (int i = 0; i < 2000; ++i) {
        const int exponent = i % 2 ? random.Between(-1080, -1015) : random.Between(1015, 1026);
        ExtendedBits bits = numbers::BitsOf(RandomExtended(random, exponent));
        if (i % 3 == 0) bits.significand = (bits.significand & ~0x7FFULL) | 0x400ULL;
        DumpHelper("double-ends", numbers::FromBits(bits));
    }
    for (int i = 0; i < 2000; ++i) {
        ExtendedBits bits = numbers::BitsOf(RandomExtended(random, random.Between(-1022, 1023)));
        bits.significand = (bits.significand & ~0x7FFULL) | 0x400ULL;  // halfway between two doubles
        DumpHelper("double-tie", numbers::FromBits(bits));
    }
    // The logarithm route of the ladder, and a few more powers of it.
    for (int k = 0; k <= 12; ++k) {
        std::printf("helper exp-log 10^(%d/4) %s\n", k,
                    Hex(numbers::ToDouble(numbers::ExpOfProductWithLog(10, Extended(k) / 4))).c_str());
    }
}

// ---- output plans -----------------------------------------------------------

struct Pair {
    double F1;
    double F2;
};

void DumpPlan(const char* source, const Pair& pair, const planner::OutputOutcome& outcome) {
    const planner::OutputPlan& p = outcome.plan;
    std::printf("plan %s %s %s failure %s M1 %d M2 %d deviation %s exact %d LCM %s N1_HS %d hsFound %d "
                "M3low %d M3high %d M3 %d VCO %s NC1_LS %" PRId64 " NC2_LS %" PRId64 "\n",
                source, Hex(pair.F1).c_str(), Hex(pair.F2).c_str(), Quote(outcome.failure).c_str(), p.M1,
                p.M2, Hex(p.deviation).c_str(), p.exact, Hex(p.LCM).c_str(), p.N1_HS, p.hsFound, p.M3low,
                p.M3high, p.M3, Hex(p.VCO).c_str(), p.NC1_LS, p.NC2_LS);
}

struct PlannedPair {
    Pair pair;
    planner::OutputPlan plan;
};

std::vector<PlannedPair> DumpPlans(Random& random) {
    std::vector<PlannedPair> usable;
    auto solve = [&](const char* source, Pair pair) {
        const planner::OutputOutcome outcome = planner::SolveOutputDividers(pair.F1, pair.F2);
        DumpPlan(source, pair, outcome);
        if (outcome.failure.empty()) usable.push_back({pair, outcome.plan});
    };

    // Common frequencies; every pair of them matches within a few thousand
    // candidates.
    const double common[] = {
        1e6,     2.048e6, 5e6,      10e6,     12.288e6,        19.44e6,  20e6,    24.576e6,
        25e6,    27e6,    38.88e6,  50e6,     66666666.66666667, 74.25e6, 77.76e6, 100e6,
        106.25e6, 122.88e6, 125e6,  148.5e6,  155.52e6,        156.25e6, 200e6,   250e6,
        311.04e6, 312.5e6, 622.08e6,
    };
    for (double F1 : common) {
        for (double F2 : common) solve("common", {F1, F2});
    }
    // The cases that end in every way: no match at all, LCM too high, no
    // accepted N1_HS, quotients beyond the 32-bit range.
    const Pair special[] = {
        {10e6, 10.000001e6}, {1000, 1048583}, {6e9, 6e9}, {35.554993e6, 35.554993e6},
        {30e6, 10e6},        {10e6, 20e6},    {10e6, 125e6}, {4e9, 1e6}, {1e6, 3e9},
        {155.52e6, 161.1328125e6}, {1, 1}, {0, 10e6}, {10e6, 0},
    };
    for (const Pair& pair : special) solve("special", pair);
    // Random pairs with a small rational ratio: F1 = base x a and F2 = base x b,
    // each rounded to a double, so most match early but never quite exactly.
    for (int i = 0; i < 1500; ++i) {
        const double base = random.Uniform(1e4, 2e7);
        const int a = random.Between(1, 60);
        const int b = random.Between(1, 60);
        solve("ratio", {numbers::ToDouble(Extended(base) * a), numbers::ToDouble(Extended(base) * b)});
    }
    // Random whole-hertz pairs that share a large factor.
    for (int i = 0; i < 1500; ++i) {
        const double unit = static_cast<double>(random.Between(1, 100000)) * 10;
        solve("whole", {unit * random.Between(1, 50), unit * random.Between(1, 50)});
    }
    // A handful of random pairs that almost surely run through every candidate.
    for (int i = 0; i < 4; ++i) solve("nomatch", {random.Uniform(1e6, 7e8), random.Uniform(1e6, 7e8)});
    return usable;
}

// ---- input ladders ----------------------------------------------------------

void DumpLadder(double Fin, const PlannedPair& planned) {
    const planner::InputLadder ladder = planner::ComputeInputLadder(Fin, planned.plan);
    std::printf("ladder Fin %s VCO %s whole %d steps %d\n", Hex(Fin).c_str(), Hex(planned.plan.VCO).c_str(),
                planner::IsWholeHertz(Fin), ladder.count);
    for (int k = 0; k < ladder.count; ++k) {
        const planner::InputPlanRow& r = ladder.rows[k];
        std::printf("ladder  %d target %s N31 %d Fcomp %s N2 %d N2_HS %d N2_LS %d split %d vcoCheck %s "
                    "agrees %d chip %d shown %d\n",
                    k, Hex(r.target).c_str(), r.N31, Hex(r.Fcomp).c_str(), r.N2, r.N2_HS, r.N2_LS,
                    r.splitFound, Hex(r.vcoCheck).c_str(), r.vcoAgrees, r.inChipRange, r.shown);
    }
}

void DumpLadders(Random& random, const std::vector<PlannedPair>& usable) {
    for (int k = 0; k < planner::kLadderSteps; ++k) {
        std::printf("target %d %s\n", k, Hex(planner::ComputeLadderTarget(k)).c_str());
    }
    if (usable.empty()) return;
    const double common[] = {10e6,   16e6,        2e6,   1500,    10000000.0005, 10000000.0000005,
                             19.2e6, 26e6,        27e6,  38.88e6, 40e6,          12.8e6,
                             25e6,   30.72e6,     100e6, 5e6,     9999999.9999999, 1e3,
                             800e6,  4294967296000.0};
    for (const double Fin : common) {
        for (size_t i = 0; i < usable.size(); i += 97) DumpLadder(Fin, usable[i]);
    }
    for (int i = 0; i < 3000; ++i) {
        const PlannedPair& planned = usable[random.Below(usable.size())];
        double Fin = 0;
        switch (i % 4) {
            case 0: Fin = random.Uniform(1e3, 8e8); break;
            case 1: Fin = static_cast<double>(random.Between(2000, 800000000)); break;
            case 2: Fin = static_cast<double>(random.Between(1, 80000)) * 1000 + 0.0005 * random.Between(0, 4); break;
            default: Fin = planned.plan.VCO / random.Between(50, 5000); break;
        }
        DumpLadder(Fin, planned);
    }
}

// ---- number texts -----------------------------------------------------------

const char* KindName(numbers::DecimalForm::Kind kind) {
    switch (kind) {
        case numbers::DecimalForm::Kind::Finite: return "finite";
        case numbers::DecimalForm::Kind::Zero: return "zero";
        case numbers::DecimalForm::Kind::Infinite: return "infinite";
    }
    return "?";
}

void DumpNumber(const char* source, Extended value) {
    const numbers::DecimalForm form = numbers::ToDecimalForm(value);
    std::printf("number %s %s form %s %d %" PRIu64 " %d text %s masked %s %s %s\n", source,
                Hex(value).c_str(), KindName(form.kind), form.negative, form.digits, form.exponent,
                Quote(numbers::FormatNumber(value)).c_str(),
                Quote(numbers::FormatMasked("  Fcomp = ########.###", value)).c_str(),
                Quote(numbers::FormatMasked("##.#################", value)).c_str(),
                Quote(numbers::FormatMasked("N=####.#######Hz", value)).c_str());
}

void DumpNumbers(Random& random) {
    const double fixed[] = {0, -0.0, 0.5, -0.5, 62.5, 0.0001, 0.05, 1.0 / 3, 2.0 / 3, 1.0 / 30, 1e-15, 1e-16,
                            1.5e-15, 1e-20, 0.0001f, 999999999999999.0, 999999999999999.5, 1e15,
                            1234567890123456.0, 123456789012345678.0, 1e20, 1e100, 0x1p-1074, -3, -1234.5,
                            1.0000000000000051, 1.0000000000000071, 2000, 20, 2000000, 3556.558820077845,
                            2500000.25, 666.6666666666666, 0.0625, 0.1875, 0.0005, 0.9996, 99999999.9994,
                            99999999.9996, 123456789.5, -12345678.9, -0.0001, 1e16, 1e308, 0x1.fffffffffffffp1023,
                            0x1p-1022, 66.66666666666667, 66666666.666666664};
    for (double d : fixed) DumpNumber("fixed", d);
    DumpNumber("inf", std::numeric_limits<Extended>::infinity());
    DumpNumber("-inf", -std::numeric_limits<Extended>::infinity());
    DumpNumber("nan", std::numeric_limits<Extended>::quiet_NaN());
    DumpNumber("quotient", Extended(5040000000.0) / 1e9);
    DumpNumber("quotient", Extended(5546578908.0) / 1e9);
    DumpNumber("quotient", Extended(5000000000.0) / 11 / 1000000);
    DumpNumber("quotient", Extended(5000000000.0) / 7 / 1000000);

    // Any double at all: NaNs, infinities and subnormals included.
    for (int i = 0; i < 4000; ++i) DumpNumber("double", DoubleFromBits(random.Next()));
    // Doubles of the magnitudes the program shows.
    for (int i = 0; i < 4000; ++i) {
        DumpNumber("double", random.Uniform(-1, 1) * numbers::ToDouble(numbers::PowerOfTen(random.Between(0, 20))));
    }
    // Quotients and products as the reports form them.
    for (int i = 0; i < 3000; ++i) {
        const double x = random.Uniform(1e3, 1e10);
        DumpNumber("per-giga", Extended(x) / 1000000000);
        DumpNumber("per-mega", Extended(x) / random.Between(4, 11) / 1000000);
        DumpNumber("product", Extended(x) * random.Between(-1048576, 1048576));
        DumpNumber("integer", Extended(static_cast<int64_t>(random.Below(2000000000000000000ULL))));
    }
    // Any normal extended value, and values a few units away from a power of ten.
    for (int i = 0; i < 4000; ++i) {
        ExtendedBits bits;
        bits.negative = random.Coin();
        bits.exponent = static_cast<uint16_t>(random.Between(1, 0x7FFE));
        bits.significand = random.Next() | 0x8000000000000000ULL;
        DumpNumber("bits", numbers::FromBits(bits));
    }
    for (int n = 0; n <= 4932; n += random.Between(1, 6)) {
        ExtendedBits bits = numbers::BitsOf(numbers::PowerOfTen(n));
        for (int step = -3; step <= 3; ++step) {
            ExtendedBits near = bits;
            near.significand += static_cast<uint64_t>(static_cast<int64_t>(step));
            if ((near.significand >> 63) == 0) continue;
            DumpNumber("near-pow10", numbers::FromBits(near));
            // The reciprocals stay within the normal range.
            if (n <= 4931) DumpNumber("near-pow10", Extended(1) / numbers::FromBits(near));
        }
    }
}

// ---- typed texts ------------------------------------------------------------

void DumpParse(const char* source, std::u16string_view typed) {
    const console::TextView field = numbers::FirstField(typed);
    std::printf("parse %s %s field %s scan %s double %s\n", source, Quote(typed).c_str(), Quote(field).c_str(),
                Hex(numbers::ScanNumber(field)).c_str(), Hex(numbers::ParseNumber(typed)).c_str());
}

void DumpParse(const char* source, std::string_view typed) { DumpParse(source, console::TextFromAscii(typed)); }

std::string RandomDigits(Random& random, int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + random.Below(10));
    return digits;
}

// A decimal number as a user might type it: up to 25 digits, a point
// anywhere, an exponent of any size.
std::string RandomDecimal(Random& random, int exponentLow, int exponentHigh) {
    std::string text;
    switch (random.Below(4)) {
        case 0: text += '-'; break;
        case 1: text += '+'; break;
        default: break;
    }
    if (random.Below(4) == 0) text += std::string(random.Between(1, 6), '0');
    std::string digits = RandomDigits(random, random.Between(1, 25));
    const int point = random.Between(-1, static_cast<int>(digits.size()));
    if (point >= 0) {
        text += digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
    } else {
        text += digits;
    }
    if (random.Below(3) != 0) {
        text += "eEdD"[random.Below(4)];
        const int exponent = random.Between(exponentLow, exponentHigh);
        if (exponent < 0) text += '-'; else if (random.Coin()) text += '+';
        text += std::to_string(exponent < 0 ? -exponent : exponent);
    }
    return text;
}

void DumpParses(Random& random) {
    const char* const fixed[] = {
        "", "10", "125", " 10", "10MHz", "1e3", "1E+3", "1d3", "-5", ".5", "66.666666666666666",
        "14.285714285714285", "10,000", "&H10", "1,5", "  7  , 8", "abc", "\"-\"", "\".\"", "1.2.3", "1e",
        "1EX", "- 5", "0.000", "1e4932", "9e4931", "1e-400", ".4024198556304662", "9007199254740993.000000001",
        "&HFFFF", "&HFFFF&", "&H0FFFF", "&HFFFFFFFF", "&HFFFFFFFF&&", "&H8000", "&O17", "&17", "&B101", "&H",
        "&H10000000000000000", "-&H10", "\"12,5\"", "\"12.5\", 3", "0e99999", "1e99999", "1e65536",
        "1e-99999", "1e00001", "1234567890123456789012", "0000000000000000000001", "0.000000000000000000001",
        "-", ".", "-.", "+", "e5", "-e5", "1e+", "1e-", "1e 3", "1e3.5", "&", "&HG", "&9", "&Q777", "&o7?",
        "&HFFFFFFFFFFFFFFFF", "&H8000000000000000??", "&H7FFFFFFFFFFFFFFF?", "&HFFFFFFFF&", "&H80000000",
        "&H7FFF", "&B1111111111111111", "\t\r\n5", "1.7976931348623157e308", "1.7976931348623159e308",
        "2.4703282292062327e-324", "2.4703282292062328e-324", "4.9406564584124654e-324", "2.2250738585072011e-308",
        "1e-4932", "1e-4933", "1e-4950", "9.99999999999999999e4931", "1.18973149535723176e4932",
    };
    for (const char* typed : fixed) DumpParse("fixed", typed);
    DumpParse("wide", std::u16string(u"1\uFF15"));
    DumpParse("wide", std::u16string(u"\u01205"));

    for (int i = 0; i < 6000; ++i) DumpParse("decimal", RandomDecimal(random, -30, 30));
    for (int i = 0; i < 3000; ++i) DumpParse("decimal", RandomDecimal(random, -400, 400));
    for (int i = 0; i < 2000; ++i) DumpParse("decimal", RandomDecimal(random, -5000, 5000));
    for (int i = 0; i < 500; ++i) DumpParse("decimal", RandomDecimal(random, -12000, 12000));
    // Near the ends of the double range and of the extended range.
    const int ends[] = {-4960, -4951, -4933, -4932, -4913, -345, -324, -323, -308, -307, 307, 308, 309, 4912,
                        4931, 4932};
    for (int i = 0; i < 2000; ++i) {
        const int end = ends[random.Below(sizeof ends / sizeof ends[0])];
        DumpParse("range-end", RandomDecimal(random, end - 20, end + 2));
    }
    // Numbers of the forms the help text asks for: recurring decimals typed
    // with many places, and megahertz.
    for (int i = 0; i < 2000; ++i) {
        const int whole = random.Between(0, 999);
        const std::string repeat = RandomDigits(random, random.Between(1, 3));
        std::string text = std::to_string(whole) + ".";
        while (text.size() < 20) text += repeat;
        DumpParse("recurring", text.substr(0, static_cast<size_t>(random.Between(3, 24))));
    }
    // Radix literals of every base and suffix.
    const char* const bases[] = {"H", "h", "O", "o", "Q", "q", "B", "b", ""};
    const int bitsPerDigit[] = {4, 4, 3, 3, 3, 3, 1, 1, 3};
    const char* const suffixes[] = {"", "", "%", "&", "&&", "?", "??", "???", "!", "&&&"};
    for (int i = 0; i < 3000; ++i) {
        const int base = static_cast<int>(random.Below(9));
        std::string text = std::string("&") + bases[base];
        const int radix = 1 << bitsPerDigit[base];
        const int count = random.Between(1, 70 / bitsPerDigit[base] + 1);
        for (int d = 0; d < count; ++d) text += "0123456789ABCDEF"[random.Below(static_cast<uint64_t>(radix))];
        text += suffixes[random.Below(10)];
        DumpParse("radix", text);
    }
    // Anything made of the characters that mean something to the scan.
    const char alphabet[] = "0123456789.+-eEdD&HhOoBbQq%?, \"";
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        const int length = random.Between(0, 30);
        for (int c = 0; c < length; ++c) text += alphabet[random.Below(sizeof alphabet - 1)];
        DumpParse("mixed", text);
    }
}

}  // namespace

int main() {
    Random random(0x5EED5328);
    DumpPowersOfTen();
    DumpHelpers(random);
    const std::vector<PlannedPair> usable = DumpPlans(random);
    DumpLadders(random, usable);
    DumpNumbers(random);
    DumpParses(random);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
