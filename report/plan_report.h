// The plan report behind `gpsdo-dividers plan F1 F2 FIN ...` and the page:
// every exact plan, or the nearest ones, for a person (text) or a script
// (JSON, CSV), and the register values of one.
#pragma once

#include "search/rational.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "search/chip.h"
#include "search/exact_search.h"
#include "search/near_search.h"
#include "report/where.h"

namespace report {

class Output;

enum class Format { Text, Json, Csv };

// The arguments as typed; ReadPlanRequest reads and checks them.
struct PlanArguments {
    std::string F1, F2, FIN;
    std::string best = "10";
    bool all = false;
    std::string format = "text";
    bool near = false;
    std::optional<std::string> maxError;
    bool registers = false;
    std::optional<std::string> pick;
    std::vector<std::string> where;  // --where NAME=VALUES, each as typed
};

// The arguments read.
struct PlanRequest {
    search::Rational F1, F2, FIN;
    std::size_t best = 10;
    bool all = false;
    Format format = Format::Text;
    bool near = false;  // asked for with --near
    std::optional<search::Rational> maxError;
    std::string maxErrorPpb;  // --max-error as the user typed it, made safe to show
    bool registers = false;
    std::size_t pick = 1;
    search::PlanLimits limits;    // --where, all at once (none: every plan)
    std::vector<WhereItem> where;  // --where, each as read
};

// Everything a writer shows.
struct PlanReport {
    PlanRequest request;
    search::ExactSearchResult exact;
    bool nearListed = false;  // --near, or no exact plan
    std::vector<search::NearPlan> near;
    int nearDecimals = 3;     // decimals of the errors in ppb, the same for the whole list
    std::optional<search::Plan> picked;  // --registers: the plan whose registers are shown
    std::size_t pickedRank = 0;          // its place in its list, 1-based
    bool pickedNear = false;             // picked from the nearest plans
};

// The largest --best.
inline constexpr std::size_t kMostListed = 100'000;

// Reads the arguments, searches, writes the report in the format asked for;
// true when there are exact plans (throws UsageError for arguments it cannot
// use).
bool WritePlanReport(const PlanArguments& arguments, Output& out);

// The steps of WritePlanReport, for a front end that shows the same report
// another way. ReadPlanRequest reads and checks the arguments (throws UsageError).
PlanRequest ReadPlanRequest(const PlanArguments& arguments);
// The search a report shows: the exact plans as the request lists them, the
// nearest plans when asked for or when there is no exact plan, and with
// --registers the plan --pick names.
PlanReport SearchPlans(const PlanRequest& request);
// Picks the K-th plan (1-based) of the list shown last, the nearest plans
// when they are listed and otherwise the best exact plans, for the register
// text; throws UsageError beyond that list. An empty list picks nothing.
void PickPlan(PlanReport& report, std::size_t pick);

// The writers (text_writer.cpp, json_writer.cpp, csv_writer.cpp).
void WriteText(const PlanReport& report, Output& out);
void WriteRegisterListing(const PlanReport& report, Output& out);
void WriteJson(const PlanReport& report, Output& out);
void WriteCsv(const PlanReport& report, Output& out);
// --all --format csv: every exact plan, streamed in ranking order.
void StreamCsv(const PlanRequest& request, Output& out);

// Why there is no exact plan, as one sentence without the final stop.
std::string NoPlanText(search::NoPlanReason reason);
// "no exact plan: <why>", or with --where "no exact plan meets --where ...".
std::string NoPlanSentence(const PlanReport& report);

}  // namespace report
