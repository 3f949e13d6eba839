/*
 * Reads typed whole numbers and ppb bounds, and turns exact rationals into text. The readers
 * report bad text through ok and error. PpbDecimals and PpbText both round through ScaledPpb, so
 * the decimals chosen by the first hold for the digits the second shows. PlanValueText keeps its
 * last f3 between calls and uses integers where it can, with exact rationals as the way back.
 */
#include "report/numbers.h"

#include <algorithm>
#include <charconv>

#include "report/messages.h"

namespace report {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// round(|x|), half up, for x >= 0.
search::Integer RoundHalfUp(const search::Rational& x) {
    // Adding a half and taking the floor stays exact: 5/2 becomes 3, while 12/5 becomes 29/10 and
    // then 2.
    search::Rational shifted = x + search::Rational(1, 2);
    return search::FloorDiv(search::Num(shifted), search::Den(shifted));
}

// |fraction| x 1e9 x 10^decimals, rounded.
search::Integer ScaledPpb(const search::Rational& fraction, int decimals) {
    // Drops the sign, which PpbText puts back. An error of 1/10000000 with 3 decimals gives
    // 100000, the digits of 100.000.
    search::Rational x = abs(fraction) * search::Rational(search::TenToThe(9 + static_cast<unsigned long>(decimals)));
    return RoundHalfUp(x);
}

}  // namespace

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
        // Tested before multiplying, so the next line can neither overflow nor pass max. With max
        // 4294967295 and value 429496729, a digit 5 passes and a 6 is too large. Needs max to be
        // at least 9, or max - d could wrap.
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
    // The frequencies' decimal reader, without a sign: a bound is never below zero.
    PpbReading r;
    constexpr const char* kNotPpb = "not a number of parts per billion (for example 100 or 2.5e3)";
    if (text.empty()) {
        r.error = "empty: a number of parts per billion is needed";
        return r;
    }
    std::size_t pos = 0;
    search::Rational value;
    const search::DecimalStatus status =
        text[0] == '+' || text[0] == '-' ? search::DecimalStatus::NotNumber : search::ReadDecimal(text, pos, value);
    if (status == search::DecimalStatus::NotNumber) {
        r.error = kNotPpb;
        return r;
    }
    if (status == search::DecimalStatus::ExponentWithoutDigits) {
        r.error = "not a number of parts per billion (the exponent has no digits)";
        return r;
    }
    // Text left over, as in "100 ppb", is reported before the digit and exponent limits, since
    // then the whole is not a number anyway.
    if (pos != text.size()) {
        r.error = kNotPpb;
        return r;
    }
    if (status == search::DecimalStatus::TooManyDigits) {
        r.error = "too many digits";
        return r;
    }
    if (status == search::DecimalStatus::ExponentTooLarge) {
        r.error = "exponent out of range (at most 1000 either way)";
        return r;
    }
    value /= search::Rational(search::TenToThe(9));  // ppb -> fraction
    r.ok = true;
    r.fraction = value;
    return r;
}

int PpbDecimals(const std::vector<search::Rational>& errors) {
    std::vector<search::Rational> sorted;
    sorted.reserve(errors.size());
    for (const auto& e : errors) sorted.push_back(abs(e));
    // The nearest plans come ranked by their error already: checking that
    // costs one comparison a plan, far less than sorting exact rationals.
    if (!std::is_sorted(sorted.begin(), sorted.end())) std::sort(sorted.begin(), sorted.end());
    // Equal errors can never be told apart, so a duplicate left in would push the loop below to
    // its limit.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // However small the smallest error that is not zero, it never reads as
    // zero: as many decimals as that takes, past the usual most if need be.
    int nonZero = 3;
    // In ascending order the first one found is the smallest, and once it shows, the larger ones
    // do too. 0.0001 ppb rounds to 0 at 3 decimals and to 1 at 4, so nonZero becomes 4.
    auto smallest = std::find_if(sorted.begin(), sorted.end(), [](const search::Rational& e) { return e != 0; });
    if (smallest != sorted.end())
        while (ScaledPpb(*smallest, nonZero) == 0) ++nonZero;
    // Telling every two errors apart takes at most this many decimals.
    constexpr int kMost = 40;
    for (int d = nonZero; d < kMost; ++d) {
        bool enough = true;
        // No scaled value is negative, so -1 matches nothing. Rounding keeps the order, so
        // comparing neighbours is enough: 1.0001 and 1.0002 ppb are both 1000 at 3 decimals, but
        // 10001 and 10002 at 4.
        search::Integer previous = -1;
        for (const auto& e : sorted) {
            search::Integer s = ScaledPpb(e, d);
            if (s == previous) {
                enough = false;
                break;
            }
            previous = s;
        }
        if (enough) return d;
    }
    // Reached when no count below kMost was enough; the larger of the two still shows a tiny error
    // as not zero.
    return std::max(kMost, nonZero);
}

std::string PpbText(const search::Rational& fraction, int decimals) {
    if (fraction == 0) return "0";
    std::string digits = search::DecimalText(ScaledPpb(fraction, decimals));
    if (digits.size() <= static_cast<std::size_t>(decimals))
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    // The zeros added above leave a digit before the point: "5" with 3 decimals becomes "0005" and
    // then "0.005".
    if (decimals > 0) digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    // A value that rounds to zero is shown without a sign.
    if (fraction < 0 && digits.find_first_not_of("0.") != std::string::npos) digits.insert(0, "-");
    return digits;
}

std::string Grouped(std::uint64_t n) {
    std::string plain = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // A comma goes wherever a multiple of three digits is still to come: 1296 gets one before
        // its last three.
        if (i > 0 && (plain.size() - i) % 3 == 0) out += ',';
        out += plain[i];
    }
    return out;
}

std::string MegahertzText(const search::Rational& hertz) {
    return search::ExactText(hertz / search::Rational(1'000'000));
}

PlanValueText::PlanValueText(const search::Rational& FIN) : fin_(FIN) {
    if (search::Den(fin_) == 1 && fin_ > 0 && search::FitsU64(search::Num(fin_))) {
        finWhole_ = true;
        finHz_ = search::ToU64(search::Num(fin_));
    }
}

const std::string& PlanValueText::F3(std::uint32_t N31) {
    // lastN31_ starts at 0, so the empty text is what marks that nothing is kept yet. The returned
    // reference changes with the next call for another N31.
    if (N31 != lastN31_ || lastF3_.empty()) {
        lastN31_ = N31;
        lastF3_ = search::ExactText(fin_ / search::Rational(N31));
    }
    return lastF3_;
}

std::string PlanValueText::Vco(std::uint64_t N2, std::uint32_t N31) {
    if (finWhole_ && N31 != 0) {
        // Two 64-bit factors always fit in 128 bits. A remainder, or a quotient beyond 64 bits,
        // falls through to the rationals below.
        unsigned __int128 product = static_cast<unsigned __int128>(finHz_) * N2;
        if (product % N31 == 0) {
            unsigned __int128 q = product / N31;
            if (q <= UINT64_MAX) {
                char text[24];
                // A 64-bit number has at most 20 digits, so the buffer is large enough. to_chars
                // writes no ending zero, hence the string is built up to end.
                auto [end, ec] = std::to_chars(text, text + sizeof text, static_cast<std::uint64_t>(q));
                return std::string(text, end);
            }
        }
    }
    return search::ExactText(fin_ * search::Rational(search::Integer(static_cast<unsigned long>(N2))) / search::Rational(N31));
}

}  // namespace report
