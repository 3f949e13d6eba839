#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/check_command.h"
#include "cli/messages.h"
#include "cli/output.h"
#include "cli/plan_command.h"
#include "cli/platform.h"

#ifndef GPSDO_VERSION
#define GPSDO_VERSION "unknown"
#endif

namespace cli {

namespace {

constexpr const char* kFooter =
    "Synopsis:\n"
    "  gpsdo-dividers plan F1 F2 FIN [--best N] [--all] [--format text|json|csv]\n"
    "                [--near] [--max-error PPB] [--registers [--pick K]]\n"
    "  gpsdo-dividers check --fin FIN N31=n N2_HS=n N2_LS=n N1_HS=n NC1_LS=n\n"
    "                [NC2_LS=n] [--f1 F] [--f2 F] [--format text|json]\n"
    "  gpsdo-dividers check --fin FIN --registers FILE|- [--f1 F] [--f2 F] ...\n"
    "\n"
    "Frequencies: 24.576, 1.2288e7, 200/3 (recurring), 10MHz, 2.048kHz; without\n"
    "a unit, F1 and F2 below 500 and FIN below 800 are MHz, larger values Hz.\n"
    "Exit status: 0 an exact plan exists, or every rule holds; 1 no exact plan,\n"
    "or a rule is broken; 2 a usage error or unreadable input.\n"
    "Without arguments: the interactive planner.\n"
    "\n"
    "Examples:\n"
    "  gpsdo-dividers plan 10 125 10\n"
    "  gpsdo-dividers plan 24.576 22.5792 10 --format json\n"
    "  gpsdo-dividers plan 10 125 10 --registers > dividers.txt\n"
    "  gpsdo-dividers check --fin 10 --registers dividers.txt\n"
    "More: gpsdo-dividers plan --help, ... check --help, man gpsdo-dividers";

constexpr const char* kPlanFooter =
    "F1, F2, FIN: 24.576, 1.2288e7, 200/3 (recurring), 10MHz, 2.048kHz; without a\n"
    "unit, F1 and F2 below 500 and FIN below 800 are MHz, larger values Hz.\n"
    "Exit status: 0 an exact plan exists; 1 none (the nearest plans are listed,\n"
    "with their error in ppb); 2 a usage error or a number that cannot be read.\n"
    "\n"
    "Examples:\n"
    "  gpsdo-dividers plan 10 125 10 --best 3\n"
    "  gpsdo-dividers plan 1kHz 1kHz 10 --all --format csv | head\n"
    "  gpsdo-dividers plan 24.576 22.5792 10 --max-error 1e6\n"
    "  gpsdo-dividers plan 10 125 10 --registers --pick 2";

constexpr const char* kCheckFooter =
    "Register text: 'address, valueh' lines (25, E0h) as plan --registers writes\n"
    "them; '#' starts a comment; other registers are skipped.\n"
    "Exit status: 0 every rule holds, 1 a rule is broken, 2 unreadable input.\n"
    "\n"
    "Examples:\n"
    "  gpsdo-dividers check --fin 10 N31=5 N2_HS=11 N2_LS=250 N1_HS=11 NC1_LS=50\n"
    "  gpsdo-dividers plan 10 125 10 --registers |\n"
    "    gpsdo-dividers check --fin 10 --registers -";

int Run(int argc, const char* const* argv, Output& out) {
    CLI::App app{"gpsdo-dividers " GPSDO_VERSION ": divider settings of the Si5328 clock multiplier.",
                 "gpsdo-dividers"};
    app.get_formatter()->column_width(26);
    app.set_version_flag("--version", "gpsdo-dividers " GPSDO_VERSION, "Print the version and exit");
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.require_subcommand(1);
    app.footer(kFooter);

    PlanArguments plan;
    CLI::App* planCommand =
        app.add_subcommand("plan", "Every exact plan for F1, F2 from FIN, or the nearest");
    planCommand->set_help_flag("-h,--help", "Print this help and exit");
    planCommand->footer(kPlanFooter);
    planCommand->add_option("F1", plan.F1, "Output frequency 1")->required()->type_name("");
    planCommand->add_option("F2", plan.F2, "Output frequency 2")->required()->type_name("");
    planCommand->add_option("FIN", plan.FIN, "Reference frequency")->required()->type_name("");
    planCommand->add_option("--best", plan.best, "List the best N plans and output settings (10)")
        ->type_name("N");
    planCommand->add_flag("--all", plan.all, "All output settings; with csv, every plan (streamed)");
    planCommand->add_option("--format", plan.format, "text (default), json or csv")->type_name("FORMAT");
    planCommand->add_flag("--near", plan.near, "Also the nearest plans when exact ones exist");
    planCommand->add_option("--max-error", plan.maxError, "Nearest plans: at most PPB off (no bound)")
        ->type_name("PPB");
    planCommand->add_flag("--registers", plan.registers, "Register values of the plan --pick says");
    planCommand->add_option("--pick", plan.pick, "With --registers: the K-th plan listed (1)")->type_name("K");

    CheckArguments check;
    CLI::App* checkCommand = app.add_subcommand(
        "check", "Check dividers, typed or as register text");
    checkCommand->set_help_flag("-h,--help", "Print this help and exit");
    checkCommand->footer(kCheckFooter);
    checkCommand->add_option("--fin", check.FIN, "Reference frequency (needed)")->required()->type_name("FIN");
    checkCommand->add_option("DIVIDERS", check.settings,
                             "N31=n N2_HS=n N2_LS=n N1_HS=n NC1_LS=n [NC2_LS=n]")
        ->type_name("");
    checkCommand->add_option("--registers", check.registers, "Read register text from FILE, - for stdin")
        ->type_name("FILE");
    checkCommand->add_option("--f1", check.F1, "Wanted F1: show the error of F1'")->type_name("F");
    checkCommand->add_option("--f2", check.F2, "Wanted F2: show the error of F2'")->type_name("F");
    checkCommand->add_option("--format", check.format, "text (default) or json")->type_name("FORMAT");

    // A first word that is no command: say so plainly (CLI11 would only
    // say that a command is needed).
    if (argc > 1 && argv[1][0] != '-' && std::string_view(argv[1]) != "plan" &&
        std::string_view(argv[1]) != "check")
        throw UsageError(Printable(argv[1], 40), "no such command; the commands are plan and check (see --help)");

    try {
        app.parse(argc, argv);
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
        std::string command = "gpsdo-dividers";
        for (const CLI::App* sub : app.get_subcommands()) command += " " + sub->get_name();
        ReportError(Printable(e.what(), 200));
        std::fprintf(stderr, "Try '%s --help'.\n", command.c_str());
        return 2;
    }

    if (planCommand->parsed()) return RunPlan(plan, out);
    return RunCheck(check, out);
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
    platform::PrepareStreams();
    Output out;
    try {
        // The arguments as UTF-8 on every system, so that a message shows a
        // non-ASCII argument escaped byte for byte the same everywhere.
        const std::vector<std::string> arguments = platform::Arguments(argc, argv);
        std::vector<const char*> pointers;
        for (const std::string& a : arguments) pointers.push_back(a.c_str());
        pointers.push_back(nullptr);
        return Run(static_cast<int>(arguments.size()), pointers.data(), out);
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
