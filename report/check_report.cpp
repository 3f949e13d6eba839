/*
 * Turns the check's arguments into a CheckRequest, works out the plan's frequencies and errors as
 * exact rationals, and writes them as text or JSON. ReadCheckRequest throws at the first bad
 * argument, and CheckDividers needs a request whose plan is already filled. It gathers everything
 * in one CheckReport, which both writers only read, so the two formats show the same figures. The
 * kDividers table drives the reading and both writers, so its order is the order shown.
 */
#include "report/check_report.h"

#include <array>

#include <nlohmann/json.hpp>

#include "report/messages.h"
#include "report/numbers.h"
#include "report/output.h"
#include "search/chip.h"
#include "search/frequency_text.h"
#include "search/plan_check.h"

namespace report {

namespace {

using search::ExactText;

// Pairs the name typed and shown with a pointer to the Plan member, so loops can read or set a
// divider by index.
struct Divider {
    const char* name;
    std::uint32_t search::Plan::*field;
};
// NC2_LS must stay last: ReadSettings takes given.back() for it and leaves the last entry out of
// the missing names, and WriteCheckText skips the last entry when hasNC2 is false.
constexpr std::array<Divider, 6> kDividers = {{{"N31", &search::Plan::N31},
                                               {"N2_HS", &search::Plan::N2_HS},
                                               {"N2_LS", &search::Plan::N2_LS},
                                               {"N1_HS", &search::Plan::N1_HS},
                                               {"NC1_LS", &search::Plan::NC1_LS},
                                               {"NC2_LS", &search::Plan::NC2_LS}}};

// Folds only the ASCII letters, whatever the locale, so n2_hs=9 sets N2_HS.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// NAME=VALUE arguments into a plan; NC2_LS may be left out.
search::Plan ReadSettings(const std::vector<std::string>& settings, bool& hasNC2) {
    search::Plan plan;
    std::array<bool, kDividers.size()> given{};
    for (const std::string& s : settings) {
        // UsageError shows its subject as given, so the typed text passes through Printable before
        // a message can hold it.
        const std::string shown = Printable(s, 60);
        auto eq = s.find('=');
        if (eq == std::string::npos)
            throw UsageError(shown, "not NAME=VALUE (for example N31=5)");
        // Only the first '=' splits: N31=5=6 leaves the value "5=6", which ReadWhole refuses.
        std::string_view name(s.data(), eq);
        std::string_view value(s.data() + eq + 1, s.size() - eq - 1);
        std::size_t i = 0;
        while (i < kDividers.size() && !SameName(name, kDividers[i].name)) ++i;
        if (i == kDividers.size())
            throw UsageError(shown, "no such divider; the dividers are N31, N2_HS, N2_LS, N1_HS, NC1_LS and NC2_LS");
        // Goes by table index, so N31=5 n31=5 counts as given twice although the case differs and
        // the values agree.
        if (given[i]) throw UsageError(shown, std::string(kDividers[i].name) + " is given twice");
        // The limit makes the cast below lossless. A 0 is accepted as a reading.
        WholeReading r = ReadWhole(value, UINT32_MAX);
        if (!r.ok) throw UsageError(shown, r.error);
        plan.*(kDividers[i].field) = static_cast<std::uint32_t>(r.value);
        given[i] = true;
    }
    std::string missing;
    // Stops one short of the end, so NC2_LS is never called missing. Given only N31 and N1_HS, the
    // single message names N2_HS, N2_LS and NC1_LS together.
    for (std::size_t i = 0; i + 1 < kDividers.size(); ++i)
        if (!given[i]) missing += (missing.empty() ? "" : ", ") + std::string(kDividers[i].name);
    if (!missing.empty())
        throw UsageError("check", "missing " + missing + " (every divider but NC2_LS is needed)");
    hasNC2 = given.back();
    return plan;
}

std::string U(std::uint64_t n) { return std::to_string(n); }

std::string Frequency(const std::optional<search::Rational>& hz) {
    if (!hz) return "undefined (a divider is 0)";
    return ExactText(*hz) + " Hz = " + MegahertzText(*hz) + " MHz";
}

}  // namespace

// Goes through FIN, F1, F2, the format and then the dividers, so with several faults the user sees
// the first in that order.
CheckRequest ReadCheckRequest(const CheckArguments& a) {
    CheckRequest q;
    search::FrequencyReading fin = search::ReadFrequency(a.FIN, search::FrequencyKind::Input);
    if (!fin.ok) throw UsageError("--fin", SafeMessage(fin.error));
    q.FIN = fin.hertz;
    const std::optional<std::string>* wantedText[2] = {&a.F1, &a.F2};
    std::optional<search::Rational>* wanted[2] = {&q.F1, &q.F2};
    for (int k = 0; k < 2; ++k) {
        // The array's pointers are never null; the optional behind each tells whether the option
        // was given.
        if (!*wantedText[k]) continue;
        search::FrequencyReading f = search::ReadFrequency(**wantedText[k], search::FrequencyKind::Output);
        if (!f.ok) throw UsageError(k == 0 ? "--f1" : "--f2", SafeMessage(f.error));
        *wanted[k] = f.hertz;
    }
    if (a.format == "json") q.json = true;
    else if (a.format != "text")
        throw UsageError("--format", Printable(a.format, 40) + ": must be text or json");

    if (a.registers) {
        // Two sources for the same dividers are refused, so neither silently wins over the other.
        if (!a.settings.empty())
            throw UsageError(Printable(a.settings.front(), 60),
                             "give the dividers either as NAME=VALUE or with --registers, not both");
        q.fromRegisters = true;
    } else if (a.settings.empty()) {
        throw UsageError("check", "no dividers: give N31=... N2_HS=... N2_LS=... N1_HS=... NC1_LS=... "
                                  "[NC2_LS=...] or --registers FILE");
    } else {
        q.plan = ReadSettings(a.settings, q.hasNC2);
    }
    // With register text hasNC2 still has its default of true here, so this stops only NAME=VALUE
    // arguments that lack NC2_LS.
    if (q.F2 && !q.hasNC2) throw UsageError("--f2", "needs NC2_LS, the divider of output 2");
    return q;
}

CheckReport CheckDividers(const CheckRequest& q) {
    CheckReport r;
    r.request = q;
    r.check = search::CheckPlan(q.plan, q.hasNC2, q.FIN);
    const std::optional<search::Rational>* actual[2] = {&r.check.F1_actual, &r.check.F2_actual};
    const std::optional<search::Rational>* wanted[2] = {&q.F1, &q.F2};
    std::vector<search::Rational> errors;
    for (int k = 0; k < 2; ++k) {
        if (*wanted[k] && *actual[k]) {
            // Relative and signed, positive when the output is too high: 10000001 Hz for a wanted
            // 10000000 Hz gives 1/10000000, which is 100 ppb.
            r.error[k] = (**actual[k] - **wanted[k]) / **wanted[k];
            errors.push_back(*r.error[k]);
        }
    }
    // Both errors share one number of decimals, so they can be compared digit by digit. With no
    // errors the list is empty and the answer is 3.
    r.decimals = PpbDecimals(errors);
    return r;
}

void WriteCheckJson(const CheckReport& r, Output& out) {
    using json = nlohmann::ordered_json;
    const CheckRequest& q = r.request;
    const search::PlanCheck& c = r.check;
    // An undefined frequency becomes null, so its key is still there for a script to find.
    auto value = [](const std::optional<search::Rational>& v) { return v ? json(ExactText(*v)) : json(nullptr); };
    json j;
    for (const auto& d : kDividers) j[d.name] = q.plan.*(d.field);
    // The loop above has already set this key; assigning again replaces the value and keeps its
    // place among the dividers.
    if (!q.hasNC2) j["NC2_LS"] = nullptr;
    j["FIN"] = ExactText(q.FIN);
    j["f3"] = value(c.f3);
    j["VCO"] = value(c.VCO);
    j["F1_actual"] = value(c.F1_actual);
    j["F2_actual"] = value(c.F2_actual);
    const char* names[2] = {"F1", "F2"};
    const std::optional<search::Rational>* wanted[2] = {&q.F1, &q.F2};
    for (int k = 0; k < 2; ++k) {
        // The three keys of a wanted frequency appear only when it was asked for. If its output is
        // undefined, both error keys are null.
        if (!*wanted[k]) continue;
        j[names[k]] = ExactText(**wanted[k]);
        j[std::string(names[k]) + "_error"] = value(r.error[k]);
        j[std::string(names[k]) + "_error_ppb"] = r.error[k] ? json(PpbText(*r.error[k], r.decimals)) : json(nullptr);
    }
    j["broken"] = c.broken;
    // Same test as CheckReport::Holds, so "ok" agrees with what WriteCheckReport returns.
    j["ok"] = c.broken.empty();
    out << j.dump(2) << "\n";
}

void WriteCheckText(const CheckReport& r, Output& out) {
    const CheckRequest& q = r.request;
    const search::PlanCheck& c = r.check;
    std::string dividers;
    for (const auto& d : kDividers) {
        // Finds the last entry by its address, so d has to be a reference into the table; a copy
        // would never match.
        if (&d == &kDividers.back() && !q.hasNC2) continue;
        dividers += (dividers.empty() ? "" : ", ") + std::string(d.name) + " " + U(q.plan.*(d.field));
    }
    out << "Dividers  " << dividers << "\n";
    out << "FIN       " << Frequency(q.FIN) << "\n";
    out << "f3        " << Frequency(c.f3) << "\n";
    out << "VCO       " << Frequency(c.VCO) << "\n";
    // Padded to ten characters like the labels above, to keep the values in one column.
    const char* labels[2] = {"F1'       ", "F2'       "};
    const std::optional<search::Rational>* actual[2] = {&c.F1_actual, &c.F2_actual};
    const std::optional<search::Rational>* wanted[2] = {&q.F1, &q.F2};
    for (int k = 0; k < 2; ++k) {
        // Without NC2_LS there is no second output to show, and ReadCheckRequest has already
        // refused an F2 in that case.
        if (k == 1 && !q.hasNC2) continue;
        out << labels[k] << Frequency(*actual[k]);
        if (*wanted[k]) {
            out << "; wanted " << ExactText(**wanted[k]) << " Hz";
            // Missing when the output is undefined; the wanted value is then shown alone.
            if (r.error[k]) out << ", error " << PpbText(*r.error[k], r.decimals) << " ppb";
        }
        out << "\n";
    }
    if (c.broken.empty()) {
        out << "Every rule holds.\n";
    } else {
        out << (c.broken.size() == 1 ? "1 broken rule:\n" : U(c.broken.size()) + " broken rules:\n");
        for (const auto& b : c.broken) out << "  " << b << "\n";
    }
}

bool WriteCheckReport(const CheckRequest& request, Output& out) {
    const CheckReport r = CheckDividers(request);
    if (request.json) WriteCheckJson(r, out);
    else WriteCheckText(r, out);
    // Tells of the rules only; whether the writing worked is kept by Output.
    return r.Holds();
}

}  // namespace report
