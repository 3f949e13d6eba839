// The messages of the command line for bad arguments, options and register
// text: the real executable, its exact line on standard error and its exit
// status; and command lines that must keep working although they look odd
// (values that start with '-', `--`, a byte-order mark, --help anywhere).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "cli/tests/program.h"

namespace {

using cli_test::Lines;
using cli_test::Program;
using nlohmann::json;

// ---- one line naming the bad argument or option, status 2 ------------------

struct BadLine {
    std::vector<std::string> args;
    std::string message;  // the whole of stderr, after "gpsdo-dividers: " and before the line end
    int status = 2;
    std::string input = "";  // standard input
    std::string out = "";    // the whole of stdout
};

void PrintTo(const BadLine& c, std::ostream* os) { *os << cli_test::CaseName(c.args); }

class BadCommandLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadCommandLine, OneLineNamingWhatIsWrong) {
    const BadLine& c = GetParam();
    auto r = Program(c.args, c.input);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, "gpsdo-dividers: " + c.message + "\n");
    EXPECT_EQ(r.out, c.out);
}

const std::string kSeePlan = " (see gpsdo-dividers plan --help)";
const std::string kSeeCheck = " (see gpsdo-dividers check --help)";
const std::string kBom = "\xEF\xBB\xBF";
const std::string kNearCsvHeader =
    "rank,f3,N31,N2_HS,N2_LS,N1_HS,NC1_LS,NC2_LS,VCO,F1_actual,F2_actual,error,error_ppb\n";
const std::string kThousandNines(1000, '9');

INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLine,
    ::testing::Values(
        // A value that starts with '-' is a value, wherever it stands.
        BadLine{{"plan", "-.5", "125", "10"}, "F1: must be greater than zero: \"-.5\""},
        BadLine{{"plan", "10", "125", "-.5"}, "FIN: must be greater than zero: \"-.5\""},
        BadLine{{"plan", "-inf", "125", "10"}, "F1: not a number: \"-inf\""},
        BadLine{{"plan", "10", "-b", "10"}, "F2: not a number: \"-b\""},
        BadLine{{"plan", "10", "125", "10", "--max-error", "-.5"},
                "--max-error: -.5: not a number of parts per billion (for example 100 or 2.5e3)"},
        BadLine{{"check", "--fin", "-.5", "N31=5"}, "--fin: must be greater than zero: \"-.5\""},
        // An option left without its value is named; the next option is not
        // taken for it.
        BadLine{{"plan", "10", "125", "10", "--pick", "--registers"}, "--pick: needs a number"},
        BadLine{{"plan", "10", "125", "10", "--best"}, "--best: needs a number"},
        BadLine{{"plan", "10", "125", "10", "--format", "--"}, "--format: needs a format: text, json or csv"},
        BadLine{{"check", "--registers", "--fin", "10"}, "--registers: needs a file name, or - for standard input"},
        BadLine{{"check", "--fin", "10", "--registers", "--f1", "10"},
                "--registers: needs a file name, or - for standard input"},
        BadLine{{"check", "--fin", "10", "N31=5", "--f1"}, "--f1: needs a frequency"},
        BadLine{{"plan", "10", "125", "10", "--best", "3", "--best", "4"}, "--best: given twice"},
        // One line, the hint to --help in it.
        BadLine{{"plan", "10", "125"}, "FIN is required" + kSeePlan},
        BadLine{{"plan"}, "F1 is required" + kSeePlan},
        BadLine{{"check", "N31=5"}, "--fin is required (see gpsdo-dividers check --help)"},
        // An empty value after '=' is an empty value, never the next word.
        BadLine{{"plan", "--best=", "10", "125", "10"}, "--best: needs a number"},
        BadLine{{"plan", "10", "125", "10", "--best=", "2"}, "--best: needs a number"},
        BadLine{{"plan", "10", "125", "10", "--best", ""}, "--best: needs a number"},
        BadLine{{"plan", "10", "125", "10", "--format="}, "--format: needs a format: text, json or csv"},
        BadLine{{"check", "--fin=", "10", "N31=5"}, "--fin: needs a frequency"},
        BadLine{{"check", "--fin", "10", "--registers="}, "--registers: needs a file name, or - for standard input"},
        // A flag takes no value, not even one that reads as off.
        BadLine{{"plan", "10", "125", "10", "--all=maybe"}, "--all: takes no value"},
        BadLine{{"plan", "10", "125", "10", "--all=false"}, "--all: takes no value"},
        BadLine{{"plan", "10", "125", "10", "--near=0"}, "--near: takes no value"},
        BadLine{{"plan", "10", "125", "10", "--near=off"}, "--near: takes no value"},
        BadLine{{"plan", "10", "125", "10", "--near=2"}, "--near: takes no value"},
        BadLine{{"plan", "10", "125", "10", "--near="}, "--near: takes no value"},
        BadLine{{"plan", "10", "125", "10", "--near=enabled"}, "--near: takes no value"},
        BadLine{{"plan", "10", "125", "10", "--registers=0"}, "--registers: takes no value"},
        BadLine{{"plan", "10", "125", "10", "--help=1"}, "--help: takes no value"},
        BadLine{{"--version=1"}, "--version: takes no value"},
        // An unknown option after one that takes a value is named, not taken
        // for its value.
        BadLine{{"plan", "10", "125", "10", "--best", "--bogus"}, "--bogus: no such option" + kSeePlan},
        BadLine{{"check", "--registers", "--weird-file"}, "--weird-file: no such option" + kSeeCheck},
        BadLine{{"check", "--fin", "10", "--registers", "--weird-file"}, "--weird-file: no such option" + kSeeCheck},
        // The part that is not understood is named.
        BadLine{{"plan", "10", "125", "10", "--max-error", "1e1001"},
                "--max-error: 1e1001: exponent out of range (at most 1000 either way)"},
        BadLine{{"plan", "10", "125", "10", "--max-error", "1e-100001"},
                "--max-error: 1e-100001: exponent out of range (at most 1000 either way)"},
        BadLine{{"plan", "10", "125", "10", "--max-error", std::string(1001, '1')},
                "--max-error: " + std::string(40, '1') + "...: too many digits"},
        BadLine{{"plan", "10\xC2\xB5Hz", "125", "10"},
                "F1: unknown unit \"\\xC2\\xB5Hz\" (use Hz, kHz, MHz or GHz)"},
        BadLine{{"plan", "0x10", "125", "10"}, "F1: a hexadecimal number is not read here: \"0x10\""},
        BadLine{{"check", "--fin", "0XA", "N31=5"}, "--fin: a hexadecimal number is not read here: \"0XA\""},
        // The value is echoed as typed.
        BadLine{{"plan", "10", "125", "10", "--best", "00"}, "--best: 00: must be at least 1"},
        BadLine{{"plan", "10", "125", "10", "--registers", "--pick", "000"}, "--pick: 000: must be at least 1"},
        // A CSV without a plan says that its list is empty; the bound is
        // echoed whole, as typed.
        BadLine{{"plan", "10", "125", "1kHz", "--format", "csv"},
                "no exact plan: no input setting reaches the VCO of any output setting; no plan at all: "
                "the CSV lists none",
                1, "", kNearCsvHeader},
        BadLine{{"plan", "24.576", "22.5792", "10", "--max-error", "0", "--format", "csv"},
                "no exact plan: no output setting puts the VCO in its window (4.85 GHz to 5.67 GHz); "
                "no plan within 0 ppb: the CSV lists none",
                1, "", kNearCsvHeader},
        BadLine{{"plan", "10", "125", "1kHz", "--max-error", kThousandNines, "--format", "csv"},
                "no exact plan: no input setting reaches the VCO of any output setting; no plan within " +
                    kThousandNines + " ppb: the CSV lists none",
                1, "", kNearCsvHeader},
        // After `--` every word is a divider or a frequency, also one that
        // looks like an option.
        BadLine{{"check", "--fin", "10", "N31=5", "--", "--f1", "10"}, "--f1: not NAME=VALUE (for example N31=5)"},
        BadLine{{"plan", "10", "125", "--", "--best"}, "FIN: not a number: \"--best\""},
        // Unknown options, before and after the command, and unexpected
        // arguments in the order given.
        BadLine{{"--foo"}, "--foo: no such option (see gpsdo-dividers --help)"},
        BadLine{{"-x", "plan", "10", "125", "10"}, "-x: no such option (see gpsdo-dividers --help)"},
        BadLine{{"plan", "10", "125", "10", "--bogus"}, "--bogus: no such option" + kSeePlan},
        // Help and version words after `--` are values.
        BadLine{{"plan", "10", "125", "--", "--help"}, "FIN: not a number: \"--help\""},
        BadLine{{"plan", "10", "125", "10", "--", "--version"},
                "--version: not expected: plan takes F1 F2 FIN" + kSeePlan},
        BadLine{{"plan", "10", "125", "10", "--b\x1b[31m"}, "--b\\x1B[31m: no such option" + kSeePlan},
        BadLine{{"plan", "10", "125", "10", "-b", "3"}, "-b 3: not expected: plan takes F1 F2 FIN" + kSeePlan},
        BadLine{{"plan", "10", "125", "10", "11", "12", "13"}, "11 12 13: not expected: plan takes F1 F2 FIN" + kSeePlan},
        // A sign on both sides of a fraction is a typing error, not 1/3.
        BadLine{{"plan", "-1/-3", "125", "10"}, "F1: must be greater than zero: \"-1/-3\""},
        BadLine{{"plan", "10", " -125 / -1 MHz", "10"}, "F2: must be greater than zero: \" -125 / -1 MHz\""},
        BadLine{{"plan", "10", "\xC2\xA0-1/-3", "10"}, "F2: must be greater than zero: \"\\xC2\\xA0-1/-3\""},
        BadLine{{"check", "--fin", "-10/-1", "N31=5"}, "--fin: must be greater than zero: \"-10/-1\""},
        // Only one byte-order mark is skipped, and only at the start.
        BadLine{{"check", "--fin", "10", "--registers", "-"},
                "standard input:1: \"\\xEF\\xBB\\xBF25, E0h\": the address is not a number (25, 19h or 0x19)", 2,
                kBom + kBom + "25, E0h\n"},
        BadLine{{"check", "--fin", "10", "--registers", "-"},
                "standard input:2: \"\\xEF\\xBB\\xBF31, 00h\": the address is not a number (25, 19h or 0x19)", 2,
                "25, E0h\n" + kBom + "31, 00h\n"}));

