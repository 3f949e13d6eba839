// `--where NAME=VALUES`: the user's limits on the plans, read from text. The
// command line and the page read them here, so that both take the same
// constraints and give the same messages.
//
//   N1_HS=5        a value
//   NC1_LS=2..     a range, either end open: N31=..100, f3=1MHz..2MHz
//   N1_HS=5,7,11   a list (dividers only)
//
// Names are case-blind: N31, N2_HS, N2_LS, N1_HS, NC1_LS, NC2_LS, f3, VCO.
// f3 and VCO take frequencies read as F1, F2 and FIN are, but with a unit
// always (2MHz, 5.5GHz). Several constraints on one name all hold.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "search/plan_limits.h"

namespace report {

// One constraint as read, with its name as the program spells it.
struct WhereItem {
    std::string name;
    bool frequency = false;           // f3 or VCO: the values are exact hertz
    std::vector<std::string> values;  // a value or a list
    std::optional<std::string> low, high;  // a range: either end may be open
    // NAME=VALUES, the values as read back (frequencies as exact hertz with
    // their unit), safe to show and readable again as a constraint.
    std::string Text() const;
};

struct WhereReading {
    bool ok = false;
    search::PlanLimits limits;    // all the constraints at once
    std::vector<WhereItem> items;  // in the order given
    std::string error;  // when not ok: "N1_HS=12: N1_HS is 4 to 11", the text shown safely
};

WhereReading ReadWhere(const std::vector<std::string>& constraints);

// The constraints as one line of text: "N1_HS=5 NC1_LS=2..".
std::string WhereText(const std::vector<WhereItem>& items);

}  // namespace report
