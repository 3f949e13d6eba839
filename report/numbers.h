// Numbers the report reads from the fields as typed (counts, whole dividers,
// a bound in ppb; frequencies are search::ReadFrequency's) and writes (errors
// in ppb, grouped counts, exact values fast).
#pragma once

#include "search/rational.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/frequency_text.h"

namespace report {

struct WholeReading {
    bool ok = false;
    std::uint64_t value = 0;
    std::string error;  // when not ok, e.g. "not a whole number" (no echo of the text)
};

// A whole number in decimal digits only ("1296"; no sign, point, exponent,
// spaces or grouping), at most `max`.
WholeReading ReadWhole(std::string_view text, std::uint64_t max);

struct PpbReading {
    bool ok = false;
    search::Rational fraction;  // the bound as a fraction: ppb / 1e9
    std::string error;
};

// A bound in parts per billion: a decimal with optional point and exponent
// ("100", "0.5", "1e3"), zero or more, read exactly.
PpbReading ReadPpb(std::string_view text);

// Errors in parts per billion as text with a fixed number of decimals, the
// fewest (at least 3) that tell apart every two different errors of a list
// (up to 40) and show every error that is not zero as not zero (however many
// that takes).
int PpbDecimals(const std::vector<search::Rational>& errors);
// `fraction` (a relative error, may be negative) x 1e9, rounded to
// `decimals` places, half away from zero; exactly 0 is "0", and a value
// that rounds to zero has no sign.
std::string PpbText(const search::Rational& fraction, int decimals);

// 11646105 -> "11,646,105", for counts in sentences.
std::string Grouped(std::uint64_t n);

// An exact value in MHz: the hertz value / 10^6, as search::ExactText writes.
std::string MegahertzText(const search::Rational& hertz);

// search::ExactText for the two values of every listed plan, f3 = FIN / N31
// and VCO = FIN x N2 / N31, in machine integers for a whole number of hertz
// and the last f3 kept, since the ranking keeps N31 for long runs. Gives
// the same text as search::ExactText.
class PlanValueText {
public:
    explicit PlanValueText(const search::Rational& FIN);
    const std::string& F3(std::uint32_t N31);
    std::string Vco(std::uint64_t N2, std::uint32_t N31);

private:
    search::Rational fin_;
    bool finWhole_ = false;       // FIN is a whole number below 2^64
    std::uint64_t finHz_ = 0;
    std::uint32_t lastN31_ = 0;
    std::string lastF3_;
};

// The text of a run of values, made once for the run: the nearest plans
// come in runs of equal F1', F2' and error. Each column keeps its own.
class LastText {
public:
    // search::ExactText(value).
    const std::string& Exact(const search::Rational& value);
    // PpbText(fraction, decimals).
    const std::string& Ppb(const search::Rational& fraction, int decimals);

private:
    bool kept_ = false;
    search::Rational last_;
    int decimals_ = 0;
    std::string text_;
};

}  // namespace report
