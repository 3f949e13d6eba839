/*
 * Turns constraints such as N1_HS=5,7 into limits for the search, together with items that can be
 * printed back. ReadWhere takes the constraints one at a time: it splits at the equals sign,
 * matches the name, then reads a frequency or a divider. The result is intersected with what
 * earlier constraints on the same name left, so limits only get tighter. Reading stops at the
 * first constraint that is malformed, breaks a chip rule or leaves nothing. Small helpers hold the
 * chip's rules on dividers, and WhereText joins the items into one line.
 */
#include "report/where.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "report/messages.h"
#include "report/numbers.h"
#include "search/chip_ranges.h"
#include "search/frequency_text.h"

namespace report {

namespace {

using search::DividerLimit;
using search::Rational;
using u32 = std::uint32_t;

// The values index firstOf in ReadWhere, which has eight slots. A new name needs a slot there, a
// row in kNames and a mention in ReadWhere's list of names; a new divider also needs its case in
// LimitOf.
enum class Name { N31, N2_HS, N2_LS, N1_HS, NC1_LS, NC2_LS, f3, VCO };

struct NameInfo {
    Name name;
    const char* text;
};
constexpr NameInfo kNames[] = {{Name::N31, "N31"},       {Name::N2_HS, "N2_HS"},   {Name::N2_LS, "N2_LS"},
                               {Name::N1_HS, "N1_HS"},   {Name::NC1_LS, "NC1_LS"}, {Name::NC2_LS, "NC2_LS"},
                               {Name::f3, "f3"},         {Name::VCO, "VCO"}};

// Folds A to Z alone, whatever the locale, so n31 matches N31. A blank before the equals sign
// makes the lengths differ and the name unknown.
bool SameBlind(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The chip's rule on one divider: the message when `value` breaks it.
std::optional<std::string> DividerRule(Name name, const char* text, std::uint64_t value, bool end) {
    const std::string n = text;
    switch (name) {
        case Name::N31:
            if (value < 1 || value > search::kN31Max) return n + " is 1 to " + std::to_string(search::kN31Max);
            break;
        case Name::N2_HS:
        case Name::N1_HS:
            if (value < search::kHsMin || value > search::kHsMax)
                return n + " is " + std::to_string(search::kHsMin) + " to " + std::to_string(search::kHsMax);
            break;
        case Name::N2_LS:
            if (value < 2 || value > search::kLsMax) return n + " is even, 2 to " + std::to_string(search::kLsMax);
            // Parity is not asked of the end of a range: N2_LS=3.. may start at 3 and then means 4
            // and up, while 3 as a value is refused.
            if (!end && value % 2 != 0) return n + " is even";
            break;
        case Name::NC1_LS:
        case Name::NC2_LS:
            if (value < 1 || value > search::kLsMax) return n + " is 1 or even, up to " + std::to_string(search::kLsMax);
            if (!end && value != 1 && value % 2 != 0) return n + " is 1 or even";
            break;
        default:
            break;
    }
    return std::nullopt;
}

// The strict form, parity included. The message is built without a name and thrown away.
bool DividerValid(Name name, u32 value) {
    return !DividerRule(name, "", value, false).has_value();
}

// True when some value the chip allows meets the limit.
bool AllowsAny(Name name, const DividerLimit& d) {
    // A list is kept whole beside lo and hi when constraints are combined, so its values still
    // have to pass Allows as well as the chip's rule.
    if (!d.only.empty()) {
        return std::any_of(d.only.begin(), d.only.end(),
                           [&](u32 v) { return d.Allows(v) && DividerValid(name, v); });
    }
    if (d.lo > d.hi) return false;
    // Within a range, the chip's values are every whole number, every even
    // one, or 1 and every even one: two consecutive candidates suffice.
    const std::uint64_t least = name == Name::N1_HS || name == Name::N2_HS ? search::kHsMin
                                : name == Name::N2_LS                        ? 2
                                                                             : 1;
    const std::uint64_t from = std::max<std::uint64_t>(d.lo, least);
    // For N2_LS=3..3 the loop tries 3, which is odd, and stops because 4 is above hi: nothing is
    // left. With 3..4 it finds 4. The counter has 64 bits, so from + 2 cannot wrap near the top of
    // u32.
    for (std::uint64_t v = from; v <= d.hi && v <= from + 2; ++v) {
        if (DividerValid(name, static_cast<u32>(v))) return true;
    }
    return false;
}

// For dividers only: f3 and VCO would fall into the default and return NC2_LS. ReadWhere finishes
// with frequencies before it calls this.
DividerLimit& LimitOf(search::PlanLimits& l, Name name) {
    switch (name) {
        case Name::N31: return l.N31;
        case Name::N2_HS: return l.N2_HS;
        case Name::N2_LS: return l.N2_LS;
        case Name::N1_HS: return l.N1_HS;
        case Name::NC1_LS: return l.NC1_LS;
        default: return l.NC2_LS;
    }
}

// A unit ends the text (blanks aside): 2MHz, 5.5 GHz, 2k; not 1e6.
bool HasUnitLetter(std::string_view text) {
    // Looks at the last character that is not a blank or tab, and accepts any letter; whether it
    // is a real unit is left to ReadFrequency.
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    if (end == 0) return false;
    const char c = text[end - 1];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// The Hz is added to every frequency because ReadWhere refuses one without a unit. A missing end
// stays empty, so a range with only a high of 100 gives N31=..100.
std::string WhereItem::Text() const {
    auto shown = [&](const std::string& v) { return frequency ? v + "Hz" : v; };
    std::string text;
    if (!values.empty()) {
        for (std::size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + shown(values[i]);
    } else {
        text = (low ? shown(*low) : "") + ".." + (high ? shown(*high) : "");
    }
    return name + "=" + text;
}

std::string WhereText(const std::vector<WhereItem>& items) {
    std::string line;
    for (const WhereItem& item : items) line += (line.empty() ? "" : " ") + item.Text();
    return line;
}

// With no constraints the result is ok and the limits are as PlanLimits starts them.
WhereReading ReadWhere(const std::vector<std::string>& constraints) {
    WhereReading r;
    // What each name was first limited by, for the message when later ones
    // leave nothing.
    std::string firstOf[8];
    for (const std::string& constraint : constraints) {
        const std::string shown = Printable(constraint, 60);
        // Returns a copy of r with ok still false. Limits and items of earlier constraints may
        // remain in it, so test ok before using them.
        auto fail = [&](const std::string& what) {
            r.error = shown + ": " + what;
            return r;
        };
        const std::size_t eq = constraint.find('=');
        if (eq == std::string::npos) return fail("needs NAME=VALUE, a range LOW..HIGH or a list A,B,C");
        const std::string_view nameText = std::string_view(constraint).substr(0, eq);
        const std::string_view value = std::string_view(constraint).substr(eq + 1);
        const NameInfo* info = nullptr;
        for (const NameInfo& n : kNames) {
            if (SameBlind(nameText, n.text)) info = &n;
        }
        if (info == nullptr) return fail("no such name; the names are N31, N2_HS, N2_LS, N1_HS, NC1_LS, NC2_LS, f3, VCO");
        if (value.empty()) return fail("needs a value, a range LOW..HIGH or a list A,B,C");
        const Name name = info->name;
        const std::string n = info->text;
        WhereItem item;
        item.name = n;
        item.frequency = name == Name::f3 || name == Name::VCO;
        // One dot is a decimal point and two make a range, so 5.5GHz is a value and 5GHz..5.5GHz a
        // range.
        const std::size_t dots = value.find("..");
        const bool range = dots != std::string_view::npos;
        const bool list = value.find(',') != std::string_view::npos;
        if (range && list) return fail("a value, a range or a list, not a range in a list");

        if (item.frequency) {
            if (list) return fail(n + " takes a value or a range, not a list");
            const Rational chipLo = name == Name::f3 ? Rational(search::Integer(search::kF3MinHz))
                                                     : Rational(search::Integer(search::kVcoMinHz));
            const Rational chipHi = name == Name::f3 ? Rational(search::Integer(search::kF3MaxHz))
                                                     : Rational(search::Integer(search::kVcoMaxHz));
            // These figures are written out by hand, apart from the kF3 and kVco constants
            // compared below; change them together.
            const std::string window = name == Name::f3 ? n + " is 2 kHz to 2 MHz" : n + " is 4.85 GHz to 5.67 GHz";
            std::optional<Rational> lo, hi;
            std::string problem;
            auto read = [&](std::string_view text, std::optional<Rational>& into) {
                // An empty text is an open end and leaves the optional unset. A lone value cannot
                // be empty here, as that was refused above, so lo is set when it is read.
                if (text.empty()) return true;
                if (!HasUnitLetter(text)) {
                    problem = n + " needs a unit: Hz, kHz, MHz or GHz";
                    return false;
                }
                search::FrequencyReading f = search::ReadFrequency(text, search::FrequencyKind::Input);
                if (!f.ok) {
                    problem = SafeMessage(f.error);
                    return false;
                }
                if (f.hertz < chipLo || f.hertz > chipHi) {
                    problem = window;
                    return false;
                }
                into = f.hertz;
                return true;
            };
            if (range) {
                const std::string_view a = value.substr(0, dots), b = value.substr(dots + 2);
                if (a.empty() && b.empty()) return fail("a range needs at least one end");
                if (!read(a, lo) || !read(b, hi)) return fail(problem);
                if (lo && hi && *lo > *hi) return fail("the low end is above the high end");
                if (lo) item.low = search::ExactText(*lo);
                if (hi) item.high = search::ExactText(*hi);
            } else {
                if (!read(value, lo)) return fail(problem);
                // A single value becomes a range of no width: f3=2MHz sets both the minimum and
                // the maximum.
                hi = lo;
                item.values.push_back(search::ExactText(*lo));
            }
            std::optional<Rational>& minimum = name == Name::f3 ? r.limits.f3Min : r.limits.vcoMin;
            std::optional<Rational>& maximum = name == Name::f3 ? r.limits.f3Max : r.limits.vcoMax;
            // Moves a bound inwards only: after f3=..1MHz, a later f3=..2MHz leaves the maximum at
            // 1 MHz.
            if (lo && (!minimum || *lo > *minimum)) minimum = lo;
            if (hi && (!maximum || *hi < *maximum)) maximum = hi;
            const int index = static_cast<int>(name);
            // A single constraint has its ends in order by now, so a conflict means an earlier one
            // on this name and firstOf is filled. f3=..10kHz followed by f3=20kHz.. ends here.
            if (minimum && maximum && *minimum > *maximum)
                return fail("with " + firstOf[index] + ", leaves no " + n);
            // The text must be taken before the item is moved into the list.
            if (firstOf[index].empty()) firstOf[index] = item.Text();
            r.items.push_back(std::move(item));
            continue;
        }

        // A divider.
        std::string problem;
        auto readWhole = [&](std::string_view text, bool end, u32& into) {
            const WholeReading w = ReadWhole(text, std::uint64_t{1} << 32);
            if (!w.ok) {
                problem = text.empty() ? "an empty value" : w.error;
                return false;
            }
            // The rule sees the 64-bit number before the cast to u32, so a number that is too
            // large is refused and not wrapped.
            if (auto rule = DividerRule(name, info->text, w.value, end)) {
                problem = *rule;
                return false;
            }
            into = static_cast<u32>(w.value);
            return true;
        };
        DividerLimit limit;
        if (range) {
            const std::string_view a = value.substr(0, dots), b = value.substr(dots + 2);
            if (a.empty() && b.empty()) return fail("a range needs at least one end");
            // An open end keeps the value that DividerLimit starts with.
            if (!a.empty() && !readWhole(a, true, limit.lo)) return fail(problem);
            if (!b.empty() && !readWhole(b, true, limit.hi)) return fail(problem);
            if (limit.lo > limit.hi) return fail("the low end is above the high end");
            if (!a.empty()) item.low = std::to_string(limit.lo);
            if (!b.empty()) item.high = std::to_string(limit.hi);
        } else {
            std::size_t from = 0;
            // A lone value is a list of one. A doubled or trailing comma gives an empty part, as
            // in 5,,7 or 5, and readWhole refuses it.
            for (;;) {
                const std::size_t comma = value.find(',', from);
                const std::string_view part = value.substr(from, comma == std::string_view::npos ? value.npos : comma - from);
                u32 v = 0;
                if (!readWhole(part, false, v)) return fail(problem);
                limit.only.push_back(v);
                if (comma == std::string_view::npos) break;
                from = comma + 1;
            }
            // Both unique and the set_intersection below need sorted values. The item shows them
            // in this order too: 11,5,5 reads back as 5,11.
            std::sort(limit.only.begin(), limit.only.end());
            limit.only.erase(std::unique(limit.only.begin(), limit.only.end()), limit.only.end());
            for (u32 v : limit.only) item.values.push_back(std::to_string(v));
        }
        // Intersect with what this name had.
        DividerLimit& have = LimitOf(r.limits, name);
        const int index = static_cast<int>(name);
        DividerLimit both;
        both.lo = std::max(have.lo, limit.lo);
        both.hi = std::min(have.hi, limit.hi);
        if (!have.only.empty() && !limit.only.empty()) {
            std::set_intersection(have.only.begin(), have.only.end(), limit.only.begin(), limit.only.end(),
                                  std::back_inserter(both.only));
            if (both.only.empty()) both.lo = 1, both.hi = 0;  // nothing: an empty list would allow all
        } else {
            // With one list at most, it is taken over unfiltered and lo and hi do the rest:
            // N1_HS=5,7,11 and then N1_HS=6.. keeps all three values with lo at 6.
            both.only = have.only.empty() ? limit.only : have.only;
        }
        // Checked before the limit is stored. A first constraint can fail by itself, as N2_LS=3..3
        // does, and then there is no earlier one to name.
        if (!AllowsAny(name, both)) {
            if (firstOf[index].empty()) return fail("leaves no " + n);
            return fail("with " + firstOf[index] + ", leaves no " + n);
        }
        have = both;
        if (firstOf[index].empty()) firstOf[index] = item.Text();
        r.items.push_back(std::move(item));
    }
    r.ok = true;
    return r;
}

}  // namespace report
