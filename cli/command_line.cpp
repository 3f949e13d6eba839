#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/check_command.h"
#include "cli/platform.h"
#include "cli/standard_output.h"
#include "report/messages.h"
#include "report/output.h"
#include "report/plan_report.h"

#ifndef GPSDO_VERSION
#define GPSDO_VERSION "unknown"
#endif

namespace cli {

namespace {

using report::CheckArguments;
using report::Output;
using report::PlanArguments;
using report::Printable;
using report::ReportError;
using report::UsageError;

constexpr const char* kFooter =
    "Synopsis:\n"
    "  gpsdo-dividers plan F1 F2 FIN [--best N] [--all] [--format text|json|csv]\n"
    "                [--near] [--max-error PPB] [--registers [--pick K]]\n"
    "                [--where NAME=VALUES ...]\n"
    "  gpsdo-dividers check --fin FIN N31=n N2_HS=n N2_LS=n N1_HS=n NC1_LS=n\n"
    "                [NC2_LS=n] [--f1 F] [--f2 F] [--format text|json]\n"
    "  gpsdo-dividers check --fin FIN --registers FILE|- [--f1 F] [--f2 F] ...\n"
    "\n"
    "Frequencies: 24.576, 1.2288e7, 200/3 (recurring), 10MHz, 2.048kHz; without\n"
    "a unit, F1 and F2 below 500 and FIN below 800 are MHz, larger values Hz.\n"
    "Exit status: 0 an exact plan exists, or every rule holds; 1 no exact plan,\n"
    "or a rule is broken; 2 a usage error, unreadable input or a failed write;\n"
    "141 (SIGPIPE) when the reader of the output goes away, as with | head.\n"
    "-h or --help wins over anything else on the line, then --version.\n"
    "Without arguments: the interactive planner.\n"
    "\n"
    "Examples:\n"
    "  gpsdo-dividers plan 10 125 10\n"
    "  gpsdo-dividers plan 24.576 22.5792 10 --format json\n"
    "  gpsdo-dividers plan 10 125 10 --registers > dividers.txt\n"
    "  gpsdo-dividers check --fin 10 --registers dividers.txt\n"
    "More: gpsdo-dividers plan --help, ... check --help, ";

constexpr const char* kPlanFooter =
    "F1, F2, FIN: 24.576, 1.2288e7, 200/3 (recurring), 10MHz, 2.048kHz; without a\n"
    "unit, F1 and F2 below 500 and FIN below 800 are MHz, others Hz (500 is 500 Hz).\n"
    "Unit letters are case-blind: 10mHz and 10 m are megahertz (no millihertz).\n"
    "Exit status: 0 an exact plan exists; 1 none (the nearest plans are listed,\n"
    "with their error in ppb); 2 a usage error or a number that cannot be read.\n"
    "\n"
    "Examples:\n"
    "  gpsdo-dividers plan 10 125 10 --best 3\n"
    "  gpsdo-dividers plan 1kHz 1kHz 10 --all --format csv | head\n"
    "  gpsdo-dividers plan 24.576 22.5792 10 --max-error 1e6\n"
    "  gpsdo-dividers plan 10 125 10 --registers --pick 2\n"
    "  gpsdo-dividers plan 10 125 10 --where NC1_LS=2.. --where NC2_LS=2..\n"
    "\n"
    "--where NAME=VALUES, as often as wanted, keeps the plans that meet it: NAME is\n"
    "N31, N2_HS, N2_LS, N1_HS, NC1_LS, NC2_LS, f3 or VCO (case-blind); VALUES is a\n"
    "value (N1_HS=5), a range with either end open (NC1_LS=2.., N31=..100,\n"
    "f3=1MHz..2MHz) or a list (N1_HS=5,7,11). f3 and VCO need a unit.";

constexpr const char* kCheckFooter =
    "Divider names are case-blind (n31=5 is N31=5).\n"
    "Register text: 'address, valueh' lines (25, E0h) as plan --registers writes\n"
    "them, each at most 200 characters; '#' starts a comment; other registers are\n"
    "skipped.\n"
    "Exit status: 0 every rule holds, 1 a rule is broken, 2 unreadable input or a\n"
    "failed write.\n"
    "\n"
    "Examples:\n"
    "  gpsdo-dividers check --fin 10 N31=5 N2_HS=11 N2_LS=250 N1_HS=11 NC1_LS=50\n"
    "  gpsdo-dividers plan 10 125 10 --registers |\n"
    "    gpsdo-dividers check --fin 10 --registers -";

// ---- the words of a command, sorted before CLI11 reads them --------------
// CLI11 on its own takes a value that starts with '-' (-.5, -inf) for an
// option, lets an option that takes a value swallow the option after it,
// drops what follows `--` in check once a divider was given, and lists
// unexpected arguments backwards. So the words of a command are sorted first
// with the command's own option table: a word that names one of its options
// (-h, --NAME, --NAME=VALUE) is that option; an option that takes a value
// takes what follows '=', even nothing, or else the next word unless that
// word is itself an option, known or not; a flag given a value is refused;
// a word that starts with -- and a letter but names no option is refused;
// every other word, whatever it starts with, is a value for the command's
// positionals (F1 F2 FIN, or the dividers). CLI11 then gets the options as
// --NAME=VALUE, and the values after `--`, where it cannot take them for
// anything else. Help and version are found before all this.

// What an option that takes a value needs, said when it is left without one.
using Needs = std::map<const CLI::Option*, std::string>;

struct SortedWords {
    std::vector<std::string> words;     // for CLI11, after the command's name
    std::optional<UsageError> problem;  // the first word that cannot be used
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool LooksLikeLongOption(std::string_view word) {
    return word.size() > 2 && word[0] == '-' && word[1] == '-' && IsLetter(word[2]);
}

// A word that is an option whatever command it stands in, never a value.
bool IsOptionWord(std::string_view word) { return word == "-h" || LooksLikeLongOption(word); }

// The option of `command` that `word` names, or null.
const CLI::Option* OptionNamed(const CLI::App& command, const std::string& word) {
    if (word == "-h") return command.get_help_ptr();
    if (!LooksLikeLongOption(word)) return nullptr;
    return command.get_option_no_throw(word.substr(0, word.find('=')));
}

std::string SeeHelp(const CLI::App& command) { return "see gpsdo-dividers " + command.get_name() + " --help"; }

SortedWords SortWords(const CLI::App& command, const std::vector<std::string>& words, const Needs& needs) {
    SortedWords r;
    auto problem = [&r](std::string subject, std::string what) {
        if (!r.problem) r.problem.emplace(std::move(subject), std::move(what));
    };
    std::vector<std::string> values;
    std::set<const CLI::Option*> given;
    bool onlyValues = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (onlyValues) {
            values.push_back(word);
            continue;
        }
        if (word == "--") {
            onlyValues = true;
            continue;
        }
        const CLI::Option* option = OptionNamed(command, word);
        if (option == nullptr) {
            if (LooksLikeLongOption(word))
                problem(Printable(word, 40), "no such option (" + SeeHelp(command) + ")");
            else
                values.push_back(word);
            continue;
        }
        const std::string name = option->get_name();
        const auto eq = word.find('=');
        if (option->get_expected_max() == 0) {  // a flag
            if (eq != std::string::npos) problem(name, "takes no value");
            else r.words.push_back(word);
            continue;
        }
        // An option that gathers its values (--where) may come again.
        if (option->get_items_expected_max() <= 1 && !given.insert(option).second) problem(name, "given twice");
        // The value after '=', empty or not, or else the next word unless
        // that is an option (known or not) or `--`.
        std::string value;
        bool unknownOptionNext = false;
        if (eq != std::string::npos) {
            value = word.substr(eq + 1);
        } else if (i + 1 < words.size() && words[i + 1] != "--") {
            if (!IsOptionWord(words[i + 1])) value = words[++i];
            else unknownOptionNext = OptionNamed(command, words[i + 1]) == nullptr;
        }
        if (value.empty()) {
            // An unknown option after it is the better thing to name: it is
            // reported as the next word.
            if (!unknownOptionNext) {
                auto need = needs.find(option);
                problem(name, need != needs.end() ? need->second : "needs a value");
            }
            continue;
        }
        r.words.push_back(name + "=" + value);
    }

