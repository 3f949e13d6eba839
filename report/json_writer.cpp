// The plan report for a script: one JSON object, written with nlohmann-json.
// Exact values are strings in hertz (search::ExactText), integers are numbers.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <string_view>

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

// One list item, an object of strings, whole numbers and such objects,
// written straight into the output in the layout dump(2) gives it as an
// item of a member's list (four spaces in): a hundred thousand plans are
// never built as JSON values.
class JsonItem {
public:
    explicit JsonItem(Output& out) : out_(out) { out_.Put('{'); }

    void String(const char* key, std::string_view value) {
        Key(key);
        // What ExactText and PpbText write needs no escapes; anything else
        // goes through nlohmann-json.
        const bool plain = std::all_of(value.begin(), value.end(),
                                       [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
        if (plain) {
            out_.Put('"');
            out_.Write(value);
            out_.Put('"');
        } else {
            out_ << json(std::string(value)).dump();
        }
    }
    void Number(const char* key, std::uint64_t value) {
        Key(key);
        out_.PutNumber(value);
    }
    // An object member: the members up to Close are its.
    void Open(const char* key) {
        Key(key);
        out_.Put('{');
        ++depth_;
        first_ = true;
    }
    void Close() {
        End();
        --depth_;
        first_ = false;
    }

    // Ends the object opened last.
    void End() {
        if (!first_) {
            out_.Put('\n');
            Indent(depth_);
        }
        out_.Put('}');
    }

private:
    void Key(const char* key) {
        out_ << (first_ ? "\n" : ",\n");
        Indent(depth_ + 1);
        out_.Put('"');
        out_ << key;
        out_ << "\": ";
        first_ = false;
    }
    // The indent of the item's lines at a depth: the list's four spaces,
    // then two a level.
    void Indent(int depth) {
        out_ << "    ";
        for (int i = 0; i < depth; ++i) out_ << "  ";
    }

    Output& out_;
    int depth_ = 0;
    bool first_ = true;
};

void PutPlan(JsonItem& item, const search::Plan& p, PlanValueText& values) {
    item.String("f3", values.F3(p.N31));
    item.Number("N31", p.N31);
    item.Number("N2_HS", p.N2_HS);
    item.Number("N2_LS", p.N2_LS);
    item.Number("N1_HS", p.N1_HS);
    item.Number("NC1_LS", p.NC1_LS);
    item.Number("NC2_LS", p.NC2_LS);
    item.String("VCO", values.Vco(std::uint64_t{p.N2_HS} * p.N2_LS, p.N31));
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
        Items(key, count, [&](std::size_t i) { Indented(item(i).dump(2), "    "); });
    }
    // A list member of objects: write(i, item) writes the i-th of count
    // items into a JsonItem.
    template <typename Write>
    void ObjectList(const char* key, std::size_t count, Write write) {
        Items(key, count, [&](std::size_t i) {
            JsonItem item(out_);
            write(i, item);
            item.End();
        });
    }
    void End() { out_ << (first_ ? "}\n" : "\n}\n"); }

private:
    // The list's brackets around count items, each put by put(i).
    template <typename Put>
    void Items(const char* key, std::size_t count, Put put) {
        Key(key);
        if (count == 0) {
            out_ << "[]";
            return;
        }
        out_ << "[\n";
        for (std::size_t i = 0; i < count; ++i) {
            out_ << "    ";
            put(i);
            out_ << (i + 1 < count ? ",\n" : "\n");
        }
        out_ << "  ]";
    }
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

    PlanValueText values(q.FIN);
    j.ObjectList("output_settings", e.outputSettings.size(), [&](std::size_t i, JsonItem& item) {
        const auto& s = e.outputSettings[i];
        item.Number("N1_HS", s.setting.N1_HS);
        item.Number("NC1_LS", s.setting.NC1_LS);
        item.Number("NC2_LS", s.setting.NC2_LS);
        item.String("VCO", ExactText(s.setting.VCO));
        item.Number("plans", s.plans);
        item.Open("best");
        item.String("f3", values.F3(s.best.N31));
        item.Number("N31", s.best.N31);
        item.Number("N2_HS", s.best.N2_HS);
        item.Number("N2_LS", s.best.N2_LS);
        item.Close();
    });
    j.ObjectList("best", e.best.size(), [&](std::size_t i, JsonItem& item) { PutPlan(item, e.best[i], values); });

    if (r.nearListed) {
        LastText f1, f2, error, ppb;
        j.ObjectList("near", r.near.size(), [&](std::size_t i, JsonItem& item) {
            const auto& n = r.near[i];
            PutPlan(item, n.plan, values);
            item.String("F1_actual", f1.Exact(n.F1_actual));
            item.String("F2_actual", f2.Exact(n.F2_actual));
            item.String("error", error.Exact(n.error));
            item.String("error_ppb", ppb.Ppb(n.error, r.nearDecimals));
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
