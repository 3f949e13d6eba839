// The plan report for a script: one JSON object, built with nlohmann-json.
// Exact values are strings in hertz (search::ExactText), integers are numbers.
#include <nlohmann/json.hpp>

#include "cli/numbers.h"
#include "cli/output.h"
#include "cli/plan_command.h"
#include "search/frequency_text.h"
#include "search/registers.h"

namespace cli {

namespace {

// Keys in the order written, for a person reading the JSON.
using json = nlohmann::ordered_json;
using search::ExactText;

// f3 and VCO are worked out from the plan and FIN, so FIN must be the reference the plan belongs
// to. The near list takes this object and appends its own keys, which ordered_json keeps after
// these.
json PlanObject(const search::Plan& p, const search::Rational& FIN) {
    return json{{"f3", ExactText(search::F3Of(p, FIN))},
                {"N31", p.N31},
                {"N2_HS", p.N2_HS},
                {"N2_LS", p.N2_LS},
                {"N1_HS", p.N1_HS},
                {"NC1_LS", p.NC1_LS},
                {"NC2_LS", p.NC2_LS},
                {"VCO", ExactText(search::VcoOf(p, FIN))}};
}

}  // namespace

// Builds the whole object in memory and writes it once, at the end. The keys near, max_error and
// registers appear only when the report or request has them, so a script must test for them before
// reading.
void WriteJson(const PlanReport& r, Output& out) {
    const PlanRequest& q = r.request;
    const auto& e = r.exact;
    json j;
    j["F1"] = ExactText(q.F1);
    j["F2"] = ExactText(q.F2);
    j["FIN"] = ExactText(q.FIN);
    j["exact_plans"] = e.exactPlans;
    j["output_settings_count"] = e.outputSettingsCount;
    // Both branches are json values because the conditional operator needs one common type; the
    // key is written in either case.
    j["no_plan_reason"] = e.exactPlans > 0 ? json(nullptr) : json(NoPlanText(e.reason));

    // Starts as an array because a default json is null: without settings the output shows [] and
    // not null.
    json settings = json::array();
    for (const auto& s : e.outputSettings) {
        settings.push_back({{"N1_HS", s.setting.N1_HS},
                            {"NC1_LS", s.setting.NC1_LS},
                            {"NC2_LS", s.setting.NC2_LS},
                            {"VCO", ExactText(s.setting.VCO)},
                            {"plans", s.plans},
                            {"best",
                             {{"f3", ExactText(q.FIN / search::Rational(s.best.N31))},
                              {"N31", s.best.N31},
                              {"N2_HS", s.best.N2_HS},
                              {"N2_LS", s.best.N2_LS}}}});
    }
    j["output_settings"] = std::move(settings);

    json best = json::array();
    for (const auto& p : e.best) best.push_back(PlanObject(p, q.FIN));
    j["best"] = std::move(best);

    if (r.nearListed) {
        json near = json::array();
        for (const auto& n : r.near) {
            json item = PlanObject(n.plan, q.FIN);
            item["F1_actual"] = ExactText(n.F1_actual);
            item["F2_actual"] = ExactText(n.F2_actual);
            item["error"] = ExactText(n.error);
            // The error above is exact; this one is rounded, with the same number of decimals for
            // the whole list.
            item["error_ppb"] = PpbText(n.error, r.nearDecimals);
            near.push_back(std::move(item));
        }
        j["near"] = std::move(near);
    }
    // Also when exact plans leave it unused: the JSON holds what was asked.
    if (q.maxError) j["max_error"] = ExactText(*q.maxError);

    // When registers are asked for but no plan was picked, the array is empty and pick and
    // pick_list are absent.
    if (q.registers) {
        json registers = json::array();
        if (r.picked) {
            for (const auto& reg : search::EncodeRegisters(*r.picked))
                registers.push_back({{"address", reg.address}, {"value", reg.value}});
            j["pick"] = r.pickedRank;
            j["pick_list"] = r.pickedNear ? "near" : "best";
        }
        j["registers"] = std::move(registers);
    }

    out << j.dump(2) << "\n";
}

}  // namespace cli
