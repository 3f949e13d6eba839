// Reading a frequency typed on the command line into an exact rational,
// never through a binary float.
//
//   24.576   1.2288e7   -> decimals, with optional sign, point and exponent
//   200/3               -> a fraction of two such decimals
//   10MHz  24.576 mhz   -> an optional unit, any case: Hz, kHz, MHz, GHz, k, M, G
//
// A number without a unit follows the prompts' megahertz rule: below 500 an
// output frequency is in MHz, below 800 an input frequency is; otherwise it
// is in hertz.
#pragma once

#include "search/rational.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace search {

enum class FrequencyKind { Output, Input };

struct FrequencyReading {
    bool ok = false;
    Rational hertz;    // when ok: the exact value, greater than zero
    std::string error;  // when not ok: what is wrong, e.g. "not a number: 12..5"
};

// A value that is not above zero is refused, and so is one typed with a
// leading minus, such as -1/-3.
// Blanks are spaces and tabs, and the no-break spaces U+00A0, U+202F and
// U+2009 in UTF-8 (as copied from a datasheet or a web page), read as spaces.
FrequencyReading ReadFrequency(std::string_view text, FrequencyKind kind);

// A decimal at text[pos...]: [+-] digits [. digits] [e [+-] digits], with at
// least one digit before the exponent, at most 1000 digits and an exponent
// of at most 1000 either way, read exactly. On Ok, and on TooManyDigits and
// ExponentTooLarge, pos is just past it; otherwise pos is unchanged.
enum class DecimalStatus { Ok, NotNumber, ExponentWithoutDigits, TooManyDigits, ExponentTooLarge };
DecimalStatus ReadDecimal(std::string_view text, std::size_t& pos, Rational& value);

// The length in bytes of the blank at text[pos], 0 when there is none.
std::size_t BlankLength(std::string_view text, std::size_t pos);

// An exact value in hertz as text: the decimal when it terminates
// ("24576000", "66666666.5"), otherwise the reduced fraction ("200000000/3").
std::string ExactText(const Rational& value);
// The same for num / den given in machine integers, in lowest terms
// (den > 0), as a plan's values mostly are: no exact arithmetic.
std::string ExactText(unsigned __int128 num, std::uint64_t den);

// The decimal digits of x.
std::string DecimalDigits(unsigned __int128 x);

}  // namespace search
