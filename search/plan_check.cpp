#include "search/plan_check.h"

#include <cstdlib>
#include <string>

namespace search {

namespace {

// Decimal digits of a non-negative integer in groups of three: 5,670,000,000.
std::string GroupedDigits(const mpz_class& value) {
    const std::string digits = value.get_str();
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The exact decimal of value >= 0 when it terminates: the integer part
// grouped, the fraction without trailing zeros.
bool TerminatingDecimal(const mpq_class& value, std::string& out) {
    mpz_class den = value.get_den();
    unsigned twos = 0, fives = 0;
    while (mpz_divisible_ui_p(den.get_mpz_t(), 2)) { den /= 2; ++twos; }
    while (mpz_divisible_ui_p(den.get_mpz_t(), 5)) { den /= 5; ++fives; }
    if (den != 1) return false;
    const unsigned places = twos > fives ? twos : fives;
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, places);
    const mpz_class scaled = value.get_num() * (scale / value.get_den());
    const mpz_class whole = scaled / scale;
    out = GroupedDigits(whole);
    if (places > 0) {
        std::string fraction = mpz_class(scaled - whole * scale).get_str();
        fraction.insert(0, places - fraction.size(), '0');
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        if (!fraction.empty()) out += "." + fraction;
    }
    return true;
}

}  // namespace

std::string ReadableExact(const mpq_class& value) {
    if (sgn(value) < 0) return "-" + ReadableExact(mpq_class(-value));
    std::string text;
    if (TerminatingDecimal(value, text)) return text;
    // A recurring value: the exact fraction, and its decimal to three places
    // (rounded half up) to read it by.
    mpq_class rounded = value * 1000 + mpq_class(1, 2);
    const mpz_class thousandths = rounded.get_num() / rounded.get_den();
    std::string about;
    TerminatingDecimal(mpq_class(thousandths, 1000), about);
    return GroupedDigits(value.get_num()) + "/" + GroupedDigits(value.get_den()) +
           " (about " + about + ")";
}

std::string ReadableHertz(const mpq_class& value) {
    std::string text = ReadableExact(value);
    const std::size_t about = text.find(" (about ");
    if (about == std::string::npos) return text + " Hz";
    // "10,000,000/3 (about 3,333,333.333)" -> "10,000,000/3 Hz (about 3,333,333.333 Hz)"
    text.insert(text.size() - 1, " Hz");
    text.insert(about, " Hz");
    return text;
}

PlanCheck CheckPlan(const Plan& plan, bool hasNC2, const mpq_class& FIN) {
    PlanCheck check;
    const std::string lsMax = GroupedDigits(mpz_class(kLsMax));

    auto range = [&](const char* name, std::uint32_t value, std::uint32_t lo, std::uint32_t hi) {
        if (value < lo || value > hi) {
            check.broken.push_back(std::string(name) + " = " + GroupedDigits(mpz_class(value)) +
                                   ": must be " + GroupedDigits(mpz_class(lo)) + " to " +
                                   GroupedDigits(mpz_class(hi)));
        }
    };
    auto outputLs = [&](const char* name, std::uint32_t value) {
        if (!(value == 1 || (value % 2 == 0 && value >= 2 && value <= kLsMax))) {
            check.broken.push_back(std::string(name) + " = " + GroupedDigits(mpz_class(value)) +
                                   ": must be 1 or even, up to " + lsMax);
        }
    };

    if (sgn(FIN) <= 0) {
        check.broken.push_back("FIN = " + ReadableHertz(FIN) + ": must be greater than 0 Hz");
    }
    range("N31", plan.N31, 1, kN31Max);
    range("N2_HS", plan.N2_HS, kHsMin, kHsMax);
    if (!(plan.N2_LS % 2 == 0 && plan.N2_LS >= 2 && plan.N2_LS <= kLsMax)) {
        check.broken.push_back("N2_LS = " + GroupedDigits(mpz_class(plan.N2_LS)) +
                               ": must be even, 2 to " + lsMax);
    }
    range("N1_HS", plan.N1_HS, kHsMin, kHsMax);
    outputLs("NC1_LS", plan.NC1_LS);
    if (hasNC2) outputLs("NC2_LS", plan.NC2_LS);

    // The frequencies, each as far as the dividers before it allow.
    if (sgn(FIN) > 0 && plan.N31 != 0) {
        check.f3 = F3Of(plan, FIN);
        if (*check.f3 < kF3MinHz || *check.f3 > kF3MaxHz) {
            check.broken.push_back("f3 = " + ReadableHertz(*check.f3) + ": must be " +
                                   GroupedDigits(mpz_class(kF3MinHz)) + " to " +
                                   ReadableHertz(mpq_class(mpz_class(kF3MaxHz))));
        }
        if (plan.N2_HS != 0 && plan.N2_LS != 0) {
            check.VCO = VcoOf(plan, FIN);
            if (*check.VCO < kVcoMinHz || *check.VCO > kVcoMaxHz) {
                check.broken.push_back("VCO = " + ReadableHertz(*check.VCO) + ": must be " +
                                       GroupedDigits(mpz_class(kVcoMinHz)) + " to " +
                                       ReadableHertz(mpq_class(mpz_class(kVcoMaxHz))));
            }
            if (plan.N1_HS != 0 && plan.NC1_LS != 0) check.F1_actual = F1Of(plan, FIN);
            if (hasNC2 && plan.N1_HS != 0 && plan.NC2_LS != 0) check.F2_actual = F2Of(plan, FIN);
        }
    }
    return check;
}

}  // namespace search