// ---- command lines that work ----------------------------------------------

// Each spelling gives what the plain command line gives, byte for byte.
TEST(OddButValid, SameReportAsThePlainCommandLine) {
    const std::string text = Program({"plan", "10", "125", "10", "--registers"}).out;
    cli_test::TempFile saved;
    saved.Write(kBom + text);
    struct Case {
        std::vector<std::string> odd, plain;
        std::string oddInput = "", plainInput = "";
    };
    for (const Case& c : std::vector<Case>{
             {{"check", "--fin", "10", "N31=5", "N2_HS=11", "N2_LS=250", "--", "N1_HS=11", "NC1_LS=50"},
              {"check", "--fin", "10", "N31=5", "N2_HS=11", "N2_LS=250", "N1_HS=11", "NC1_LS=50"}},
             {{"check", "--fin", "10", "--", "N31=5", "N2_HS=11", "N2_LS=250", "N1_HS=11", "NC1_LS=50"},
              {"check", "--fin", "10", "N31=5", "N2_HS=11", "N2_LS=250", "N1_HS=11", "NC1_LS=50"}},
             {{"plan", "10", "--", "125", "10"}, {"plan", "10", "125", "10"}},
             {{"plan", "--best=3", "10", "125", "10", "--format=json"},
              {"plan", "10", "125", "10", "--best", "3", "--format", "json"}},
             {{"plan", "10", "125", "10", "--all", "--all"}, {"plan", "10", "125", "10", "--all"}},
             {{"plan", "+1/+3", "125", "10"}, {"plan", "1/3", "125", "10"}},
             {{"plan", "10mHz", "125 m", "10"}, {"plan", "10MHz", "125MHz", "10"}},
             // Register text as Windows editors save it, from a file and a pipe.
             {{"check", "--fin", "10", "--registers", saved.path()}, {"check", "--fin", "10", "--registers", "-"},
              "", text},
             {{"check", "--fin", "10", "--registers", "-"}, {"check", "--fin", "10", "--registers", "-"},
              kBom + text, text}}) {
        auto odd = Program(c.odd, c.oddInput);
        auto plain = Program(c.plain, c.plainInput);
        EXPECT_EQ(plain.err, "") << cli_test::CaseName(c.plain);
        EXPECT_EQ(odd.err, "") << cli_test::CaseName(c.odd);
        EXPECT_EQ(odd.status, plain.status) << cli_test::CaseName(c.odd);
        EXPECT_NE(odd.out, "") << cli_test::CaseName(c.odd);
        EXPECT_EQ(odd.out, plain.out) << cli_test::CaseName(c.odd);
    }
}

