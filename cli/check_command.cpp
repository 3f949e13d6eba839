#include "cli/check_command.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <nlohmann/json.hpp>

#include "cli/messages.h"
#include "cli/numbers.h"
#include "cli/output.h"
#include "cli/platform.h"
#include "cli/register_text.h"
#include "search/chip.h"
#include "search/frequency_text.h"
#include "search/plan_check.h"
#include "search/registers.h"

namespace cli {

namespace {

using search::ExactText;

struct Divider {
    const char* name;
    std::uint32_t search::Plan::*field;
};
constexpr std::array<Divider, 6> kDividers = {{{"N31", &search::Plan::N31},
                                               {"N2_HS", &search::Plan::N2_HS},
                                               {"N2_LS", &search::Plan::N2_LS},
                                               {"N1_HS", &search::Plan::N1_HS},
                                               {"NC1_LS", &search::Plan::NC1_LS},
                                               {"NC2_LS", &search::Plan::NC2_LS}}};

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// NAME=VALUE arguments into a plan; NC2_LS may be left out.
search::Plan ReadSettings(const std::vector<std::string>& settings, bool& hasNC2) {
    search::Plan plan;
    std::array<bool, kDividers.size()> given{};
    for (const std::string& s : settings) {
        const std::string shown = Printable(s, 60);
        auto eq = s.find('=');
        if (eq == std::string::npos)
            throw UsageError(shown, "not NAME=VALUE (for example N31=5)");
        std::string_view name(s.data(), eq);
        std::string_view value(s.data() + eq + 1, s.size() - eq - 1);
        std::size_t i = 0;
        while (i < kDividers.size() && !SameName(name, kDividers[i].name)) ++i;
        if (i == kDividers.size())
            throw UsageError(shown, "no such divider; the dividers are N31, N2_HS, N2_LS, N1_HS, NC1_LS and NC2_LS");
        if (given[i]) throw UsageError(shown, std::string(kDividers[i].name) + " is given twice");
        WholeReading r = ReadWhole(value, UINT32_MAX);
        if (!r.ok) throw UsageError(shown, r.error);
        plan.*(kDividers[i].field) = static_cast<std::uint32_t>(r.value);
        given[i] = true;
    }
    std::string missing;
    for (std::size_t i = 0; i + 1 < kDividers.size(); ++i)
        if (!given[i]) missing += (missing.empty() ? "" : ", ") + std::string(kDividers[i].name);
    if (!missing.empty())
        throw UsageError("check", "missing " + missing + " (every divider but NC2_LS is needed)");
    hasNC2 = given.back();
    return plan;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The dividers from register text; false (reported) when it cannot be read.
bool ReadRegisterFile(const std::string& path, search::Plan& plan) {
    RegisterReading reading;
    if (path == "-") {
        reading = ReadRegisterText(stdin, "standard input");
    } else {
        std::unique_ptr<std::FILE, FileCloser> file(platform::OpenForReading(path));
        if (!file) {
            const int error = errno;
            throw UsageError("--registers", Printable(path, 80) + ": " + std::strerror(error));
        }
        reading = ReadRegisterText(file.get(), Printable(path, 80));
    }
    if (!reading.ok) {
        ReportError(reading.error);
        return false;
    }
    plan = search::DecodeRegisters(reading.registers);
    return true;
}

std::string U(std::uint64_t n) { return std::to_string(n); }

std::string Frequency(const std::optional<search::Rational>& hz) {
    if (!hz) return "undefined (a divider is 0)";
    return ExactText(*hz) + " Hz = " + MegahertzText(*hz) + " MHz";
}

struct Wanted {
    std::optional<search::Rational> hz;        // --f1 / --f2
    std::optional<search::Rational> error;     // (F' - F) / F, when both are known
};

}  // namespace

int RunCheck(const CheckArguments& a, Output& out) {
    search::FrequencyReading fin = search::ReadFrequency(a.FIN, search::FrequencyKind::Input);
    if (!fin.ok) throw UsageError("--fin", SafeMessage(fin.error));
    Wanted wanted[2];
    const std::optional<std::string>* wantedText[2] = {&a.F1, &a.F2};
    for (int k = 0; k < 2; ++k) {
        if (!*wantedText[k]) continue;
        search::FrequencyReading f = search::ReadFrequency(**wantedText[k], search::FrequencyKind::Output);
        if (!f.ok) throw UsageError(k == 0 ? "--f1" : "--f2", SafeMessage(f.error));
        wanted[k].hz = f.hertz;
    }
    bool json = false;
    if (a.format == "json") json = true;
    else if (a.format != "text")
        throw UsageError("--format", Printable(a.format, 40) + ": must be text or json");

    search::Plan plan;
    bool hasNC2 = true;
    if (a.registers) {
        if (!a.settings.empty())
            throw UsageError(Printable(a.settings.front(), 60),
                             "give the dividers either as NAME=VALUE or with --registers, not both");
        if (!ReadRegisterFile(*a.registers, plan)) return 2;
    } else if (a.settings.empty()) {
        throw UsageError("check", "no dividers: give N31=... N2_HS=... N2_LS=... N1_HS=... NC1_LS=... "
                                  "[NC2_LS=...] or --registers FILE");
    } else {
        plan = ReadSettings(a.settings, hasNC2);
    }
    if (wanted[1].hz && !hasNC2) throw UsageError("--f2", "needs NC2_LS, the divider of output 2");

    search::PlanCheck c = search::CheckPlan(plan, hasNC2, fin.hertz);
    const std::optional<search::Rational>* actual[2] = {&c.F1_actual, &c.F2_actual};
    std::vector<search::Rational> errors;
    for (int k = 0; k < 2; ++k) {
        if (wanted[k].hz && *actual[k]) {
            wanted[k].error = (**actual[k] - *wanted[k].hz) / *wanted[k].hz;
            errors.push_back(*wanted[k].error);
        }
    }
    const int decimals = PpbDecimals(errors);
    const int status = c.broken.empty() ? 0 : 1;

    if (json) {
        using json = nlohmann::ordered_json;
        auto q = [](const std::optional<search::Rational>& v) { return v ? json(ExactText(*v)) : json(nullptr); };
        json j;
        for (const auto& d : kDividers) j[d.name] = plan.*(d.field);
        if (!hasNC2) j["NC2_LS"] = nullptr;
        j["FIN"] = ExactText(fin.hertz);
        j["f3"] = q(c.f3);
        j["VCO"] = q(c.VCO);
        j["F1_actual"] = q(c.F1_actual);
        j["F2_actual"] = q(c.F2_actual);
        const char* names[2] = {"F1", "F2"};
        for (int k = 0; k < 2; ++k) {
            if (!wanted[k].hz) continue;
            j[names[k]] = ExactText(*wanted[k].hz);
            j[std::string(names[k]) + "_error"] = q(wanted[k].error);
            j[std::string(names[k]) + "_error_ppb"] =
                wanted[k].error ? json(PpbText(*wanted[k].error, decimals)) : json(nullptr);
        }
        j["broken"] = c.broken;
        j["ok"] = c.broken.empty();
        out << j.dump(2) << "\n";
        return FinishOutput(out, status);
    }

    std::string dividers;
    for (const auto& d : kDividers) {
        if (&d == &kDividers.back() && !hasNC2) continue;
        dividers += (dividers.empty() ? "" : ", ") + std::string(d.name) + " " + U(plan.*(d.field));
    }
    out << "Dividers  " << dividers << "\n";
    out << "FIN       " << Frequency(fin.hertz) << "\n";
    out << "f3        " << Frequency(c.f3) << "\n";
    out << "VCO       " << Frequency(c.VCO) << "\n";
    const char* labels[2] = {"F1'       ", "F2'       "};
    for (int k = 0; k < 2; ++k) {
        if (k == 1 && !hasNC2) continue;
        out << labels[k] << Frequency(*actual[k]);
        if (wanted[k].hz) {
            out << "; wanted " << ExactText(*wanted[k].hz) << " Hz";
            if (wanted[k].error) out << ", error " << PpbText(*wanted[k].error, decimals) << " ppb";
        }
        out << "\n";
    }
    if (c.broken.empty()) {
        out << "Every rule holds.\n";
    } else {
        out << (c.broken.size() == 1 ? "1 broken rule:\n" : U(c.broken.size()) + " broken rules:\n");
        for (const auto& b : c.broken) out << "  " << b << "\n";
    }
    return FinishOutput(out, status);
}

}  // namespace cli
