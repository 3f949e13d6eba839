// The page's way into the planner: a few C functions the page's worker
// calls, each taking the fields as typed and giving one JSON text back. The
// plans, their reports and the checks come from the report library (report/)
// that the command line writes too, here into strings, so a download is
// byte for byte what `gpsdo-dividers plan ... --format json|csv` prints.
//
// Every function returns a pointer to a JSON text that stays valid until the
// next call. The arguments are the fields' texts in UTF-8, each as a pointer
// and a length: a NUL typed or put in the address is a byte of the text like
// any other (refused by the readers), never the text's end.
#include <exception>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "report/captions.h"
#include "report/check_report.h"
#include "report/messages.h"
#include "report/numbers.h"
#include "report/output.h"
#include "report/plan_report.h"
#include "report/where.h"
#include "search/chip.h"
#include "search/frequency_text.h"
#include "search/plan_check.h"

namespace {

using json = nlohmann::ordered_json;

// Exact texts and their decimal readings, collected while a reply is built.
class Readings {
public:
    std::string Exact(const search::Rational& value) {
        std::string text = search::ExactText(value);
        if (text.find('/') != std::string::npos && !about_.contains(text))
            about_[text] = search::DecimalReading(value);
        return text;
    }
    json Json() const {
        json j = json::object();
        for (const auto& [exact, decimal] : about_) j[exact] = decimal;
        return j;
    }

private:
    std::map<std::string, std::string> about_;
};

// The values the block diagram of a plan shows, from FIN to F1 and F2.
json Diagram(const search::Plan& p, const search::Rational& FIN, Readings& readings) {
    const search::Rational f3 = search::F3Of(p, FIN);
    const search::Rational vco = search::VcoOf(p, FIN);
    return json{{"N31", p.N31},
                {"N2_HS", p.N2_HS},
                {"N2_LS", p.N2_LS},
                {"N1_HS", p.N1_HS},
                {"NC1_LS", p.NC1_LS},
                {"NC2_LS", p.NC2_LS},
                {"FIN", readings.Exact(FIN)},
                {"f3", readings.Exact(f3)},
                {"f3_N2_HS", readings.Exact(f3 * search::Rational(p.N2_HS))},
                {"VCO", readings.Exact(vco)},
                {"VCO_N1_HS", readings.Exact(vco / search::Rational(p.N1_HS))},
                {"F1", readings.Exact(search::F1Of(p, FIN))},
                {"F2", readings.Exact(search::F2Of(p, FIN))}};
}

// One listed plan: its diagram and its register text, as
// `plan ... --registers --pick K` writes it. `picked` is the report with
// registers asked for; each call picks its plan afresh.
json Listed(report::PlanReport& picked, std::size_t rank, Readings& readings) {
    report::PickPlan(picked, rank);
    return json{{"diagram", Diagram(*picked.picked, picked.request.FIN, readings)},
                {"registers", report::WrittenText([&](report::Output& out) { report::WriteRegisterListing(picked, out); })}};
}

// The captions above the page's three lists, as the command line's text
// report words them, with the rest of the list named as the command that
// gives it.
json Captions(const report::PlanReport& r) {
    const auto& e = r.exact;
    return json{{"summary", report::SummaryCaption(r)},
                {"best", report::BestPlansCaption(e.best.size(), e.exactPlans,
                                                  "gpsdo-dividers plan --format csv --all lists them all")},
                {"settings", report::OutputSettingsCaption(e.outputSettings.size(), e.outputSettingsCount, "")},
                {"near", report::NearPlansCaption(r)}};
}

std::string g_reply;

const char* Reply(const json& j) {
    g_reply = j.dump();
    return g_reply.c_str();
}

// The search refused its input, or ran out of memory: one message, as the
// command line would give it.
const char* Failure(const std::string& what) { return Reply(json{{"ok", false}, {"failure", report::SafeMessage(what)}}); }

}  // namespace