// --help wins over whatever else is wrong on the line.
TEST(OddButValid, HelpWins) {
    const std::string help = Program({"plan", "--help"}).out;
    ASSERT_NE(help, "");
    for (const auto& args : std::vector<std::vector<std::string>>{{"plan", "--pick", "--help"},
                                                                  {"plan", "10", "--bogus", "-h"},
                                                                  {"plan", "--format", "-h"},
                                                                  {"plan", "1", "2", "3", "4", "--help"}}) {
        auto r = Program(args);
        EXPECT_EQ(r.status, 0) << cli_test::CaseName(args);
        EXPECT_EQ(r.err, "") << cli_test::CaseName(args);
        EXPECT_EQ(r.out, help) << cli_test::CaseName(args);
    }
    auto top = Program({"--foo", "--help"});
    EXPECT_EQ(top.status, 0);
    EXPECT_EQ(top.out, Program({"--help"}).out);
}

// One rule wherever the words stand: -h or --help first, then --version,
// before anything else on the line is looked at. The help is the command's
// when it stands after the command's name, otherwise the program's.
struct Asked {
    std::vector<std::string> args;
    std::string shows;  // "help", "plan", "check" (their --help), or "version"
};

void PrintTo(const Asked& c, std::ostream* os) { *os << cli_test::CaseName(c.args); }

class HelpThenVersion : public ::testing::TestWithParam<Asked> {};

