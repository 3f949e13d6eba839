/*
 * Reads numbers typed by the user and writes exact values as text. The readers return a result
 * with either ok set or an error message, and do not throw for malformed text themselves. Values
 * stay GMP integers and rationals until they are printed, so rounding happens only in the
 * parts-per-billion texts: PpbDecimals picks the decimals for a list of errors, and PpbText then
 * writes each error with that count, both through the same scaling.
 */
#include "cli/numbers.h"

#include <algorithm>
#include <charconv>

#include "cli/messages.h"

namespace cli {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

mpz_class PowerOfTen(unsigned long n) {
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, n);
    return p;
}

// round(|x|), half up, for x >= 0.
mpz_class RoundHalfUp(const mpq_class& x) {
    // Adding one half and taking the floor rounds halves up: 2.5 becomes 3, and 2.4 becomes 2.
    mpq_class shifted = x + mpq_class(1, 2);
    mpz_class q;
    mpz_fdiv_q(q.get_mpz_t(), shifted.get_num_mpz_t(), shifted.get_den_mpz_t());
    return q;
}

// |fraction| x 1e9 x 10^decimals, rounded.
mpz_class ScaledPpb(const mpq_class& fraction, int decimals) {
    mpq_class x = abs(fraction) * mpq_class(PowerOfTen(9 + static_cast<unsigned long>(decimals)));
    return RoundHalfUp(x);
}

}  // namespace

search::FrequencyReading ReadTypedFrequency(std::string_view text, search::FrequencyKind kind) {
    search::FrequencyReading r = search::ReadFrequency(text, kind);
    // Leading blanks are skipped so that they cannot hide a minus from the test below.
    std::string_view start = text;
    while (!start.empty() && (start.front() == ' ' || start.front() == '\t')) start.remove_prefix(1);
    // Read as greater than zero with a leading minus: the divisor had one too.
    if (r.ok && start.starts_with('-')) {
        r = search::FrequencyReading{};
        r.error = "must be greater than zero: \"" + Printable(text, 64) + "\"";
    }
    return r;
}

// Signs, blanks and an empty text are refused; leading zeros are accepted, so 007 reads as 7.
WholeReading ReadWhole(std::string_view text, std::uint64_t max) {
    WholeReading r;
    if (text.empty()) {
        r.error = "empty: a whole number is needed";
        return r;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        if (!IsDigit(c)) {
            r.error = "not a whole number (decimal digits only)";
            return r;
        }
        unsigned d = static_cast<unsigned>(c - '0');
        if (value > (max - d) / 10) {
            r.error = "too large (at most " + std::to_string(max) + ")";
            return r;
        }
        value = value * 10 + d;
    }
    r.ok = true;
    r.value = value;
    return r;
}

PpbReading ReadPpb(std::string_view text) {
    PpbReading r;
    std::size_t i = 0;
    std::string digits;
    long fractionDigits = 0;
    bool point = false;
    while (i < text.size() && (IsDigit(text[i]) || (text[i] == '.' && !point))) {
        if (text[i] == '.') {
            point = true;
        } else {
            digits += text[i];
            if (point) ++fractionDigits;
        }
        ++i;
    }
    if (digits.empty()) {
        r.error = text.empty() ? "empty: a number of parts per billion is needed"
                               : "not a number of parts per billion (for example 100 or 2.5e3)";
        return r;
    }
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        std::size_t start = i;
        while (i < text.size() && IsDigit(text[i])) {
            // Tested before each further digit, so exponent stays below 10,010 and cannot overflow
            // however long the text is; the exact limit of 1000 is applied after the loop.
            if (exponent > 1000) {
                r.error = "exponent too large";
                return r;
            }
            exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (i == start) {
            r.error = "not a number of parts per billion (the exponent has no digits)";
            return r;
        }
        if (negative) exponent = -exponent;
    }
    if (i != text.size()) {
        r.error = "not a number of parts per billion (for example 100 or 2.5e3)";
        return r;
    }
    if (digits.size() > 1000 || exponent > 1000 || exponent < -1000) {
        r.error = "too many digits";
        return r;
    }
    // Base 10 is given explicitly because GMP's default would read a leading zero as octal,
    // turning 0100 into 64.
    mpq_class value{mpz_class(digits, 10)};
    // For 2.5e3 the digits are 25 with one after the point, so scale is 3 - 1 - 9 = -7 and the
    // fraction is 25 / 10^7, which is 2500 ppb.
    long scale = exponent - fractionDigits - 9;  // ppb -> fraction
    if (scale >= 0) value *= mpq_class(PowerOfTen(static_cast<unsigned long>(scale)));
    else value /= mpq_class(PowerOfTen(static_cast<unsigned long>(-scale)));
    value.canonicalize();
    r.ok = true;
    r.fraction = value;
    return r;
}

