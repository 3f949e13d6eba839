/*
 * Turns plan counts and list lengths into finished sentences, returned as strings and never
 * written out here. Two functions read a whole PlanReport; the other two take bare counts plus the
 * caller's wording for where the rest of a list is.
 */
#include "report/captions.h"

#include "report/numbers.h"
#include "report/plan_report.h"
#include "report/where.h"

namespace report {

std::string SummaryCaption(const PlanReport& r) {
    const auto& e = r.exact;
    // The sentence's first character is replaced by a capital N, so it must not be empty and must
    // start with that letter in either case.
    if (e.exactPlans == 0) return "N" + NoPlanSentence(r).substr(1) + ".";
    auto plural = [](std::uint64_t n, const char* one, const char* many) {
        return Grouped(n) + " " + (n == 1 ? one : many);
    };
    return plural(e.exactPlans, "exact plan", "exact plans") + " on " +
           plural(e.outputSettingsCount, "output setting", "output settings") + ".";
}

std::string BestPlansCaption(std::size_t shown, std::uint64_t total, std::string_view rest) {
    if (shown == total) return total == 1 ? "The only plan:" : "All " + Grouped(total) + " plans, best first:";
    // `rest` goes in unconditionally, so an empty one would leave bare parentheses: 10 of 12 needs
    // a non-empty text.
    return "The best " + Grouped(shown) + " of " + Grouped(total) + " plans, best first (" + std::string(rest) +
           "):";
}

std::string OutputSettingsCaption(std::size_t shown, std::uint64_t total, std::string_view rest) {
    const std::string tail = ", each with its number of input settings and the best of them:";
    if (shown == total)
        return (total == 1 ? "The only output setting" : "All " + Grouped(total) + " output settings, best first") +
               tail;
    // The space before the parenthesis belongs to the optional part, so an empty `rest` leaves no
    // gap before the comma.
    return "The best " + Grouped(shown) + " of " + Grouped(total) + " output settings" +
           (rest.empty() ? "" : " (" + std::string(rest) + ")") + tail;
}

std::string NearPlansCaption(const PlanReport& r) {
    const PlanRequest& q = r.request;
    if (r.near.empty()) {
        // Tested before the constraints: when both were given, the sentence names only the error
        // bound.
        if (q.maxError) return "No plan within " + q.maxErrorPpb + " ppb.";
        // The limits, not the reference, leave nothing.
        if (!q.where.empty()) return "No plan at all meets --where " + WhereText(q.where) + ".";
        return "No plan at all: no setting of the dividers is within the chip's ranges from this reference.";
    }
    // The leading space travels with the clause, so both singular and plural forms read correctly
    // without a bound.
    const std::string within = q.maxError ? " within " + q.maxErrorPpb + " ppb" : "";
    return (r.near.size() == 1 ? "The nearest plan" : "The " + Grouped(r.near.size()) + " nearest plans") + within +
           ", nearest first; error = the larger of |F1' - F1| / F1 and |F2' - F2| / F2:";
}

}  // namespace report