extern "C" {

// The three fields of the planner and those of its "Only plans with"
// section: each read as the command line reads it, and when all can be
// read, the report. The limits come as one JSON object of texts by name
// ({"N1_HS": "5", "VCO": "5GHz.."}), each read as --where NAME=TEXT; an
// empty text limits nothing.
//   {"ok": true, "fields": {...}, "json": "...", "csv": "...",
//    "captions": {"summary", "best", "settings", "near"},
//    "best": [{"diagram", "registers"}...], "near": [...], "about": {...}}
// With a field that cannot be read, "ok" is false and that field has its
// message in "error".
const char* gpsdo_plan(const char* F1_data, std::size_t F1_size, const char* F2_data, std::size_t F2_size,
                       const char* FIN_data, std::size_t FIN_size, const char* where_data, std::size_t where_size) {
    try {
        const std::string F1(F1_data, F1_size), F2(F2_data, F2_size), FIN(FIN_data, FIN_size);
        Readings readings;
        json fields = json::object();
        bool readable = true;
        const std::pair<const char*, const std::string&> inputs[] = {{"F1", F1}, {"F2", F2}, {"FIN", FIN}};
        for (const auto& [name, text] : inputs) {
            const auto kind = std::string(name) == "FIN" ? search::FrequencyKind::Input : search::FrequencyKind::Output;
            const search::FrequencyReading r = search::ReadFrequency(text, kind);
            if (r.ok) {
                fields[name] = {{"ok", true}, {"hertz", readings.Exact(r.hertz)}};
            } else {
                fields[name] = {{"ok", false}, {"error", report::SafeMessage(r.error)}};
                readable = false;
            }
        }
        // The limits, each field on its own for its message, then all at once.
        std::vector<std::string> where;
        const json limits = json::parse(std::string(where_data, where_size), nullptr, false);
        if (limits.is_object()) {
            for (const auto& [name, text] : limits.items()) {
                if (!text.is_string() || text.get<std::string>().empty()) continue;
                const std::string constraint = name + "=" + text.get<std::string>();
                const report::WhereReading r = report::ReadWhere({constraint});
                if (r.ok) {
                    fields["where:" + name] = {{"ok", true}};
                    where.push_back(constraint);
                } else {
                    fields["where:" + name] = {{"ok", false}, {"error", r.error}};
                    readable = false;
                }
            }
        }
        json reply{{"ok", readable}, {"fields", fields}};
        if (!readable) return Reply(reply);

        report::PlanArguments arguments;
        arguments.where = where;
        arguments.F1 = F1;
        arguments.F2 = F2;
        arguments.FIN = FIN;
        arguments.format = "json";
        const report::PlanReport shown = report::SearchPlans(report::ReadPlanRequest(arguments));

        reply["json"] = report::WrittenText([&](report::Output& out) { report::WriteJson(shown, out); });
        reply["csv"] = report::WrittenText([&](report::Output& out) { report::WriteCsv(shown, out); });
        reply["captions"] = Captions(shown);
        json best = json::array();
        report::PlanReport picked = shown;
        picked.request.registers = true;
        for (std::size_t k = 1; k <= shown.exact.best.size(); ++k) best.push_back(Listed(picked, k, readings));
        json near = json::array();
        if (shown.nearListed)
            for (std::size_t k = 1; k <= shown.near.size(); ++k) near.push_back(Listed(picked, k, readings));
        reply["best"] = std::move(best);
        reply["near"] = std::move(near);
        // Every other value the tables show, for its decimal reading.
        for (const auto& p : shown.exact.best) readings.Exact(search::F3Of(p, shown.request.FIN));
        for (const auto& s : shown.exact.outputSettings) {
            readings.Exact(s.setting.VCO);
            readings.Exact(shown.request.FIN / search::Rational(s.best.N31));
        }
        for (const auto& n : shown.near) {
            readings.Exact(n.F1_actual);
            readings.Exact(n.F2_actual);
        }
        reply["about"] = readings.Json();
        return Reply(reply);
    } catch (const report::UsageError& e) {
        return Failure(e.subject() + ": " + e.what_text());
    } catch (const std::bad_alloc&) {
        return Failure("out of memory");
    } catch (const std::exception& e) {
        return Failure(std::string("cannot go on: ") + e.what());
    }
}

// The check tab: FIN and the six dividers as typed (NC2_LS may be empty),
// each field read on its own, and when every field needed can be read,
// checked as `gpsdo-dividers check --fin FIN N31=... ...` checks them.
//   {"ok": true, "fields": {...}, "json": "<check --format json>", "text": "<check>", "status": 0 or 1}
// Each field is {"ok": true}, {"ok": false, "empty": true} (not typed) or
// {"ok": false, "error": "not a whole number ..."}, the reader's message; with
// a field empty or unreadable, "ok" is false and there is no check.
const char* gpsdo_check(const char* FIN_data, std::size_t FIN_size, const char* N31, std::size_t N31_size,
                        const char* N2_HS, std::size_t N2_HS_size, const char* N2_LS, std::size_t N2_LS_size,
                        const char* N1_HS, std::size_t N1_HS_size, const char* NC1_LS, std::size_t NC1_LS_size,
                        const char* NC2_LS, std::size_t NC2_LS_size) {
    try {
        report::CheckArguments arguments;
        arguments.FIN.assign(FIN_data, FIN_size);
        json fields = json::object();
        bool readable = true;
        if (arguments.FIN.find_first_not_of(" \t") == std::string::npos) {
            fields["FIN"] = {{"ok", false}, {"empty", true}};
            readable = false;
        } else {
            const search::FrequencyReading r = search::ReadFrequency(arguments.FIN, search::FrequencyKind::Input);
            if (r.ok) {
                fields["FIN"] = {{"ok", true}};
            } else {
                fields["FIN"] = {{"ok", false}, {"error", report::SafeMessage(r.error)}};
                readable = false;
            }
        }
        const std::pair<const char*, std::string> dividers[] = {
            {"N31", {N31, N31_size}},       {"N2_HS", {N2_HS, N2_HS_size}},   {"N2_LS", {N2_LS, N2_LS_size}},
            {"N1_HS", {N1_HS, N1_HS_size}}, {"NC1_LS", {NC1_LS, NC1_LS_size}}, {"NC2_LS", {NC2_LS, NC2_LS_size}}};
        for (const auto& [name, text] : dividers) {
            if (text.empty()) {
                const bool optional = std::string(name) == "NC2_LS";
                fields[name] = {{"ok", optional}, {"empty", true}};
                readable = readable && optional;
                continue;
            }
            const report::WholeReading r = report::ReadWhole(text, UINT32_MAX);
            if (r.ok) {
                fields[name] = {{"ok", true}};
                arguments.settings.push_back(std::string(name) + "=" + text);
            } else {
                fields[name] = {{"ok", false}, {"error", report::SafeMessage(r.error)}};
                readable = false;
            }
        }
        json reply{{"ok", readable}, {"fields", fields}};
        if (!readable) return Reply(reply);
        const report::CheckReport check = report::CheckDividers(report::ReadCheckRequest(arguments));
        reply["json"] = report::WrittenText([&](report::Output& out) { report::WriteCheckJson(check, out); });
        reply["text"] = report::WrittenText([&](report::Output& out) { report::WriteCheckText(check, out); });
        reply["status"] = check.Holds() ? 0 : 1;
        return Reply(reply);
    } catch (const report::UsageError& e) {
        return Failure(e.subject() + ": " + e.what_text());
    } catch (const std::bad_alloc&) {
        return Failure("out of memory");
    } catch (const std::exception& e) {
        return Failure(std::string("cannot go on: ") + e.what());
    }
}

}  // extern "C"