TEST_P(HelpThenVersion, WinsOverEverythingElse) {
    const Asked& c = GetParam();
    const std::vector<std::string> plain = c.shows == "version" ? std::vector<std::string>{"--version"}
                                           : c.shows == "help"  ? std::vector<std::string>{"--help"}
                                                                : std::vector<std::string>{c.shows, "--help"};
    const auto expected = Program(plain);
    ASSERT_EQ(expected.status, 0);
    ASSERT_NE(expected.out, "");
    if (c.shows == "version") {
        EXPECT_EQ(expected.out, "gpsdo-dividers " GPSDO_VERSION "\n");
    }
    auto r = Program(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, expected.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HelpThenVersion,
    ::testing::Values(
        // Before the command: the program's help, whatever follows.
        Asked{{"--help", "plan", "--best"}, "help"}, Asked{{"-h", "plan", "--pick"}, "help"},
        Asked{{"--help", "check", "--fin"}, "help"}, Asked{{"--bogus", "--help"}, "help"},
        Asked{{"frobnicate", "--help"}, "help"}, Asked{{"--help", "frobnicate"}, "help"},
        // Help before version, in either order.
        Asked{{"--help", "--version"}, "help"}, Asked{{"--version", "--help"}, "help"},
        Asked{{"--version", "plan", "--help"}, "plan"},
        // After the command: its help.
        Asked{{"--bogus", "plan", "--help"}, "plan"}, Asked{{"plan", "--pick", "--help"}, "plan"},
        Asked{{"plan", "10", "--bogus", "-h"}, "plan"}, Asked{{"plan", "--format", "-h"}, "plan"},
        Asked{{"plan", "--best=", "--all=1", "--help"}, "plan"}, Asked{{"plan", "1", "2", "3", "4", "--help"}, "plan"},
        Asked{{"check", "--fin", "-h"}, "check"}, Asked{{"check", "N31=x", "--help", "--version"}, "check"},
        Asked{{"check", "--registers", "--help"}, "check"},
        // The version, wherever it stands, when no help is asked for.
        Asked{{"--version", "check", "--fin"}, "version"}, Asked{{"--version", "--bogus"}, "version"},
        Asked{{"plan", "--version"}, "version"}, Asked{{"plan", "10", "125", "10", "--best", "--version"}, "version"},
        Asked{{"check", "--fin", "0", "N31=x", "--version"}, "version"}, Asked{{"frobnicate", "--version"}, "version"}));

TEST(OddButValid, HelpSaysUnitLettersAreCaseBlind) {
    auto r = Program({"plan", "--help"});
    EXPECT_NE(r.out.find("\nUnit letters are case-blind: 10mHz and 10 m are megahertz (no millihertz).\n"),
              std::string::npos)
        << r.out;
    auto read = Program({"plan", "10mHz", "125", "10 m"});
    ASSERT_EQ(read.status, 0) << read.err;
    auto lines = Lines(read.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "F1   10000000 Hz = 10 MHz");
    EXPECT_EQ(lines[2], "FIN  10000000 Hz = 10 MHz");
}

// --max-error with exact plans and without --near bounds nothing: one line
// says so, the report is the one without it, and the JSON keeps the bound.
TEST(MaxErrorUnused, SaidInOneLineAndKeptInTheJson) {
    const std::string notice =
        "gpsdo-dividers: --max-error: not used: exact plans exist; it bounds the nearest plans, listed with --near\n";
    for (const std::string format : {"text", "json", "csv"}) {
        for (const std::vector<std::string>& more : {std::vector<std::string>{}, {"--all"}}) {
            std::vector<std::string> args = {"plan", "10", "125", "10", "--format", format};
            args.insert(args.end(), more.begin(), more.end());
            auto without = Program(args);
            args.insert(args.end(), {"--max-error", "5"});
            auto with = Program(args);
            EXPECT_EQ(with.status, 0) << cli_test::CaseName(args);
            EXPECT_EQ(with.err, notice) << cli_test::CaseName(args);
            if (format != "json") {
                EXPECT_EQ(with.out, without.out) << cli_test::CaseName(args);
                continue;
            }
            json j = json::parse(with.out);
            EXPECT_EQ(j.at("max_error"), "0.000000005");
            j.erase("max_error");
            EXPECT_EQ(j, json::parse(without.out));
        }
    }
    // Used: with --near, or without an exact plan; no notice then.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"plan", "10", "125", "10", "--near", "--max-error", "5", "--format", "json"},
             {"plan", "24.576", "22.5792", "10", "--max-error", "1e6", "--format", "json"}}) {
        auto r = Program(args);
        EXPECT_EQ(r.err, "") << cli_test::CaseName(args);
        EXPECT_TRUE(json::parse(r.out).contains("max_error")) << cli_test::CaseName(args);
    }
}

}  // namespace