    std::size_t most = 0;
    std::string names;
    for (const CLI::Option* p : command.get_options([](const CLI::Option* o) { return o->get_positional(); })) {
        most += static_cast<std::size_t>(p->get_items_expected_max());
        names += (names.empty() ? "" : " ") + p->get_name(true);
    }
    if (values.size() > most) {
        std::string extra;
        for (std::size_t i = most; i < values.size(); ++i) extra += (extra.empty() ? "" : " ") + values[i];
        problem(Printable(extra, 60),
                "not expected: " + command.get_name() + " takes " + names + " (" + SeeHelp(command) + ")");
    }
    if (!values.empty()) {
        r.words.push_back("--");
        r.words.insert(r.words.end(), values.begin(), values.end());
    }
    return r;
}

bool IsHelp(std::string_view word) { return word == "-h" || word == "--help"; }

bool IsCommand(std::string_view word) { return word == "plan" || word == "check"; }

// What the line asks for before anything on it is checked: -h or --help
// wins wherever it stands, then --version; the help is the command's when
// it stands after the command's name. The command's name is the first word
// that does not start with '-'. After `--` no word is an option.
struct ProgramRequest {
    bool help = false;
    bool version = false;
    std::string helpOf;  // "plan", "check", or empty for the program's help
};

ProgramRequest FindProgramRequest(const std::vector<std::string>& words) {
    ProgramRequest r;
    std::string command;
    bool commandSeen = false;
    for (const std::string& w : words) {
        if (w == "--") break;
        if (IsHelp(w)) {
            if (!r.help) r.helpOf = command;
            r.help = true;
        } else if (w == "--version") {
            r.version = true;
        } else if (!commandSeen && !w.starts_with('-')) {
            commandSeen = true;
            if (IsCommand(w)) command = w;
        }
    }
    return r;
}

int Run(const std::vector<std::string>& arguments, Output& out) {
    CLI::App app{"gpsdo-dividers " GPSDO_VERSION ": divider settings of the Si5328 clock multiplier.",
                 "gpsdo-dividers"};
    app.get_formatter()->column_width(26);
    app.set_version_flag("--version", "gpsdo-dividers " GPSDO_VERSION, "Print the version and exit");
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.require_subcommand(1);
    app.footer(std::string(kFooter) + platform::FurtherReading());

    Needs needs;
    auto valueOption = [&needs](CLI::App* command, const char* name, auto& target, const char* help,
                                const char* typeName, const char* need) {
        CLI::Option* option = command->add_option(name, target, help)->type_name(typeName);
        needs[option] = need;
        return option;
    };

    PlanArguments plan;
    CLI::App* planCommand =
        app.add_subcommand("plan", "Every exact plan for F1, F2 from FIN, or the nearest");
    planCommand->set_help_flag("-h,--help", "Print this help and exit");
    planCommand->footer(kPlanFooter);
    planCommand->add_option("F1", plan.F1, "Output frequency 1")->required()->type_name("");
    planCommand->add_option("F2", plan.F2, "Output frequency 2")->required()->type_name("");
    planCommand->add_option("FIN", plan.FIN, "Reference frequency")->required()->type_name("");
    valueOption(planCommand, "--best", plan.best, "Best N plans and output settings (10, at most 100000)", "N",
                "needs a number");
    planCommand->add_flag("--all", plan.all, "All output settings; with csv, every plan (streamed)");
    valueOption(planCommand, "--format", plan.format, "text (default), json or csv", "FORMAT",
                "needs a format: text, json or csv");
    planCommand->add_flag("--near", plan.near, "Also the nearest plans when exact ones exist");
    valueOption(planCommand, "--max-error", plan.maxError, "Nearest plans: at most PPB off (no bound)", "PPB",
                "needs a number of parts per billion");
    planCommand->add_flag("--registers", plan.registers, "Register values of the plan --pick says");
    valueOption(planCommand, "--pick", plan.pick, "With --registers: the K-th plan listed (1)", "K",
                "needs a number");
    valueOption(planCommand, "--where", plan.where, "Only plans with NAME=VALUES (see below; repeatable)",
                "NAME=VALUES", "needs a constraint NAME=VALUES, such as N1_HS=5 or NC1_LS=2..");

    CheckArguments check;
    CLI::App* checkCommand = app.add_subcommand(
        "check", "Check dividers, typed or as register text");
    checkCommand->set_help_flag("-h,--help", "Print this help and exit");
    checkCommand->footer(kCheckFooter);
    valueOption(checkCommand, "--fin", check.FIN, "Reference frequency", "FIN", "needs a frequency")
        ->required();
    checkCommand->add_option("DIVIDERS", check.settings,
                             "N31=n N2_HS=n N2_LS=n N1_HS=n NC1_LS=n [NC2_LS=n]")
        ->type_name("");
    valueOption(checkCommand, "--registers", check.registers, "Read register text from FILE, - for stdin", "FILE",
                "needs a file name, or - for standard input");
    valueOption(checkCommand, "--f1", check.F1, "Wanted F1: show the error of F1'", "F", "needs a frequency");
    valueOption(checkCommand, "--f2", check.F2, "Wanted F2: show the error of F2'", "F", "needs a frequency");
    valueOption(checkCommand, "--format", check.format, "text (default) or json", "FORMAT",
                "needs a format: text or json");

    std::vector<std::string> words(arguments.begin() + 1, arguments.end());
    std::vector<std::string> parsed = {arguments[0]};
    if (ProgramRequest request = FindProgramRequest(words); request.help) {
        if (!request.helpOf.empty()) parsed.push_back(request.helpOf);
        parsed.push_back("--help");
    } else if (request.version) {
        parsed.push_back("--version");
    } else if (!words.empty() && IsCommand(words[0])) {
        CLI::App* command = words[0] == "plan" ? planCommand : checkCommand;
        SortedWords sorted = SortWords(*command, {words.begin() + 1, words.end()}, needs);
        if (sorted.problem) throw *sorted.problem;
        parsed.push_back(words[0]);
        parsed.insert(parsed.end(), sorted.words.begin(), sorted.words.end());
    } else if (!words.empty()) {
        // A first word that is no command: say so plainly (CLI11 would only
        // say that a command is needed); one that starts with '-' is an
        // option of none of them.
        const std::string& first = words[0];
        if (first.empty() || first[0] != '-')
            throw UsageError(Printable(first, 40),
                             "no such command; the commands are plan and check (see gpsdo-dividers --help)");
        for (const char* flag : {"--help", "--version"})
            if (first.starts_with(std::string(flag) + "=")) throw UsageError(flag, "takes no value");
        throw UsageError(Printable(first, 40), "no such option (see gpsdo-dividers --help)");
    }

    std::vector<const char*> args;
    for (const std::string& w : parsed) args.push_back(w.c_str());
    try {
        app.parse(static_cast<int>(args.size()), args.data());
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return FinishOutput(out, 0);
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return FinishOutput(out, 0);
    } catch (const CLI::CallForVersion&) {
        out << "gpsdo-dividers " GPSDO_VERSION "\n";
        return FinishOutput(out, 0);
    } catch (const CLI::ParseError& e) {
        // One line, the hint to --help in it.
        std::string command = "gpsdo-dividers";
        for (const CLI::App* sub : app.get_subcommands()) command += " " + sub->get_name();
        ReportError(Printable(e.what(), 200) + " (see " + command + " --help)");
        return 2;
    }

    if (planCommand->parsed()) return FinishOutput(out, report::WritePlanReport(plan, out) ? 0 : 1);
    return RunCheck(check, out);
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
    platform::PrepareStreams();
    DescriptorSink standardOutput(1);
    Output out(standardOutput);
    try {
        // The arguments as UTF-8 on every system, so that a message shows a
        // non-ASCII argument escaped byte for byte the same everywhere.
        std::vector<std::string> arguments = platform::Arguments(argc, argv);
        if (arguments.empty()) arguments.push_back("gpsdo-dividers");
        return Run(arguments, out);
    } catch (const UsageError& e) {
        ReportError(e.subject() + ": " + e.what_text());
        return 2;
    } catch (const std::bad_alloc&) {
        ReportError("out of memory");
        return 2;
    } catch (const std::exception& e) {
        // Never an abort with a core dump: the search refused its input.
        ReportError(Printable(std::string("cannot go on: ") + e.what(), 200));
        return 2;
    }
}

}  // namespace cli
