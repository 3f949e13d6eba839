// The plan report for a script: one JSON object, written with nlohmann-json.
// Exact values are strings in hertz (search::ExactText), integers are numbers.
#include <nlohmann/json.hpp>

#include "report/numbers.h"
#include "report/output.h"
#include "report/plan_report.h"
#include "search/frequency_text.h"
#include "search/registers.h"

namespace report {

namespace {

// Keys in the order written, for a person reading the JSON.
using json = nlohmann::ordered_json;
using search::ExactText;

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

// The report is written member by member, and each list item by item, in
// the layout nlohmann-json's dump(2) gives the whole object: a long list is
// never held as JSON in memory.
class JsonObjectWriter {
public:
    explicit JsonObjectWriter(Output& out) : out_(out) { out_ << "{"; }

    void Member(const char* key, const json& value) {
        Key(key);
        Indented(value.dump(2), "  ");
    }
    // A list member: item(i) gives the i-th of count items.
    template <typename Item>
    void List(const char* key, std::size_t count, Item item) {
        Key(key);
        if (count == 0) {
            out_ << "[]";
            return;
        }
        out_ << "[\n";
        for (std::size_t i = 0; i < count; ++i) {
            out_ << "    ";
            Indented(item(i).dump(2), "    ");
            out_ << (i + 1 < count ? ",\n" : "\n");
        }
        out_ << "  ]";
    }
    void End() { out_ << (first_ ? "}\n" : "\n}\n"); }

private:
    void Key(const char* key) {
        out_ << (first_ ? "\n  " : ",\n  ") << json(key).dump() << ": ";
        first_ = false;
    }
    // A dumped value whose lines after the first move right by indent.
    void Indented(const std::string& text, std::string_view indent) {
        std::size_t from = 0;
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
            out_ << std::string_view(text).substr(from, at + 1 - from) << indent;
            from = at + 1;
        }
        out_ << std::string_view(text).substr(from);
    }

    Output& out_;
    bool first_ = true;
};

}  // namespace

void WriteJson(const PlanReport& r, Output& out) {
    const PlanRequest& q = r.request;
    const auto& e = r.exact;
    JsonObjectWriter j(out);
    j.Member("F1", ExactText(q.F1));
    j.Member("F2", ExactText(q.F2));
    j.Member("FIN", ExactText(q.FIN));
    if (!q.where.empty()) {
        // The constraints as read: dividers as numbers, frequencies as exact
        // strings in hertz; a range's open end is null.
        j.List("where", q.where.size(), [&](std::size_t i) {
            const WhereItem& w = q.where[i];
            auto value = [&](const std::string& v) { return w.frequency ? json(v) : json(std::stoull(v)); };
            json item{{"name", w.name}};
            if (!w.values.empty()) {
                json values = json::array();
                for (const std::string& v : w.values) values.push_back(value(v));
                item["values"] = values;
            } else {
                item["low"] = w.low ? value(*w.low) : json(nullptr);
                item["high"] = w.high ? value(*w.high) : json(nullptr);
            }
            return item;
        });
    }
    j.Member("exact_plans", e.exactPlans);
    j.Member("output_settings_count", e.outputSettingsCount);
    j.Member("no_plan_reason", e.exactPlans > 0 ? json(nullptr) : json(q.where.empty() ? NoPlanText(e.reason) : NoPlanSentence(r)));

    j.List("output_settings", e.outputSettings.size(), [&](std::size_t i) {
        const auto& s = e.outputSettings[i];
        return json{{"N1_HS", s.setting.N1_HS},
                    {"NC1_LS", s.setting.NC1_LS},
                    {"NC2_LS", s.setting.NC2_LS},
                    {"VCO", ExactText(s.setting.VCO)},
                    {"plans", s.plans},
                    {"best",
                     {{"f3", ExactText(q.FIN / search::Rational(s.best.N31))},
                      {"N31", s.best.N31},
                      {"N2_HS", s.best.N2_HS},
                      {"N2_LS", s.best.N2_LS}}}};
    });
    j.List("best", e.best.size(), [&](std::size_t i) { return PlanObject(e.best[i], q.FIN); });

    if (r.nearListed) {
        j.List("near", r.near.size(), [&](std::size_t i) {
            const auto& n = r.near[i];
            json item = PlanObject(n.plan, q.FIN);
            item["F1_actual"] = ExactText(n.F1_actual);
            item["F2_actual"] = ExactText(n.F2_actual);
            item["error"] = ExactText(n.error);
            item["error_ppb"] = PpbText(n.error, r.nearDecimals);
            return item;
        });
    }
    // Also when exact plans leave it unused: the JSON holds what was asked.
    if (q.maxError) j.Member("max_error", ExactText(*q.maxError));

    if (q.registers) {
        std::vector<search::RegisterValue> registers;
        if (r.picked) {
            registers = search::EncodeRegisters(*r.picked);
            j.Member("pick", r.pickedRank);
            j.Member("pick_list", r.pickedNear ? "near" : "best");
        }
        j.List("registers", registers.size(), [&](std::size_t i) {
            return json{{"address", registers[i].address}, {"value", registers[i].value}};
        });
    }
    j.End();
}

}  // namespace report
