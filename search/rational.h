// The exact numbers of the search: Integer and Rational, and the few
// operations on them that the two back ends spell differently.
//
// Two back ends give the same values: GMP's C++ classes (the default on
// Linux), and Boost.Multiprecision's cpp_int and cpp_rational (header only;
// chosen with GPSDO_PORTABLE_RATIONAL, and the only choice where GMP is not
// at hand: Windows, WebAssembly). Code outside this file and its two back-end
// headers names neither library.
//
// Every Rational the search keeps is in reduced form with a positive
// denominator. Boost's type is always reduced; GMP's is reduced by every
// arithmetic operation but not by the two-integer constructor, which is why
// Canonicalize exists.
#pragma once

#if GPSDO_PORTABLE_RATIONAL
#include "search/rational_boost.h"
#else
#include "search/rational_gmp.h"
#endif
