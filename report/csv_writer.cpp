// The plans as CSV: a header line, then one plan a line in ranking order.
// Exact values as search::ExactText writes them (never with a comma).
//
//   exact plans:   rank,f3,N31,N2_HS,N2_LS,N1_HS,NC1_LS,NC2_LS,VCO
//   nearest plans: the same columns, then F1_actual,F2_actual,error,error_ppb
#include <string>

#include "report/messages.h"
#include "report/numbers.h"
#include "report/output.h"
#include "report/plan_report.h"
#include "search/frequency_text.h"

namespace report {

namespace {

constexpr const char* kExactHeader = "rank,f3,N31,N2_HS,N2_LS,N1_HS,NC1_LS,NC2_LS,VCO\n";
constexpr const char* kNearHeader =
    "rank,f3,N31,N2_HS,N2_LS,N1_HS,NC1_LS,NC2_LS,VCO,F1_actual,F2_actual,error,error_ppb\n";

// One plan's columns, without the line end.
void PutPlan(Output& out, std::uint64_t rank, const search::Plan& p, PlanValueText& values) {
    out.PutNumber(rank);
    out.Put(',');
    out.Write(values.F3(p.N31));
    for (std::uint32_t d : {p.N31, p.N2_HS, p.N2_LS, p.N1_HS, p.NC1_LS, p.NC2_LS}) {
        out.Put(',');
        out.PutNumber(d);
    }
    out.Put(',');
    out.Write(values.Vco(std::uint64_t{p.N2_HS} * p.N2_LS, p.N31));
}

}  // namespace

void WriteCsv(const PlanReport& r, Output& out) {
    const PlanRequest& q = r.request;
    PlanValueText values(q.FIN);
    if (r.exact.exactPlans == 0) {
        // Standard output holds the CSV alone; the reason goes beside it.
        std::string list = "; the CSV lists the nearest plans";
        if (r.near.empty())
            list = (q.maxError ? "; no plan within " + q.maxErrorPpb + " ppb" : std::string("; no plan at all")) +
                   ": the CSV lists none";
        ReportError(NoPlanSentence(r) + list);
    }
    if (!r.nearListed) {
        out << kExactHeader;
        std::uint64_t rank = 0;
        for (const auto& p : r.exact.best) {
            PutPlan(out, ++rank, p, values);
            out.Put('\n');
        }
        return;
    }
    out << kNearHeader;
    LastText f1, f2, error, ppb;
    std::uint64_t rank = 0;
    for (const auto& n : r.near) {
        PutPlan(out, ++rank, n.plan, values);
        out << "," << f1.Exact(n.F1_actual) << "," << f2.Exact(n.F2_actual) << "," << error.Exact(n.error) << ","
            << ppb.Ppb(n.error, r.nearDecimals) << "\n";
    }
}

void StreamCsv(const PlanRequest& q, Output& out) {
    PlanValueText values(q.FIN);
    out << kExactHeader;
    std::uint64_t rank = 0;
    search::ForEachExactPlan(q.F1, q.F2, q.FIN, q.limits, [&](const search::Plan& p) {
        PutPlan(out, ++rank, p, values);
        out.Put('\n');
        return !out.Failed();
    });
}

}  // namespace report