// Finds the fewest decimals, from 3 up, at which no nonzero error shows as zero and different
// magnitudes show differently. For 1.0001 and 1.0004 ppb, three decimals give 1000 twice, four
// give 10001 and 10004, so the answer is 4. An empty list gives 3; at 40 the search stops without
// a test.
int PpbDecimals(const std::vector<mpq_class>& errors) {
    std::vector<mpq_class> sorted;
    sorted.reserve(errors.size());
    for (const auto& e : errors) sorted.push_back(abs(e));
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    constexpr int kMost = 40;
    for (int d = 3; d < kMost; ++d) {
        bool enough = true;
        mpz_class previous = -1;
        for (const auto& e : sorted) {
            mpz_class s = ScaledPpb(e, d);
            // The errors are sorted and rounding keeps their order, so equal results are
            // neighbours and comparing with the previous one is enough.
            if ((e != 0 && s == 0) || s == previous) {
                enough = false;
                break;
            }
            previous = s;
        }
        if (enough) return d;
    }
    return kMost;
}

std::string PpbText(const mpq_class& fraction, int decimals) {
    if (fraction == 0) return "0";
    std::string digits = ScaledPpb(fraction, decimals).get_str();
    // Pads so that a digit stands before the point: with 3 decimals, 0.002 ppb scales to 2,
    // becomes 0002 and then 0.002.
    if (digits.size() <= static_cast<std::size_t>(decimals))
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    if (decimals > 0) digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    if (fraction < 0) digits.insert(0, "-");
    return digits;
}

std::string Grouped(std::uint64_t n) {
    std::string plain = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (i > 0 && (plain.size() - i) % 3 == 0) out += ',';
        out += plain[i];
    }
    return out;
}

std::string MegahertzText(const mpq_class& hertz) {
    return search::ExactText(hertz / mpq_class(1'000'000));
}

PlanValueText::PlanValueText(const mpq_class& FIN) : fin_(FIN) {
    if (fin_.get_den() == 1 && fin_ > 0 && fin_.get_num().fits_ulong_p() &&
        sizeof(unsigned long) == sizeof(std::uint64_t)) {
        finWhole_ = true;
        finHz_ = fin_.get_num().get_ui();
    }
}

const std::string& PlanValueText::F3(std::uint32_t N31) {
    // Keeps the text of the last N31 only, which pays when calls with equal N31 follow each other.
    // The empty test covers the first call. The returned reference is to this one string, so a
    // call with another N31 changes it.
    if (N31 != lastN31_ || lastF3_.empty()) {
        lastN31_ = N31;
        lastF3_ = search::ExactText(fin_ / mpq_class(N31));
    }
    return lastF3_;
}

std::string PlanValueText::Vco(std::uint64_t N2, std::uint32_t N31) {
    if (finWhole_ && N31 != 0) {
        // The product of two 64-bit factors needs up to 128 bits. For FIN = 10 MHz, N2 = 2750 and
        // N31 = 5 it is 27,500,000,000, which divides evenly to 5,500,000,000; a remainder goes to
        // the rational path below.
        unsigned __int128 product = static_cast<unsigned __int128>(finHz_) * N2;
        if (product % N31 == 0) {
            unsigned __int128 q = product / N31;
            if (q <= UINT64_MAX) {
                // A 64-bit value has at most 20 digits, so to_chars cannot run out of room; it
                // writes no terminator, hence the string built up to end.
                char text[24];
                auto [end, ec] = std::to_chars(text, text + sizeof text, static_cast<std::uint64_t>(q));
                return std::string(text, end);
            }
        }
    }
    return search::ExactText(fin_ * mpq_class(mpz_class(static_cast<unsigned long>(N2))) / mpq_class(N31));
}

}  // namespace cli
