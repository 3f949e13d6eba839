// The plan report for a person: aligned columns, no colours (the output is
// as readable in a pipe or a file as on a terminal).
#include <string>
#include <vector>

#include "report/captions.h"
#include "report/numbers.h"
#include "report/output.h"
#include "report/plan_report.h"
#include "report/register_text.h"
#include "report/table.h"
#include "search/frequency_text.h"

namespace report {

namespace {

using search::ExactText;

std::string U(std::uint64_t n) { return std::to_string(n); }

std::string HertzAndMegahertz(const search::Rational& hz) {
    return ExactText(hz) + " Hz = " + MegahertzText(hz) + " MHz";
}

// The labels are padded to five characters, so that the three frequencies start in the same
// column.
void WriteInputs(const PlanRequest& q, Output& out) {
    out << "F1   " << HertzAndMegahertz(q.F1) << "\n";
    out << "F2   " << HertzAndMegahertz(q.F2) << "\n";
    out << "FIN  " << HertzAndMegahertz(q.FIN) << "\n";
    if (!q.where.empty()) out << "Only plans with " << WhereText(q.where) << "\n";
}

// The cells must keep the order of kPlanHeader. Table does not check: it fills missing cells with
// nothing and ignores extra ones, so a cell added only here would push the later values under the
// wrong headings.
std::vector<std::string> PlanCells(const search::Plan& p, const search::Rational& FIN) {
    return {ExactText(search::F3Of(p, FIN)), U(p.N31),    U(p.N2_HS),  U(p.N2_LS),
            U(p.N1_HS),                      U(p.NC1_LS), U(p.NC2_LS), ExactText(search::VcoOf(p, FIN))};
}

// Shared by the tables of exact and nearest plans, which put their own columns around these eight.
const std::vector<std::string> kPlanHeader = {"f3 (Hz)", "N31",    "N2_HS",  "N2_LS",
                                              "N1_HS",   "NC1_LS", "NC2_LS", "VCO (Hz)"};

void WriteBestPlans(const PlanReport& r, Output& out) {
    const auto& e = r.exact;
    out << BestPlansCaption(e.best.size(), e.exactPlans, "--format csv --all lists them all") << "\n";
    std::vector<std::string> header = {"rank"};
    header.insert(header.end(), kPlanHeader.begin(), kPlanHeader.end());
    // Rows are held back until Write, since the width of a column is known only after its last
    // cell.
    Table t(header);
    std::size_t rank = 0;
    for (const auto& p : e.best) {
        // Ranks start at 1, so they are the numbers --pick takes when the nearest plans are not
        // listed.
        std::vector<std::string> row = {U(++rank)};
        auto cells = PlanCells(p, r.request.FIN);
        row.insert(row.end(), cells.begin(), cells.end());
        t.Add(std::move(row));
    }
    t.Write(out);
}

void WriteOutputSettings(const PlanReport& r, Output& out) {
    const auto& e = r.exact;
    out << OutputSettingsCaption(e.outputSettings.size(), e.outputSettingsCount, "--all lists them all") << "\n";
    Table t({"rank", "N1_HS", "NC1_LS", "NC2_LS", "VCO (Hz)", "inputs", "f3 (Hz)", "N31", "N2_HS", "N2_LS"});
    std::size_t rank = 0;
    for (const auto& s : e.outputSettings) {
        // Ten cells for the ten headings above. The input side comes from the setting's best plan,
        // and f3 is worked out from it: FIN 10 MHz with N31 5 gives 2000000.
        t.Add({U(++rank), U(s.setting.N1_HS), U(s.setting.NC1_LS), U(s.setting.NC2_LS), ExactText(s.setting.VCO),
               U(s.plans), ExactText(r.request.FIN / search::Rational(s.best.N31)), U(s.best.N31), U(s.best.N2_HS),
               U(s.best.N2_LS)});
    }
    t.Write(out);
}

void WriteNearPlans(const PlanReport& r, Output& out) {
    const PlanRequest& q = r.request;
    out << NearPlansCaption(r) << "\n";
    // An empty list gets its caption but no table, rather than a header with nothing below it.
    if (r.near.empty()) return;
    // Twelve columns: two before those of kPlanHeader and two after. The rows below are built in
    // the same order.
    std::vector<std::string> header = {"rank", "error (ppb)"};
    header.insert(header.end(), kPlanHeader.begin(), kPlanHeader.end());
    header.push_back("F1' (Hz)");
    header.push_back("F2' (Hz)");
    Table t(header);
    std::size_t rank = 0;
    for (const auto& n : r.near) {
        std::vector<std::string> row = {U(++rank), PpbText(n.error, r.nearDecimals)};
        auto cells = PlanCells(n.plan, q.FIN);
        row.insert(row.end(), cells.begin(), cells.end());
        row.push_back(ExactText(n.F1_actual));
        row.push_back(ExactText(n.F2_actual));
        t.Add(std::move(row));
    }
    t.Write(out);
}

}  // namespace

// With --near and exact plans both lists are written; with no exact plan only the nearest, as
// SearchNearest sets nearListed then. Each list brings the blank line before it, so none is left
// over at the end.
void WriteText(const PlanReport& r, Output& out) {
    const auto& e = r.exact;
    WriteInputs(r.request, out);
    out << "\n";
    out << SummaryCaption(r) << "\n";
    if (e.exactPlans > 0) {
        out << "\n";
        WriteBestPlans(r, out);
        out << "\n";
        WriteOutputSettings(r, out);
    }
    if (r.nearListed) {
        out << "\n";
        WriteNearPlans(r, out);
    }
}

// Expects a report that PickPlan has been through, as SearchPlans does for --registers.
void WriteRegisterListing(const PlanReport& r, Output& out) {
    const PlanRequest& q = r.request;
    // PickPlan leaves this empty when its list is empty. With --near and a tight --max-error that
    // can happen although exact plans exist, and then only the second sentence is written.
    // substr(1) drops the small "n" so that the first one starts with a capital.
    if (!r.picked) {
        // Nothing to program: say why, as the report would.
        if (r.exact.exactPlans == 0) out << "N" << NoPlanSentence(r).substr(1) << ".\n";
        out << "No plan" << (q.maxError ? " within " + q.maxErrorPpb + " ppb" : "") << ": no registers to show.\n";
        return;
    }
    const search::Plan& p = *r.picked;
    std::vector<std::string> comments;
    comments.push_back("gpsdo-dividers plan: F1 " + ExactText(q.F1) + " Hz, F2 " + ExactText(q.F2) + " Hz, FIN " +
                       ExactText(q.FIN) + " Hz");
    if (!q.where.empty()) comments.push_back("only plans with " + WhereText(q.where));
    if (r.pickedNear) {
        // pickedRank counts from 1, so rank 1 is near[0]. The index holds only while r.near is the
        // list PickPlan counted in.
        const auto& n = r.near[r.pickedRank - 1];
        comments.push_back("nearest plan " + U(r.pickedRank) + ": error " + PpbText(n.error, r.nearDecimals) +
                           " ppb, F1' " + ExactText(n.F1_actual) + " Hz, F2' " + ExactText(n.F2_actual) + " Hz");
    } else {
        // The total counts every exact plan, not only the ones --best lists, so it can be far
        // above the largest rank --pick accepts.
        comments.push_back("exact plan " + U(r.pickedRank) + " of " + Grouped(r.exact.exactPlans));
    }
    comments.push_back("N31 " + U(p.N31) + ", N2_HS " + U(p.N2_HS) + ", N2_LS " + U(p.N2_LS) + ", N1_HS " +
                       U(p.N1_HS) + ", NC1_LS " + U(p.NC1_LS) + ", NC2_LS " + U(p.NC2_LS) + "; f3 " +
                       ExactText(search::F3Of(p, q.FIN)) + " Hz, VCO " + ExactText(search::VcoOf(p, q.FIN)) + " Hz");
    // The comments come out in the order they were added, ahead of RegisterText's standard ones,
    // so the plan's own description stands first.
    out << RegisterText(p, comments);
}

}  // namespace report
