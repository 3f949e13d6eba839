// Checking six dividers typed by hand against the chip's ranges.
#pragma once

#include "search/rational.h"

#include <optional>
#include <string>
#include <vector>

#include "search/chip.h"

namespace search {

// A divider of 0 leaves the frequencies after it undefined: those stay empty.
struct PlanCheck {
    std::optional<Rational> f3;
    std::optional<Rational> VCO;
    std::optional<Rational> F1_actual;
    std::optional<Rational> F2_actual;  // also empty when NC2_LS was not given
    // Every rule the dividers break, each with its allowed range, e.g.
    // "NC1_LS = 11: must be 1 or even, up to 1,048,576".
    std::vector<std::string> broken;
};

// NC2_LS is optional: a plan for one output only. A FIN that is not above
// zero is itself a broken rule, and leaves every frequency empty.
PlanCheck CheckPlan(const Plan& plan, bool hasNC2, const Rational& FIN);

// An exact value as a person reads it, digits grouped by commas: the decimal
// when it terminates ("5,670,000,000", "2,500.5"), otherwise the reduced
// fraction with its decimal to three places ("10,000,000/3 (about
// 3,333,333.333)").
std::string ReadableExact(const Rational& value);
// The decimal that ReadableExact shows beside a value that does not
// terminate, without the grouping: "3333333.333" for 10000000/3; empty for
// a value whose decimal terminates.
std::string DecimalReading(const Rational& value);
// The same with the unit: "1,000 Hz", "10,000,000/3 Hz (about 3,333,333.333 Hz)".
std::string ReadableHertz(const Rational& value);

}  // namespace search
