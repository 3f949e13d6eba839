// The captions above the report's lists, worded once for the text report and
// the page: the two differ only in how they say where the rest of a list is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace report {

struct PlanReport;

// The sentence above the report: "50,720 exact plans on 3 output settings."
// or "No exact plan: <why>.".
std::string SummaryCaption(const PlanReport& report);

// "The only plan:", "All 12 plans, best first:", or with a shorter list
// "The best 10 of 12 plans, best first (<rest>):".
std::string BestPlansCaption(std::size_t shown, std::uint64_t total, std::string_view rest);

// "The only output setting, ...", "All 3 output settings, best first, ...",
// or "The best 10 of 30 output settings (<rest>), ..." (no parenthesis when
// `rest` is empty), each ending "each with its number of input settings and
// the best of them:".
std::string OutputSettingsCaption(std::size_t shown, std::uint64_t total, std::string_view rest);

// Above the nearest plans: "The 10 nearest plans within 5 ppb, nearest
// first; error = ...:", or the sentence that says there is none.
std::string NearPlansCaption(const PlanReport& report);

}  // namespace report
