// The order of plans, best first, that every list of plans follows.
//
// Between two plans of the same error: f3 highest (N31 lowest), then N1_HS
// highest, then the VCO nearest the middle of its window (kVcoMidHz), then
// N2_HS highest, then the lower VCO (two VCOs can lie equally far from the
// middle), then NC1_LS and NC2_LS lowest (plans of the nearest search that
// share all of the above). The exact plans all have error zero, and the
// exact search ranks them by a packed key that encodes this same order
// (exact/exact_search.cpp); its tests check the two against each other.
#pragma once

#include "search/chip.h"

namespace search {

// True when plan a ranks before plan b. The three comparisons that need the
// arithmetic of the caller are given as callables returning <0, 0 or >0 for
// a against b, asked only when the keys before them are equal: the error,
// the distance of the VCO from the middle, and the VCO itself.
template <class CompareError, class CompareDistance, class CompareVco>
inline bool RanksBefore(const Plan& a, const Plan& b, CompareError&& error, CompareDistance&& distance,
                        CompareVco&& vco) {
    if (int c = error()) return c < 0;
    if (a.N31 != b.N31) return a.N31 < b.N31;
    if (a.N1_HS != b.N1_HS) return a.N1_HS > b.N1_HS;
    if (int c = distance()) return c < 0;
    if (a.N2_HS != b.N2_HS) return a.N2_HS > b.N2_HS;
    if (int c = vco()) return c < 0;
    if (a.NC1_LS != b.NC1_LS) return a.NC1_LS < b.NC1_LS;
    return a.NC2_LS < b.NC2_LS;
}

}  // namespace search
