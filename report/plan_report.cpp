/*
 * Turns typed arguments into a checked request, runs the searches on it and hands the result to
 * one writer. The steps have a fixed order: the exact search comes first, because its count
 * decides whether the nearest plans are listed, then the nearest plans, then the pick, which
 * counts in whichever list came out. A bad argument leaves as a UsageError that names it, before a
 * writer is called. The CSV of every exact plan takes a path of its own: the plans are only
 * counted here, and StreamCsv gets the request rather than a report.
 */
#include "report/plan_report.h"

#include <cstdint>

#include "report/messages.h"
#include "report/numbers.h"
#include "report/output.h"
#include "search/frequency_text.h"

namespace report {

namespace {

// A failed reading becomes a UsageError under the argument's name, so callers can use the returned
// value without a check.
search::Rational ReadFrequencyArgument(const std::string& name, const std::string& text, search::FrequencyKind kind) {
    search::FrequencyReading r = search::ReadFrequency(text, kind);
    if (!r.ok) throw UsageError(name, SafeMessage(r.error));
    return r.hertz;
}

// Zero is refused here, apart from ReadWhole's own errors: PickPlan subtracts 1 from a rank, and 0
// would wrap to a huge index.
std::size_t ReadCount(const std::string& name, const std::string& text, std::size_t most) {
    WholeReading r = ReadWhole(text, most);
    if (!r.ok) throw UsageError(name, Printable(text, 40) + ": " + r.error);
    if (r.value == 0) throw UsageError(name, Printable(text, 40) + ": must be at least 1");
    return static_cast<std::size_t>(r.value);
}

// The nearest plans, when they are asked for or there is no exact plan.
void SearchNearest(PlanReport& report) {
    const PlanRequest& q = report.request;
    // report.exact must be filled by now: a count of 0 brings in the nearest plans even without
    // --near.
    report.nearListed = q.near || report.exact.exactPlans == 0;
    if (!report.nearListed) return;
    report.near = search::FindNearestPlans(q.F1, q.F2, q.FIN, q.best, q.maxError, report.exact, q.limits);
    // One number of decimals is chosen from all the errors together, not row by row.
    std::vector<search::Rational> errors;
    for (const auto& n : report.near) errors.push_back(n.error);
    report.nearDecimals = PpbDecimals(errors);
}

// --max-error bounds the nearest plans only: when they are not listed, say
// so rather than drop the bound without a word.
void NoticeUnusedBound(const PlanRequest& q, bool exact) {
    if (q.maxError && exact && !q.near)
        ReportError("--max-error: not used: exact plans exist; it bounds the nearest plans, listed with --near");
}

}  // namespace

// The first bad argument throws, so the user sees one error at a time, F1 before F2 before FIN.
PlanRequest ReadPlanRequest(const PlanArguments& a) {
    PlanRequest q;
    q.F1 = ReadFrequencyArgument("F1", a.F1, search::FrequencyKind::Output);
    q.F2 = ReadFrequencyArgument("F2", a.F2, search::FrequencyKind::Output);
    q.FIN = ReadFrequencyArgument("FIN", a.FIN, search::FrequencyKind::Input);
    q.best = ReadCount("--best", a.best, kMostListed);
    q.all = a.all;
    if (a.format == "text") q.format = Format::Text;
    else if (a.format == "json") q.format = Format::Json;
    else if (a.format == "csv") q.format = Format::Csv;
    else throw UsageError("--format", Printable(a.format, 40) + ": must be text, json or csv");
    q.near = a.near;
    if (a.maxError) {
        PpbReading r = ReadPpb(*a.maxError);
        if (!r.ok) throw UsageError("--max-error", Printable(*a.maxError, 40) + ": " + r.error);
        q.maxError = r.fraction;
        // As typed, in full: a number that was read holds only digits, a
        // point, an exponent and its sign, so cutting it would only change it.
        q.maxErrorPpb = Printable(*a.maxError, a.maxError->size());
    }
    if (!a.where.empty()) {
        WhereReading w = ReadWhere(a.where);
        if (!w.ok) throw UsageError("--where", w.error);
        q.limits = std::move(w.limits);
        q.where = std::move(w.items);
    }
    q.registers = a.registers;
    // Without --pick the default of 1 stands, so --registers alone shows the first plan of its
    // list.
    if (a.pick) {
        if (!a.registers) throw UsageError("--pick", "chooses the plan for --registers; give --registers too");
        q.pick = ReadCount("--pick", *a.pick, kMostListed);
    }
    if (q.format == Format::Csv && q.registers)
        throw UsageError("--registers", "not with --format csv: the register text stands alone "
                                        "(--format text) or goes into the JSON (--format json)");
    // Refused because WritePlanReport streams every plan only without --near.
    if (q.format == Format::Csv && q.all && q.near)
        throw UsageError("--all", "with --near, the CSV holds the nearest plans, as many as --best N says");
    return q;
}

std::string NoPlanText(search::NoPlanReason reason) {
    switch (reason) {
        case search::NoPlanReason::NoOutputSetting:
            return "no output setting puts the VCO in its window (4.85 GHz to 5.67 GHz)";
        case search::NoPlanReason::NoInputSetting:
            return "no input setting reaches the VCO of any output setting";
        case search::NoPlanReason::None:
            break;
    }
    // Reached for None. The switch has no default label, so that a compiler can warn about a
    // reason without a case.
    return "";
}

std::string NoPlanSentence(const PlanReport& report) {
    // With --where the reason is left out. Both sentences must start with "n":
    // WriteRegisterListing replaces that letter by a capital.
    if (!report.request.where.empty()) return "no exact plan meets --where " + WhereText(report.request.where);
    return "no exact plan: " + NoPlanText(report.exact.reason);
}

// `pick` must be at least 1, which ReadCount ensures for --pick. A throw leaves an earlier pick in
// place.
void PickPlan(PlanReport& report, std::size_t pick) {
    // --pick counts in the list shown last: the nearest plans when they are
    // listed, otherwise the best exact plans.
    const std::size_t listed = report.nearListed ? report.near.size() : report.exact.best.size();
    // A list as long as --best may have been cut there, hence the hint. With ten plans listed
    // under --best 10, --pick 12 gives "12 is beyond the list of 10 plans (a larger --best lists
    // more)"; with seven listed there is no hint.
    if (listed > 0 && pick > listed) {
        std::string what = std::to_string(pick) + " is beyond the list of " + std::to_string(listed) +
                           (listed == 1 ? " plan" : " plans");
        if (listed == report.request.best) what += " (a larger --best lists more)";
        throw UsageError("--pick", what);
    }
    // Clears an earlier pick, so that an empty list leaves `picked` unset, which
    // WriteRegisterListing tests.
    report.picked.reset();
    if (listed > 0) {
        report.pickedRank = pick;
        report.pickedNear = report.nearListed;
        report.picked = report.nearListed ? report.near[pick - 1].plan : report.exact.best[pick - 1];
    }
}

PlanReport SearchPlans(const PlanRequest& q) {
    PlanReport report;
    report.request = q;
    // --all lifts only the second of the two limits; the first stays at --best.
    report.exact = search::FindExactPlans(q.F1, q.F2, q.FIN, q.best, q.all ? SIZE_MAX : q.best, q.limits);
    SearchNearest(report);
    if (q.registers) PickPlan(report, q.pick);
    return report;
}

bool WritePlanReport(const PlanArguments& arguments, Output& out) {
    PlanReport report;
    report.request = ReadPlanRequest(arguments);
    // A reference into `report`: the assignment from SearchPlans below replaces what it refers to,
    // but with an equal request, as SearchPlans starts by copying q.
    const PlanRequest& q = report.request;

    if (q.format == Format::Csv && q.all && !q.near) {
        // Count first (fast, nothing listed): with no exact plan the CSV
        // holds the nearest plans instead, under their own header.
        report.exact = search::FindExactPlans(q.F1, q.F2, q.FIN, 0, 0, q.limits);
        if (report.exact.exactPlans > 0) {
            NoticeUnusedBound(q, true);
            StreamCsv(q, out);
            return true;
        }
        SearchNearest(report);
    } else {
        report = SearchPlans(q);
    }
    const bool exact = report.exact.exactPlans > 0;
    NoticeUnusedBound(q, exact);

    switch (q.format) {
        case Format::Text:
            if (q.registers) WriteRegisterListing(report, out);
            else WriteText(report, out);
            break;
        case Format::Json:
            WriteJson(report, out);
            break;
        case Format::Csv:
            WriteCsv(report, out);
            break;
    }
    // Also true when --near listed the nearest plans: it tells whether exact plans exist, not
    // which list was shown.
    return exact;
}

}  // namespace report
