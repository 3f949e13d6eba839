/*
 * Turns a set of dividers and an input frequency into the frequencies they give and a list of
 * sentences naming each broken rule. CheckPlan tests the dividers first, then works down from FIN
 * through f3 and the VCO to the outputs, stopping where a zero would be divided by. Its messages
 * are built from the text helpers, which work in exact integers and rationals throughout, so no
 * value passes through floating point. The helpers expect non-negative input; the public readers
 * reduce the fraction and take off the sign before calling them.
 */
#include "search/plan_check.h"

#include <cstdlib>
#include <string>

namespace search {

namespace {

// Decimal digits of a non-negative integer in groups of three: 5,670,000,000.
std::string GroupedDigits(const Integer& value) {
    const std::string digits = DecimalText(value);
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in when the digits still to come, this one included, are a multiple of
        // three: for 5670 that is at i = 1, where 3 remain. The test i > 0 keeps 567 from becoming
        // ",567".
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The exact decimal of value >= 0 when it terminates: the integer part
// grouped (unless told otherwise), the fraction without trailing zeros.
bool TerminatingDecimal(const Rational& value, std::string& out, bool grouped = true) {
    Integer den = Den(value);
    unsigned twos = 0, fives = 0;
    while (DivisibleBy(den, 2)) { den /= 2; ++twos; }
    while (DivisibleBy(den, 5)) { den /= 5; ++fives; }
    // A fraction terminates only if its denominator has no prime factors but 2 and 5. The value
    // must be reduced, or 3/6 would fail here although it is 0.5. On false, `out` is left
    // untouched.
    if (den != 1) return false;
    // The larger count is the fewest places that make the denominator divide the scale: 40 = 2^3 *
    // 5 needs 3 places, and 1000 / 40 = 25 leaves no remainder.
    const unsigned places = twos > fives ? twos : fives;
    const Integer scale = TenToThe(places);
    const Integer scaled = Num(value) * (scale / Den(value));
    const Integer whole = scaled / scale;
    out = grouped ? GroupedDigits(whole) : DecimalText(whole);
    if (places > 0) {
        std::string fraction = DecimalText(Integer(scaled - whole * scale));
        // Puts back the leading zeros an integer loses: 1/20 has scale 100 and scaled 5, so "5"
        // becomes "05" and the result 0.05.
        fraction.insert(0, places - fraction.size(), '0');
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        if (!fraction.empty()) out += "." + fraction;
    }
    return true;
}

// A recurring value >= 0 to read it by: its decimal to three places,
// rounded half up.
std::string AboutText(const Rational& value, bool grouped) {
    // Adding a half before the truncating division rounds half up: 2/3 gives 666.67 + 0.5, cut to
    // 667, hence 0.667.
    Rational rounded = value * 1000 + Rational(1, 2);
    const Integer thousandths = Num(rounded) / Den(rounded);
    std::string about;
    // The result can be ignored, since 1000 has only the factors 2 and 5, whether or not the
    // fraction is reduced.
    TerminatingDecimal(Rational(thousandths, 1000), about, grouped);
    return about;
}

}  // namespace

std::string ReadableExact(const Rational& valueIn) {
    Rational value(valueIn);
    Canonicalize(value);
    // The sign is handled here because the digit grouping would count a minus as a digit.
    if (Sign(value) < 0) return "-" + ReadableExact(Rational(-value));
    std::string text;
    if (TerminatingDecimal(value, text)) return text;
    return GroupedDigits(Num(value)) + "/" + GroupedDigits(Den(value)) +
           " (about " + AboutText(value, true) + ")";
}

std::string DecimalReading(const Rational& valueIn) {
    Rational value(valueIn);
    Canonicalize(value);
    if (Sign(value) < 0) {
        const std::string reading = DecimalReading(Rational(-value));
        // An empty reading means the decimal terminates, so it must not turn into a lone "-".
        return reading.empty() ? reading : "-" + reading;
    }
    std::string text;
    if (TerminatingDecimal(value, text)) return "";
    return AboutText(value, false);
}

std::string ReadableHertz(const Rational& value) {
    std::string text = ReadableExact(value);
    // This marker must match the text ReadableExact writes, or a recurring value would get its
    // unit only at the end.
    const std::size_t about = text.find(" (about ");
    if (about == std::string::npos) return text + " Hz";
    // "10,000,000/3 (about 3,333,333.333)" -> "10,000,000/3 Hz (about 3,333,333.333 Hz)"
    text.insert(text.size() - 1, " Hz");
    // The offset still holds, as the first insertion was made behind it.
    text.insert(about, " Hz");
    return text;
}

// Every rule is tested without an early return, so one call reports all that are broken. A divider
// that is out of range but not zero still yields its frequencies.
PlanCheck CheckPlan(const Plan& plan, bool hasNC2, const Rational& finIn) {
    Rational FIN(finIn);
    Canonicalize(FIN);  // GMP's arithmetic needs the reduced form
    PlanCheck check;
    const std::string lsMax = GroupedDigits(Integer(kLsMax));

    auto range = [&](const char* name, std::uint32_t value, std::uint32_t lo, std::uint32_t hi) {
        if (value < lo || value > hi) {
            check.broken.push_back(std::string(name) + " = " + GroupedDigits(Integer(value)) +
                                   ": must be " + GroupedDigits(Integer(lo)) + " to " +
                                   GroupedDigits(Integer(hi)));
        }
    };
    auto outputLs = [&](const char* name, std::uint32_t value) {
        if (!IsOutputLs(value)) {
            check.broken.push_back(std::string(name) + " = " + GroupedDigits(Integer(value)) +
                                   ": must be 1 or even, up to " + lsMax);
        }
    };

    if (Sign(FIN) <= 0) {
        check.broken.push_back("FIN = " + ReadableHertz(FIN) + ": must be greater than 0 Hz");
    }
    range("N31", plan.N31, 1, kN31Max);
    range("N2_HS", plan.N2_HS, kHsMin, kHsMax);
    if (!IsFeedbackLs(plan.N2_LS)) {
        check.broken.push_back("N2_LS = " + GroupedDigits(Integer(plan.N2_LS)) +
                               ": must be even, 2 to " + lsMax);
    }
    range("N1_HS", plan.N1_HS, kHsMin, kHsMax);
    outputLs("NC1_LS", plan.NC1_LS);
    if (hasNC2) outputLs("NC2_LS", plan.NC2_LS);

    // The frequencies, each as far as the dividers before it allow.
    if (Sign(FIN) > 0 && plan.N31 != 0) {
        check.f3 = F3Of(plan, FIN);
        if (!F3InWindow(*check.f3)) {
            check.broken.push_back("f3 = " + ReadableHertz(*check.f3) + ": must be " +
                                   GroupedDigits(Integer(kF3MinHz)) + " to " +
                                   ReadableHertz(Rational(Integer(kF3MaxHz))));
        }
        if (plan.N2_HS != 0 && plan.N2_LS != 0) {
            check.VCO = VcoOf(plan, FIN);
            if (*check.VCO < kVcoMinHz || *check.VCO > kVcoMaxHz) {
                check.broken.push_back("VCO = " + ReadableHertz(*check.VCO) + ": must be " +
                                       GroupedDigits(Integer(kVcoMinHz)) + " to " +
                                       ReadableHertz(Rational(Integer(kVcoMaxHz))));
            }
            // Each output depends on its own divider, so a zero NC1_LS leaves F1_actual empty
            // without affecting F2_actual.
            if (plan.N1_HS != 0 && plan.NC1_LS != 0) check.F1_actual = F1Of(plan, FIN);
            if (hasNC2 && plan.N1_HS != 0 && plan.NC2_LS != 0) check.F2_actual = F2Of(plan, FIN);
        }
    }
    return check;
}

}  // namespace search
