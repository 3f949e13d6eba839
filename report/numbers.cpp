#include "report/numbers.h"

#include <algorithm>
#include <numeric>

#include "report/messages.h"

namespace report {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

using u128 = unsigned __int128;

// |x| in 64-bit terms, when they fit: the errors of most plans do.
struct SmallTerms {
    bool fits = false;
    std::uint64_t num = 0, den = 1;
};
SmallTerms SmallTermsOf(const search::Rational& x) {
    SmallTerms t;
    const search::Integer& den = search::Den(x);
    if (!search::FitsU64(den)) return t;
    const search::Integer& num = search::Num(x);
    if (search::Sign(num) >= 0) {
        if (!search::FitsU64(num)) return t;
        t.num = search::ToU64(num);
    } else {
        const search::Integer magnitude = -num;
        if (!search::FitsU64(magnitude)) return t;
        t.num = search::ToU64(magnitude);
    }
    t.fits = true;
    t.den = search::ToU64(den);
    return t;
}

// |x| x scale, rounded half up: floor((2 |n| scale + d) / 2d) for x = n / d.
search::Integer ScaledExactly(const search::Rational& x, const search::Integer& scale) {
    const search::Integer& den = search::Den(x);
    const search::Integer num = abs(search::Num(x)) * scale;
    return search::FloorDiv(2 * num + den, 2 * den);
}
// The same in 128 bits: n < 2^64 and 10^power < 2^64 (power <= 19) keep
// n 10^power within them.
constexpr unsigned long kMostSmallPower = 19;
u128 ScaledSmall(const SmallTerms& x, unsigned long power) {
    std::uint64_t scale = 1;
    for (unsigned long i = 0; i < power; ++i) scale *= 10;
    const u128 product = u128(x.num) * scale;
    const u128 quotient = product / x.den, remainder = product % x.den;
    return remainder >= x.den - remainder ? quotient + 1 : quotient;
}

// -1, 0 or 1 as |a| is below, equal to or above |b|: by cross products
// in 128 bits when the terms are small.
int CompareMagnitudes(const SmallTerms& ta, const search::Rational& a, const SmallTerms& tb,
                      const search::Rational& b) {
    if (ta.fits && tb.fits) {
        const u128 left = u128(ta.num) * tb.den, right = u128(tb.num) * ta.den;
        return (left > right) - (left < right);
    }
    const search::Integer left = abs(search::Num(a)) * search::Den(b), right = abs(search::Num(b)) * search::Den(a);
    return (left > right) - (left < right);
}

// The decimal digits of round(|fraction| x 1e9 x 10^decimals).
std::string ScaledPpbDigits(const search::Rational& fraction, int decimals) {
    const unsigned long power = 9 + static_cast<unsigned long>(decimals);
    const SmallTerms t = SmallTermsOf(fraction);
    if (t.fits && power <= kMostSmallPower) return search::DecimalDigits(ScaledSmall(t, power));
    return search::DecimalText(ScaledExactly(fraction, search::TenToThe(power)));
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
    std::vector<SmallTerms> terms;
    terms.reserve(errors.size());
    for (const auto& e : errors) terms.push_back(SmallTermsOf(e));
    // The errors by magnitude, each once. The nearest plans come ranked by
    // their error already: checking that costs one comparison a plan, far
    // less than sorting exact rationals.
    auto compare = [&](std::size_t i, std::size_t j) {
        return CompareMagnitudes(terms[i], errors[i], terms[j], errors[j]);
    };
    std::vector<std::size_t> order;
    order.reserve(errors.size());
    bool sorted = true;
    for (std::size_t i = 0; i < errors.size() && sorted; ++i) {
        const int c = i == 0 ? -1 : compare(i - 1, i);
        sorted = c <= 0;
        if (c < 0) order.push_back(i);
    }
    if (!sorted) {
        order.resize(errors.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) { return compare(i, j) < 0; });
        order.erase(std::unique(order.begin(), order.end(), [&](std::size_t i, std::size_t j) { return compare(i, j) == 0; }),
                    order.end());
    }
    const bool allSmall = std::all_of(order.begin(), order.end(), [&](std::size_t i) { return terms[i].fits; });
    // However small the smallest error that is not zero, it never reads as
    // zero: as many decimals as that takes, past the usual most if need be.
    int nonZero = 3;
    auto smallest = std::find_if(order.begin(), order.end(), [&](std::size_t i) { return search::Sign(errors[i]) != 0; });
    if (smallest != order.end())
        while (ScaledPpbDigits(errors[*smallest], nonZero) == "0") ++nonZero;
    // Telling every two errors apart takes at most this many decimals.
    constexpr int kMost = 40;
    for (int d = nonZero; d < kMost; ++d) {
        const unsigned long power = 9 + static_cast<unsigned long>(d);
        bool enough = true;
        if (allSmall && power <= kMostSmallPower) {
            u128 previous = 0;
            for (std::size_t k = 0; k < order.size() && enough; ++k) {
                const u128 s = ScaledSmall(terms[order[k]], power);
                enough = k == 0 || s != previous;
                previous = s;
            }
        } else {
            const search::Integer scale = search::TenToThe(power);
            search::Integer previous = -1;
            for (std::size_t k = 0; k < order.size() && enough; ++k) {
                search::Integer s = ScaledExactly(errors[order[k]], scale);
                enough = s != previous;
                previous = std::move(s);
            }
        }
        if (enough) return d;
    }
    return std::max(kMost, nonZero);
}

std::string PpbText(const search::Rational& fraction, int decimals) {
    if (search::Sign(fraction) == 0) return "0";
    std::string digits = ScaledPpbDigits(fraction, decimals);
    if (digits.size() <= static_cast<std::size_t>(decimals))
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    if (decimals > 0) digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    // A value that rounds to zero is shown without a sign.
    if (search::Sign(fraction) < 0 && digits.find_first_not_of("0.") != std::string::npos) digits.insert(0, "-");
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
        // FIN x N2 / N31 in lowest terms, in machine integers.
        const u128 product = u128(finHz_) * N2;
        const std::uint64_t common = std::gcd(static_cast<std::uint64_t>(product % N31), std::uint64_t{N31});
        return search::ExactText(product / common, N31 / common);
    }
    return search::ExactText(fin_ * search::Rational(search::Integer(static_cast<unsigned long>(N2))) / search::Rational(N31));
}

// The same terms: a cheaper test than Boost's comparison of rationals, and
// as good for a value kept in lowest terms.
bool SameTerms(const search::Rational& a, const search::Rational& b) {
    return search::Num(a) == search::Num(b) && search::Den(a) == search::Den(b);
}

const std::string& LastText::Exact(const search::Rational& value) {
    if (!kept_ || !SameTerms(value, last_)) {
        last_ = value;
        text_ = search::ExactText(value);
        kept_ = true;
    }
    return text_;
}

const std::string& LastText::Ppb(const search::Rational& fraction, int decimals) {
    if (!kept_ || !SameTerms(fraction, last_) || decimals != decimals_) {
        last_ = fraction;
        decimals_ = decimals;
        text_ = PpbText(fraction, decimals);
        kept_ = true;
    }
    return text_;
}

}  // namespace report
