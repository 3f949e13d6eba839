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

// The where line appears only when there are constraints, so an unlimited request prints just the
// three frequencies.
void WriteInputs(const PlanRequest& q, Output& out) {
    out << "F1   " << HertzAndMegahertz(q.F1) << "\n";
    out << "F2   " << HertzAndMegahertz(q.F2) << "\n";
    out << "FIN  " << HertzAndMegahertz(q.FIN) << "\n";
    if (!q.where.empty()) out << "Only plans with " << WhereText(q.where) << "\n";
}

// The cells of kPlanHeader.
void PlanCells(const search::Plan& p, PlanValueText& values, Table& t) {
    // The cells go in the order of kPlanHeader, f3 first and VCO last; a column added to one must
    // be added to the other at the same place.
    t.Cell(values.F3(p.N31));
    for (std::uint32_t d : {p.N31, p.N2_HS, p.N2_LS, p.N1_HS, p.NC1_LS, p.NC2_LS}) t.Cell(std::uint64_t{d});
    // N2_HS is widened first, so the product of two 32-bit dividers cannot overflow. With FIN 10
    // MHz, N31 5, N2_HS 11 and N2_LS 250 the product is 2750 and the VCO 10 MHz x 2750 / 5 = 5.5
    // GHz.
    t.Cell(values.Vco(std::uint64_t{p.N2_HS} * p.N2_LS, p.N31));
}

const std::vector<std::string> kPlanHeader = {"f3 (Hz)", "N31",    "N2_HS",  "N2_LS",
                                              "N1_HS",   "NC1_LS", "NC2_LS", "VCO (Hz)"};

void WriteBestPlans(const PlanReport& r, Output& out) {
    const auto& e = r.exact;
    out << BestPlansCaption(e.best.size(), e.exactPlans, "--format csv --all lists them all") << "\n";
    std::vector<std::string> header = {"rank"};
    header.insert(header.end(), kPlanHeader.begin(), kPlanHeader.end());
    Table t(header);
    // One object serves every row: FIN is the same throughout, so N31 and the N2 product are
    // enough to tell f3 and the VCO.
    PlanValueText values(r.request.FIN);
    std::uint64_t rank = 0;
    for (const auto& p : e.best) {
        t.Cell(++rank);
        PlanCells(p, values, t);
    }
    t.Write(out);
}

// One row for each output setting: its own dividers and VCO, then how many plans share it, then f3
// and the input dividers of its best plan alone. The columns are ordered differently from
// kPlanHeader, so PlanCells does not fit here.
void WriteOutputSettings(const PlanReport& r, Output& out) {
    const auto& e = r.exact;
    out << OutputSettingsCaption(e.outputSettings.size(), e.outputSettingsCount, "--all lists them all") << "\n";
    Table t({"rank", "N1_HS", "NC1_LS", "NC2_LS", "VCO (Hz)", "inputs", "f3 (Hz)", "N31", "N2_HS", "N2_LS"});
    PlanValueText values(r.request.FIN);
    std::uint64_t rank = 0;
    for (const auto& s : e.outputSettings) {
        t.Cell(++rank);
        for (std::uint32_t d : {s.setting.N1_HS, s.setting.NC1_LS, s.setting.NC2_LS}) t.Cell(std::uint64_t{d});
        t.Cell(ExactText(s.setting.VCO));
        t.Cell(std::uint64_t{s.plans});
        t.Cell(values.F3(s.best.N31));
        for (std::uint32_t d : {s.best.N31, s.best.N2_HS, s.best.N2_LS}) t.Cell(std::uint64_t{d});
    }
    t.Write(out);
}

void WriteNearPlans(const PlanReport& r, Output& out) {
    const PlanRequest& q = r.request;
    out << NearPlansCaption(r) << "\n";
    // The caption stands alone when no plan is near, rather than above a table with no rows.
    if (r.near.empty()) return;
    std::vector<std::string> header = {"rank", "error (ppb)"};
    header.insert(header.end(), kPlanHeader.begin(), kPlanHeader.end());
    header.push_back("F1' (Hz)");
    header.push_back("F2' (Hz)");
    Table t(header);
    PlanValueText values(q.FIN);
    LastText ppb, f1, f2;
    std::uint64_t rank = 0;
    for (const auto& n : r.near) {
        t.Cell(++rank);
        t.Cell(ppb.Ppb(n.error, r.nearDecimals));
        // Fills the eight middle columns, so rank and error must come before it and F1' and F2'
        // after it, as the header was built.
        PlanCells(n.plan, values, t);
        t.Cell(f1.Exact(n.F1_actual));
        t.Cell(f2.Exact(n.F2_actual));
    }
    t.Write(out);
}

}  // namespace

// The inputs and summary are written whatever was found. The two exact tables need at least one
// exact plan, while the near section follows nearListed and so may hold only its caption. Each
// section writes its own blank line first, so none trails at the end.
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

// Writes the registers of the one picked plan, headed by comments that record the request, where
// the plan came from and its dividers.
void WriteRegisterListing(const PlanReport& r, Output& out) {
    const PlanRequest& q = r.request;
    // This branch must return, since picked is dereferenced below.
    if (!r.picked) {
        // Nothing to program: say why, as the report would.
        if (r.exact.exactPlans == 0) out << "N" << NoPlanSentence(r).substr(1) << ".\n";
        // With an error limit of 5 this reads "No plan within 5 ppb: no registers to show.";
        // without one the middle part drops out.
        out << "No plan" << (q.maxError ? " within " + q.maxErrorPpb + " ppb" : "") << ": no registers to show.\n";
        return;
    }
    const search::Plan& p = *r.picked;
    std::vector<std::string> comments;
    comments.push_back("gpsdo-dividers plan: F1 " + ExactText(q.F1) + " Hz, F2 " + ExactText(q.F2) + " Hz, FIN " +
                       ExactText(q.FIN) + " Hz");
    if (!q.where.empty()) comments.push_back("only plans with " + WhereText(q.where));
    if (r.pickedNear) {
        // Ranks count from 1, so rank 1 is near[0]; a pickedRank of 0 or beyond the list would
        // read outside it.
        const auto& n = r.near[r.pickedRank - 1];
        comments.push_back("nearest plan " + U(r.pickedRank) + ": error " + PpbText(n.error, r.nearDecimals) +
                           " ppb, F1' " + ExactText(n.F1_actual) + " Hz, F2' " + ExactText(n.F2_actual) + " Hz");
    } else {
        comments.push_back("exact plan " + U(r.pickedRank) + " of " + Grouped(r.exact.exactPlans));
    }
    // f3 and the VCO are worked out again from the dividers and FIN in exact arithmetic, so they
    // agree with the plan whichever list it came from.
    comments.push_back("N31 " + U(p.N31) + ", N2_HS " + U(p.N2_HS) + ", N2_LS " + U(p.N2_LS) + ", N1_HS " +
                       U(p.N1_HS) + ", NC1_LS " + U(p.NC1_LS) + ", NC2_LS " + U(p.NC2_LS) + "; f3 " +
                       ExactText(search::F3Of(p, q.FIN)) + " Hz, VCO " + ExactText(search::VcoOf(p, q.FIN)) + " Hz");
    out << RegisterText(p, comments);
}

}  // namespace report
