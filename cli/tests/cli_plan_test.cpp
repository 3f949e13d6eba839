// `gpsdo-dividers plan` end to end: the real executable, its standard output,
// standard error and exit status; every value it prints checked again with
// exact arithmetic from the printed text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <optional>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "cli/tests/program.h"

namespace {

using cli_test::Dividers;
using cli_test::Exact;
using cli_test::Lines;
using cli_test::Program;
using cli_test::Shell;
using nlohmann::json;

// The middle of the VCO window, in hertz: halfway between 4.85 GHz and 5.67 GHz is 5.26 GHz. The
// value is given as text because it is larger than 32 bits can hold. The ranking check measures
// how far a plan's VCO lies from it.
const search::Rational kVcoMid(search::Integer("5260000000"));

// Takes an entry of "best" or of "near", since both carry these six keys and further keys are
// ignored. The braces fill the struct by position, so the order here must stay that of its fields.
// A missing key makes at() throw, which fails the test instead of reading as zero.
Dividers DividersOf(const json& p) {
    return {p.at("N31").get<std::uint64_t>(),  p.at("N2_HS").get<std::uint64_t>(),
            p.at("N2_LS").get<std::uint64_t>(), p.at("N1_HS").get<std::uint64_t>(),
            p.at("NC1_LS").get<std::uint64_t>(), p.at("NC2_LS").get<std::uint64_t>()};
}

// The printed f3 and VCO of a plan are what its dividers give.
void ExpectValuesOf(const json& p, const Dividers& d, const search::Rational& FIN) {
    // f3 is FIN divided by N31: 10000000 over 5 is 2000000. Both sides are exact fractions, so no
    // tolerance is needed, even for a value printed as a fraction.
    EXPECT_EQ(Exact(p.at("f3")), FIN / search::Rational(search::Integer(static_cast<unsigned long>(d.N31)))) << p;
    EXPECT_EQ(Exact(p.at("VCO")), cli_test::VcoOf(d, FIN)) << p;
}

// ---- exit statuses and messages ------------------------------------------

struct StatusCase {
    std::vector<std::string> args;
    // 0 when exact plans exist, 1 when there is none, 2 for a usage error.
    int status;
    // An empty string also goes with status 1: finding no exact plan is an answer, reported on
    // stdout, and not an error message.
    std::string stderrStart;  // the first line of stderr starts so ("" for: stderr empty)
};

// GoogleTest finds this overload through the type of its argument and uses it to show a failing
// case as its command line instead of as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << cli_test::CaseName(c.args); }

class PlanStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(PlanStatus, ExitStatusAndOneLineMessage) {
    const StatusCase& c = GetParam();
    auto r = Program(c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // The run produced a report. The early return is needed because the checks below expect a line
    // on stderr.
    if (c.stderrStart.empty()) {
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out, "");
        return;
    }
    auto lines = Lines(r.err);
    // Must stop the test here, since lines[0] does not exist when stderr was empty.
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 can match at the very start and nowhere else, so this is a "starts
    // with" test. The rest of the wording is left open.
    EXPECT_EQ(lines[0].rfind(c.stderrStart, 0), 0u) << r.err;
    // One line naming the argument, also for the errors CLI11 finds.
    EXPECT_EQ(lines.size(), 1u) << r.err;
    EXPECT_EQ(r.out, "") << "nothing on stdout after a usage error";
}

// Most of the expected texts end after the name of the argument or option, so these cases pin
// which one is blamed. Some are bad because of what stands beside them: --pick 2 is refused
// without --registers, and --pick 11 is refused with it because the default list ends at ten
// plans. The long --best value has 23 digits, more than 64 bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanStatus,
    ::testing::Values(
        StatusCase{{"plan", "10", "125", "10"}, 0, ""},
        StatusCase{{"plan", "10MHz", "125000000", "10e6Hz"}, 0, ""},
        StatusCase{{"plan", "200", "125", "10"}, 1, ""},
        StatusCase{{"plan", "1Hz", "1Hz", "10"}, 1, ""},
        StatusCase{{"plan", "0", "125", "10"}, 2, "gpsdo-dividers: F1: "},
        StatusCase{{"plan", "10", "-125", "10"}, 2, "gpsdo-dividers: F2: "},
        StatusCase{{"plan", "10", "125", "10 parsecs"}, 2, "gpsdo-dividers: FIN: "},
        StatusCase{{"plan", "10", "125", ""}, 2, "gpsdo-dividers: FIN: "},
        StatusCase{{"plan", "10", "125"}, 2, "gpsdo-dividers: "},
        StatusCase{{"plan", "10", "125", "10", "11"}, 2, "gpsdo-dividers: "},
        StatusCase{{"plan", "10", "125", "10", "--bogus"}, 2, "gpsdo-dividers: "},
        StatusCase{{"plan", "10", "125", "10", "--best", "0"}, 2, "gpsdo-dividers: --best: "},
        StatusCase{{"plan", "10", "125", "10", "--best", "-3"}, 2, "gpsdo-dividers: --best: "},
        StatusCase{{"plan", "10", "125", "10", "--best", "99999999999999999999999"}, 2, "gpsdo-dividers: --best: "},
        StatusCase{{"plan", "10", "125", "10", "--format", "xml"}, 2, "gpsdo-dividers: --format: "},
        StatusCase{{"plan", "10", "125", "10", "--max-error", "ten"}, 2, "gpsdo-dividers: --max-error: "},
        StatusCase{{"plan", "10", "125", "10", "--max-error", "-1"}, 2, "gpsdo-dividers: --max-error: "},
        StatusCase{{"plan", "10", "125", "10", "--pick", "2"}, 2, "gpsdo-dividers: --pick: "},
        StatusCase{{"plan", "10", "125", "10", "--registers", "--pick", "11"}, 2, "gpsdo-dividers: --pick: "},
        StatusCase{{"plan", "10", "125", "10", "--registers", "--pick", "0"}, 2, "gpsdo-dividers: --pick: "},
        StatusCase{{"plan", "10", "125", "10", "--registers", "--format", "csv"}, 2,
                   "gpsdo-dividers: --registers: "},
        StatusCase{{"frobnicate"}, 2, "gpsdo-dividers: "}));

TEST(PlanMessages, ControlCharactersInArgumentsNeverReachTheTerminal) {
    // Holds an escape sequence that sets a window title, a bell, a clear-screen sequence, a
    // carriage return and the one-byte form of ESC [, which is 0x9b. The literal is split after
    // \x9b because a hex escape takes as many hex digits as follow, and would swallow the 31.
    const std::string nasty = "\x1b]0;owned\x07\x1b[2J\r\x9b" "31m10";
    // The text is tried in several places whose content a message may echo: a frequency, the
    // values of three options, a surplus word and the command itself.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"plan", nasty, "125", "10"},
             {"plan", "10", "125", "10", "--format", nasty},
             {"plan", "10", "125", "10", nasty},
             {"plan", "10", "125", "10", "--best", nasty},
             {"plan", "10", "125", "10", "--max-error", nasty},
             {nasty}}) {
        auto r = Program(args);
        EXPECT_EQ(r.status, 2);
        // Newline and printable ASCII pass, nothing else. The loop variable is unsigned so that a
        // stray 0x9b is reported as 155 and not as a negative number where char is signed.
        for (unsigned char c : r.err) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << int(c) << " in " << r.err;
        // Escaped once, not twice.
        EXPECT_NE(r.err.find("x1B"), std::string::npos) << r.err;
        // The C++ literal stands for two backslashes in a row. An escape that went through the
        // escaping a second time would show its own backslash doubled, as \\x1B.
        EXPECT_EQ(r.err.find("\\\\"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A very long argument is cut in the message (a Windows command line
    // holds at most 32767 characters).
    const std::size_t longest = cli_test::UnderEmulator() ? 30000 : 100000;
    // The x at the end spoils the number, so the run has to end in a message about this argument.
    auto r = Program({"plan", std::string(longest, '7') + "x", "125", "10"});
    EXPECT_EQ(r.status, 2);
    // Far below the length of the argument, so the message cannot pass if it echoes the value
    // whole.
    EXPECT_LT(r.err.size(), 400u);
}

// An argument outside ASCII reaches the program as UTF-8 on every system
// (on Windows from the wide command line) and is shown escaped byte for
// byte, never in the console's code page.
TEST(PlanMessages, NonAsciiArgumentsAreShownEscapedByteForByte) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The characters take two and four bytes in UTF-8, and each byte must come back as its own \x
    // escape. A conversion through a console code page would change the bytes or their number.
    for (const Case& c : std::vector<Case>{
             {{"plan", "10\xC2\xB5", "125", "10"}, "gpsdo-dividers: F1: not a number: \"10\\xC2\\xB5\"\n"},
             {{"plan", "10", "125", "10", "--format", "j\xC3\xB6son"},
              "gpsdo-dividers: --format: j\\xC3\\xB6son: must be text, json or csv\n"},
             // Beyond the 16-bit range: a surrogate pair in UTF-16.
             {{"plan", "10", "\xF0\x9F\x93\xA1", "10"}, "gpsdo-dividers: F2: not a number: \"\\xF0\\x9F\\x93\\xA1\"\n"},
             {{"pl\xC3\xA4n"},
              "gpsdo-dividers: pl\\xC3\\xA4n: no such command; the commands are plan and check "
              "(see gpsdo-dividers --help)\n"}}) {
        auto r = Program(c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        // The whole of stderr is compared, line end included, so an extra line or a different
        // escape fails too.
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
}

// ---- help and version ------------------------------------------------------

TEST(PlanHelp, HelpAndVersion) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> mentions;
    };
    // The words looked for are the names a user has to find in each help text. Layout and wording
    // around them may change freely.
    for (const Case& c : std::vector<Case>{
             {{"--help"}, {"Usage", "plan", "check", "--version", "Examples", "Exit status"}},
             {{"plan", "--help"},
              {"F1", "F2", "FIN", "--best", "--all", "--format", "--near", "--max-error", "--registers", "--pick",
               "Examples"}},
             {{"check", "--help"}, {"--fin", "N31=", "--registers", "--f1", "--f2", "--format", "Examples"}}}) {
        auto r = Program(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        for (const auto& m : c.mentions) EXPECT_NE(r.out.find(m), std::string::npos) << m << " in\n" << r.out;
        // It fits a screen.
        auto lines = Lines(r.out);
        // The limits are 40 lines of 80 characters. size() counts bytes, which equals columns as
        // long as the help is plain ASCII.
        EXPECT_LE(lines.size(), 40u) << r.out;
        for (const auto& l : lines) EXPECT_LE(l.size(), 80u) << l;
    }
    auto v = Program({"--version"});
    EXPECT_EQ(v.status, 0);
    // GPSDO_VERSION must expand to a string literal, because it is joined with its neighbours at
    // compile time.
    EXPECT_EQ(v.out, "gpsdo-dividers " GPSDO_VERSION "\n");
}

// The limits and rules a script meets are in the help, each said once.
TEST(PlanHelp, HelpStatesTheLimits) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> mentions;
    };
    // Some of these texts span a line break or include the padding between columns, so wrapping
    // the help differently or realigning it fails the test although the words are unchanged.
    for (const Case& c : std::vector<Case>{
             {{"--help"},
              {"--version", "2 a usage error, unreadable input or a failed write",
               "141 (SIGPIPE) when the reader of the output goes away",
               "-h or --help wins over anything else on the line, then --version."}},
             {{"plan", "--help"}, {"at most 100000"}},
             {{"check", "--help"},
              {"at most 200 characters", "Divider names are case-blind (n31=5 is N31=5).",
               "2 unreadable input or a\nfailed write", "--fin FIN REQUIRED      Reference frequency\n"}}}) {
        auto r = Program(c.args);
        EXPECT_EQ(r.status, 0);
        for (const auto& m : c.mentions) EXPECT_NE(r.out.find(m), std::string::npos) << m << " in\n" << r.out;
        // An option that must be given is marked REQUIRED in the help, as the check case above
        // expects, and this second wording must not appear beside it.
        EXPECT_EQ(r.out.find("(needed)"), std::string::npos) << r.out;
    }
}

// ---- JSON ---------------------------------------------------------------

struct JsonCase {
    // The test puts "plan" in front and "--format json" behind, so a case holds just the
    // frequencies and any further options.
    std::vector<std::string> args;  // after "plan"
    std::uint64_t exactPlans;       // 0: not known here, only > 0
    std::uint64_t outputSettings;   // 0: not known here
};

void PrintTo(const JsonCase& c, std::ostream* os) { *os << cli_test::CaseName(c.args); }

class PlanJson : public ::testing::TestWithParam<JsonCase> {};

// Every plan and output setting printed satisfies the rules, exactly, from
// the printed values; the lists are in ranking order.
TEST_P(PlanJson, EveryPrintedPlanHoldsAndIsRanked) {
    const JsonCase& c = GetParam();
    std::vector<std::string> args = {"plan"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--format", "json"});
    auto r = Program(args);
    // Stops here on failure, because parsing an error run's empty stdout would throw and hide the
    // message on stderr.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    json j = json::parse(r.out);
    // Taken from the report and not from the arguments: a bare 25 on the command line means
    // megahertz, while the JSON gives 25000000 in hertz.
    const search::Rational F1 = Exact(j.at("F1")), F2 = Exact(j.at("F2")), FIN = Exact(j.at("FIN"));
    // A count of 0 in the case turns this comparison off. That plans exist is still required, by
    // the exit status above and by the non-empty list of settings at the end.
    if (c.exactPlans) {
        EXPECT_EQ(j.at("exact_plans").get<std::uint64_t>(), c.exactPlans);
    }
    if (c.outputSettings) {
        EXPECT_EQ(j.at("output_settings_count").get<std::uint64_t>(), c.outputSettings);
    }
    const std::uint64_t total = j.at("exact_plans");
    const auto& best = j.at("best");
    // Ten is the default length of the list, and a pair with fewer plans lists them all. The later
    // look at best[0] relies on this size and on a total above zero.
    ASSERT_EQ(best.size(), std::min<std::uint64_t>(total, 10u));
    std::tuple<search::Rational, std::int64_t, search::Rational, std::int64_t> previous;
    for (std::size_t i = 0; i < best.size(); ++i) {
        Dividers d = DividersOf(best[i]);
        EXPECT_TRUE(cli_test::RangesHold(d, FIN)) << best[i];
        EXPECT_EQ(cli_test::F1Of(d, FIN), F1) << best[i];
        EXPECT_EQ(cli_test::F2Of(d, FIN), F2) << best[i];
        ExpectValuesOf(best[i], d, FIN);
        // Ranking: f3 highest, N1_HS highest, VCO nearest the middle, N2_HS highest.
        search::Rational vco = cli_test::VcoOf(d, FIN);
        // Tuples compare from left to right with the smallest first, so a field where the highest
        // ranks first is negated: with FIN 10 MHz, N31 5 gives -2000000 and sorts before N31 6
        // with about -1666667. The VCO field is a distance, so it stays positive: 5500000000 gives
        // 240000000. The dividers become signed before the minus, since an unsigned value would
        // wrap. Naming Rational makes the tuple hold plain values.
        auto key = std::make_tuple(search::Rational(-(FIN / search::Rational(search::Integer(static_cast<unsigned long>(d.N31))))),
                                   -static_cast<std::int64_t>(d.N1_HS), search::Rational(abs(vco - kVcoMid)),
                                   -static_cast<std::int64_t>(d.N2_HS));
        // In the first round there is no earlier plan, and the tuple still holds its initial
        // zeros, which would rank after any real key.
        if (i > 0) {
            // Equal keys pass. Two VCOs equally far below and above the middle have the same
            // distance, and the key does not decide between them.
            EXPECT_LE(previous, key) << "plan " << i + 1 << " ranks before plan " << i;
        }
        previous = key;
    }
    const auto& settings = j.at("output_settings");
    // The settings are cut to ten like the plans, while output_settings_count gives the full
    // number.
    EXPECT_EQ(settings.size(), std::min<std::uint64_t>(j.at("output_settings_count").get<std::uint64_t>(), 10));
    std::uint64_t plansOfListed = 0;
    for (const auto& s : settings) {
        const search::Rational vco = Exact(s.at("VCO"));
        const auto N1 = s.at("N1_HS").get<std::uint64_t>();
        // An output is the VCO divided by N1_HS and its own NC divider, both outputs sharing
        // N1_HS: 5500000000 / (11 x 50) is 10000000, and 5500000000 / (11 x 4) is 125000000.
        EXPECT_EQ(vco / search::Rational(search::Integer(static_cast<unsigned long>(N1 * s.at("NC1_LS").get<std::uint64_t>()))), F1);
        EXPECT_EQ(vco / search::Rational(search::Integer(static_cast<unsigned long>(N1 * s.at("NC2_LS").get<std::uint64_t>()))), F2);
        EXPECT_GE(s.at("plans").get<std::uint64_t>(), 1u);
        plansOfListed += s.at("plans").get<std::uint64_t>();
        const auto& b = s.at("best");
        // A setting is half a plan. The input dividers come from its nested best entry and the
        // output dividers from the setting itself, and together they must pass the same range
        // rules as a full plan.
        Dividers d{b.at("N31"), b.at("N2_HS"), b.at("N2_LS"), N1, s.at("NC1_LS"), s.at("NC2_LS")};
        EXPECT_TRUE(cli_test::RangesHold(d, FIN)) << s;
        // The input side must arrive at the very VCO the output side divides down: 10000000 / 5 x
        // 11 x 250 is 5500000000.
        EXPECT_EQ(cli_test::VcoOf(d, FIN), vco) << s;
        EXPECT_EQ(Exact(b.at("f3")), FIN / search::Rational(search::Integer(static_cast<unsigned long>(d.N31))));
    }
    // Less than the total is allowed because settings beyond the tenth are not listed. The sum
    // over all settings is checked with --all in the next test.
    EXPECT_LE(plansOfListed, total);
    // The best plan is the best input setting of the first output setting.
    ASSERT_FALSE(settings.empty());
    EXPECT_EQ(best[0].at("N1_HS"), settings[0].at("N1_HS"));
    EXPECT_EQ(best[0].at("NC1_LS"), settings[0].at("NC1_LS"));
    EXPECT_EQ(best[0].at("N31"), settings[0].at("best").at("N31"));
    EXPECT_EQ(best[0].at("N2_LS"), settings[0].at("best").at("N2_LS"));
}

// Bare numbers are megahertz. The first pair has its two counts fixed, and the last has over
// eleven million plans of which ten are printed. The pair with 200/3 makes F1 a value with no
// finite decimal form, which must survive printing and reading back exactly.
INSTANTIATE_TEST_SUITE_P(
    Pairs, PlanJson,
    ::testing::Values(JsonCase{{"10", "125", "10"}, 50720, 3},  //
                      JsonCase{{"125", "125", "10"}, 0, 5},     //
                      JsonCase{{"27", "74.25", "10"}, 0, 0},    // video clocks
                      JsonCase{{"24.576MHz", "12.288MHz", "25"}, 0, 0},
                      JsonCase{{"200/3", "100", "20"}, 0, 0},  // a recurring F1
                      JsonCase{{"156.25", "125", "25"}, 0, 0},
                      JsonCase{{"1kHz", "1kHz", "10"}, 11646105, 0}));

TEST(PlanJson, KnownBestPlanAndAllOutputSettings) {
    auto r = Program({"plan", "10", "125", "10", "--format", "json", "--best", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    json j = json::parse(r.out);
    EXPECT_EQ(j.at("F1"), "10000000");
    EXPECT_EQ(j.at("F2"), "125000000");
    EXPECT_EQ(j.at("FIN"), "10000000");
    ASSERT_EQ(j.at("best").size(), 1u);
    // The whole object is compared, so an added or missing key fails as well as a wrong value.
    // Frequencies are strings, because they may be fractions, and dividers are numbers. The order
    // of the keys does not matter.
    EXPECT_EQ(j.at("best")[0], json::parse(R"({"f3": "2000000", "N31": 5, "N2_HS": 11, "N2_LS": 250,
        "N1_HS": 11, "NC1_LS": 50, "NC2_LS": 4, "VCO": "5500000000"})"));
    // --best limits the output settings as well as the plans.
    ASSERT_EQ(j.at("output_settings").size(), 1u);
    // --all lists every output setting however small --best is.
    auto all = Program({"plan", "10", "125", "10", "--format", "json", "--best", "1", "--all"});
    json a = json::parse(all.out);
    EXPECT_EQ(a.at("output_settings").size(), 3u);
    std::uint64_t sum = 0;
    for (const auto& s : a.at("output_settings")) sum += s.at("plans").get<std::uint64_t>();
    // A plan has exactly one set of output dividers, so the counts of all settings add up to the
    // number of plans without overlap.
    EXPECT_EQ(sum, 50720u);
    // A recurring value is the reduced fraction.
    auto rec = Program({"plan", "200/3", "100", "20", "--format", "json", "--best", "1"});
    json q = json::parse(rec.out);
    // 200/3 MHz is 200000000/3 Hz, which no decimal text can give exactly.
    EXPECT_EQ(q.at("F1"), "200000000/3");
}

TEST(PlanJson, NoExactPlanSaysWhy) {
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    // The two reasons name different halves of the search. The second case uses the outputs 10 and
    // 125, which do have output settings, so there the 1 kHz reference is what fails.
    for (const Case& c : std::vector<Case>{{{"plan", "200", "125", "10"}, "no output setting"},
                                           {{"plan", "10", "125", "1kHz"}, "no input setting"}}) {
        auto text = Program(c.args);
        EXPECT_EQ(text.status, 1) << text.err;
        EXPECT_NE(text.out.find("No exact plan: " + c.reason), std::string::npos) << text.out;
        // A copy, so that the text run and the JSON run ask for the same plan.
        auto args = c.args;
        args.insert(args.end(), {"--format", "json"});
        auto r = Program(args);
        EXPECT_EQ(r.status, 1);
        json j = json::parse(r.out);
        EXPECT_EQ(j.at("exact_plans"), 0);
        EXPECT_EQ(j.at("best").size(), 0u);
        EXPECT_EQ(j.at("output_settings").size(), 0u);
        // The JSON reason has to begin with the same words as the text report and may go on with
        // details.
        EXPECT_EQ(j.at("no_plan_reason").get<std::string>().rfind(c.reason, 0), 0u) << j;
    }
}

// ---- CSV -----------------------------------------------------------------

const std::string kCsvHeader = "rank,f3,N31,N2_HS,N2_LS,N1_HS,NC1_LS,NC2_LS,VCO";

TEST(PlanCsv, HeaderAndFirstLineAgreeWithJson) {
    auto csv = Program({"plan", "10", "125", "10", "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    auto lines = Lines(csv.out);
    // A header and the ten plans of the default list.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], kCsvHeader);
    EXPECT_EQ(lines[1], "1,2000000,5,11,250,11,50,4,5500000000");
    // The streamed listing begins with the same lines and has every plan.
    auto all = Program({"plan", "10", "125", "10", "--format", "csv", "--all"});
    ASSERT_EQ(all.status, 0) << all.err;
    auto allLines = Lines(all.out);
    // One header and 50720 plans. Asserting the size also keeps the comparison below from running
    // past the end of the longer list.
    ASSERT_EQ(allLines.size(), 50721u);
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), allLines.begin()));
    // The rank counts on to the last line, so the final row carries the total as its number.
    EXPECT_EQ(allLines.back().rfind("50720,", 0), 0u);
}

TEST(PlanCsv, StreamedPlansMatchTheJsonValues) {
    // A fractional reference: f3 is a fraction on every line.
    auto json_ = Program({"plan", "200/3", "100", "100/3", "--format", "json"});
    // --all lists every plan, while the JSON run above stops at ten. The two are compared over
    // those ten, and the rest are checked from their own text.
    auto csv = Program({"plan", "200/3", "100", "100/3", "--format", "csv", "--all"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    json j = json::parse(json_.out);
    auto lines = Lines(csv.out);
    // One line more than there are plans, for the header. It also makes lines[i + 1] valid in the
    // loop below.
    ASSERT_EQ(lines.size(), j.at("exact_plans").get<std::size_t>() + 1);
    const search::Rational FIN = Exact(j.at("FIN"));
    for (std::size_t i = 0; i < j.at("best").size(); ++i) {
        const auto& p = j.at("best")[i];
        // Rebuilds the CSV row from the JSON values in the order of the header. Frequencies are
        // copied as text, so both formats must print a fraction in the same way.
        std::string expected = std::to_string(i + 1) + "," + p.at("f3").get<std::string>();
        for (const char* k : {"N31", "N2_HS", "N2_LS", "N1_HS", "NC1_LS", "NC2_LS"})
            expected += "," + std::to_string(p.at(k).get<std::uint64_t>());
        expected += "," + p.at("VCO").get<std::string>();
        EXPECT_EQ(lines[i + 1], expected);
    }
    // Every streamed line holds, checked from its text.
    const search::Rational F1 = Exact(j.at("F1")), F2 = Exact(j.at("F2"));
    // Starts at 1 to pass over the header. Lists under 1000 lines are read line by line, and
    // longer ones at an even stride to keep the exact arithmetic affordable: 1200 lines give a
    // step of 2 and 600 rows.
    for (std::size_t i = 1; i < lines.size(); i += std::max<std::size_t>(1, lines.size() / 500)) {
        std::vector<std::string> f;
        std::stringstream s(lines[i]);
        for (std::string cell; std::getline(s, cell, ',');) f.push_back(cell);
        // Nine cells, as in the header, must be there before f[2] to f[8] are read.
        ASSERT_EQ(f.size(), 9u) << lines[i];
        // Cells 2 to 7 are the dividers in the order of the struct's fields. Cell 0 is the rank, 1
        // is f3 and 8 is the VCO.
        Dividers d{std::stoull(f[2]), std::stoull(f[3]), std::stoull(f[4]),
                   std::stoull(f[5]), std::stoull(f[6]), std::stoull(f[7])};
        EXPECT_TRUE(cli_test::RangesHold(d, FIN)) << lines[i];
        EXPECT_EQ(cli_test::F1Of(d, FIN), F1) << lines[i];
        EXPECT_EQ(cli_test::F2Of(d, FIN), F2) << lines[i];
        EXPECT_EQ(Exact(f[1]), FIN / search::Rational(search::IntegerFromDecimal(f[2]))) << lines[i];
        EXPECT_EQ(Exact(f[8]), cli_test::VcoOf(d, FIN)) << lines[i];
    }
}

// The reader goes away after one line: no message, no crash, and the
// program ends as a filter does (128 + SIGPIPE), whether SIGPIPE is in force
// or ignored by whoever started it.
TEST(PlanCsv, HeadEndsQuietly) {
    // The trap makes the shell ignore SIGPIPE, and a program it starts inherits that. A write to
    // the closed pipe then returns an error instead of ending the process, so the program itself
    // has to turn that error into status 141, which is 128 + 13.
    for (const std::string ignore : {"", "trap '' PIPE; "}) {
        cli_test::TempFile status;
        // A pipeline reports the status of its last command, here head, so the program's own
        // status is saved to a file inside the parentheses. This pair is used because its millions
        // of lines cannot fit in the pipe's buffer, so the program is still writing when head
        // leaves.
        auto r = Shell(ignore + "(program plan 1kHz 1kHz 10 --all --format csv; echo $? > '" + status.path() +
                       "') | head -1");
        EXPECT_EQ(r.status, 0) << ignore;
        EXPECT_EQ(r.err, "") << ignore;
        EXPECT_EQ(r.out, kCsvHeader + "\n") << ignore;
        EXPECT_EQ(status.Read(), "141\n") << ignore;
    }
    // The same for the text and JSON reports.
    for (const std::string format : {"text", "json"}) {
        auto r = Shell("program plan 1kHz 1kHz 10 --all --format " + format + " | head -1");
        EXPECT_EQ(r.status, 0) << format;
        EXPECT_EQ(r.err, "") << format;
    }
}

TEST(PlanCsv, WriteErrorIsReported) {
    // On Linux each write to this device fails as if the disk were full. Output may be buffered,
    // so the failure can surface as late as the last flush, and it must still lead to a message
    // and status 2.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    auto r = Shell("program plan 10 125 10 --all --format csv > /dev/full");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("gpsdo-dividers: standard output: "), std::string::npos) << r.err;
}

// ---- text ----------------------------------------------------------------

TEST(PlanText, InputsCountsAndAlignedTables) {
    auto r = Program({"plan", "10", "125", "10", "--best", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    auto lines = Lines(r.out);
    // Guards the three fixed lines read below.
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], "F1   10000000 Hz = 10 MHz");
    EXPECT_EQ(lines[1], "F2   125000000 Hz = 125 MHz");
    EXPECT_EQ(lines[2], "FIN  10000000 Hz = 10 MHz");
    // The text report groups digits with commas, unlike the JSON and CSV, which are meant for
    // programs.
    EXPECT_NE(r.out.find("50,720 exact plans on 3 output settings."), std::string::npos) << r.out;
    // The plan table: a header and three rows, all of one width, the best
    // plan first.
    auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("NC2_LS") != std::string::npos; });
    ASSERT_NE(header, lines.end());
    // header is an iterator into lines, so header[1] is the first row below the header. Equal
    // lengths show that the columns are padded to one width.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(header[i].size(), header->size()) << header[i];
    std::istringstream first(header[1]);
    // Reading with >> skips any run of blanks, so the cells compare without their padding.
    std::vector<std::string> cells;
    for (std::string cell; first >> cell;) cells.push_back(cell);
    EXPECT_EQ(cells, (std::vector<std::string>{"1", "2000000", "5", "11", "250", "11", "50", "4", "5500000000"}));
    // A colour code begins with ESC, 0x1b, which is outside the accepted range.
    for (unsigned char c : r.out) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "no colour codes";
}

// ---- the nearest plans -----------------------------------------------------

// The nearest plans hold every range rule; their F1', F2' and error are what
// the printed dividers give; the list is nearest first and within the bound.
void ExpectNearList(const json& j, const std::optional<search::Rational>& bound) {
    const search::Rational F1 = Exact(j.at("F1")), F2 = Exact(j.at("F2")), FIN = Exact(j.at("FIN"));
    const auto& near = j.at("near");
    // Errors are absolute values, so zero is a lower limit that the first entry always meets.
    search::Rational previous = 0;
    for (const auto& n : near) {
        Dividers d = DividersOf(n);
        EXPECT_TRUE(cli_test::RangesHold(d, FIN)) << n;
        ExpectValuesOf(n, d, FIN);
        const search::Rational f1 = cli_test::F1Of(d, FIN), f2 = cli_test::F2Of(d, FIN);
        EXPECT_EQ(Exact(n.at("F1_actual")), f1) << n;
        EXPECT_EQ(Exact(n.at("F2_actual")), f2) << n;
        // The error of a plan is the larger of its two relative errors. For F1 10000000 and F2
        // 10000001, a plan giving 10000000 on both outputs has 0 and 1/10000001, so its error is
        // 1/10000001, just under 100 ppb.
        const search::Rational error = std::max(search::Rational(abs(f1 - F1) / F1), search::Rational(abs(f2 - F2) / F2));
        EXPECT_EQ(Exact(n.at("error")), error) << n;
        EXPECT_GE(error, previous);
        if (bound) {
            EXPECT_LE(error, *bound);
        }
        previous = error;
        // error_ppb: the error x 1e9, to within half its last digit.
        const std::string ppb = n.at("error_ppb");
        const auto point = ppb.find('.');
        // The tolerance follows the number of digits printed: "0.25" has two decimals, so unit is
        // 100 and the value may be off by 1/200, or 0.005. Without a point there are no decimals
        // and half a ppb is allowed.
        const std::size_t decimals = point == std::string::npos ? 0 : ppb.size() - point - 1;
        const search::Integer unit = search::TenToThe(decimals);
        EXPECT_LE(abs(Exact(ppb) - error * 1000000000), search::Rational(1, 2) / unit) << ppb;
    }
}

TEST(PlanNear, ListedByDefaultWithoutAnExactPlan) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"plan", "10", "10.000001", "10"}, {"plan", "24.576", "22.5792", "10", "--best", "4"}}) {
        // Copied because args is used again below for the text and the CSV run.
        auto a = args;
        a.insert(a.end(), {"--format", "json"});
        auto r = Program(a);
        // The status stays 1 even though plans are listed, since none of them is exact.
        EXPECT_EQ(r.status, 1) << r.err;
        json j = json::parse(r.out);
        EXPECT_EQ(j.at("exact_plans"), 0);
        ASSERT_FALSE(j.at("near").empty());
        // An entry with error zero would be an exact plan, and there is none here.
        EXPECT_GT(Exact(j.at("near")[0].at("error")), 0);
        ExpectNearList(j, std::nullopt);
        // Text and CSV show the same list.
        auto text = Program(args);
        EXPECT_EQ(text.status, 1);
        EXPECT_NE(text.out.find("nearest plan"), std::string::npos) << text.out;
        EXPECT_NE(text.out.find(j.at("near")[0].at("error_ppb").get<std::string>()), std::string::npos);
        auto c = args;
        c.insert(c.end(), {"--format", "csv"});
        auto csv = Program(c);
        EXPECT_EQ(csv.status, 1);
        auto lines = Lines(csv.out);
        // Also guards lines[1], since the near list was found not to be empty.
        ASSERT_EQ(lines.size(), j.at("near").size() + 1);
        EXPECT_EQ(lines[0], kCsvHeader + ",F1_actual,F2_actual,error,error_ppb");
        const auto& n = j.at("near")[0];
        // The nine columns of an exact plan come first, then the four that exist for near plans.
        // The fractions are taken as text from the JSON, so both formats must print them alike.
        EXPECT_EQ(lines[1], "1," + n.at("f3").get<std::string>() + "," + std::to_string(n.at("N31").get<int>()) + "," +
                                std::to_string(n.at("N2_HS").get<int>()) + "," + std::to_string(n.at("N2_LS").get<int>()) +
                                "," + std::to_string(n.at("N1_HS").get<int>()) + "," +
                                std::to_string(n.at("NC1_LS").get<int>()) + "," +
                                std::to_string(n.at("NC2_LS").get<int>()) + "," + n.at("VCO").get<std::string>() + "," +
                                n.at("F1_actual").get<std::string>() + "," + n.at("F2_actual").get<std::string>() +
                                "," + n.at("error").get<std::string>() + "," + n.at("error_ppb").get<std::string>());
    }
}

TEST(PlanNear, AskedForWithExactPlansAndBounded) {
    auto r = Program({"plan", "10", "125", "10", "--near", "--format", "json", "--best", "5"});
    EXPECT_EQ(r.status, 0) << r.err;
    json j = json::parse(r.out);
    ASSERT_EQ(j.at("near").size(), 5u);
    // Compared as text: an exact plan's error prints as a plain 0. With more than five exact plans
    // available, the list of five holds no inexact one.
    for (const auto& n : j.at("near")) EXPECT_EQ(n.at("error"), "0");
    // The exact plans come first, in their own order.
    EXPECT_EQ(DividersOf(j.at("near")[0]).N31, DividersOf(j.at("best")[0]).N31);
    ExpectNearList(j, std::nullopt);

    // --max-error counts parts per billion, so 1e6 stands for 1e6 / 1e9, which is 1/1000 as a
    // relative error.
    const search::Rational bound(1, 1000);  // 1000 ppm
    auto b = Program({"plan", "24.576", "22.5792", "10", "--max-error", "1e6", "--format", "json"});
    EXPECT_EQ(b.status, 1);
    json k = json::parse(b.out);
    EXPECT_FALSE(k.at("near").empty());
    ExpectNearList(k, bound);
    // Nothing within a bound below the nearest plan's error.
    auto none = Program({"plan", "24.576", "22.5792", "10", "--max-error", "1e-3", "--format", "json"});
    EXPECT_EQ(none.status, 1);
    // The key must be present with an empty list, since at() throws when it is missing.
    EXPECT_TRUE(json::parse(none.out).at("near").empty());
}

// ---- register values -------------------------------------------------------

TEST(PlanRegisters, KnownAnswerForTheBestPlan) {
    // N31 5, N2_HS 11, N2_LS 250, N1_HS 11, NC1_LS 50, NC2_LS 4, worked out by hand:
    // 25 = (11-4)<<5; NC1_LS-1 = 49 = 0x31; NC2_LS-1 = 3; 40 = (11-4)<<5 | 0;
    // N2_LS-1 = 249 = 0xF9; N31-1 = 4.
    const std::vector<std::string> expected = {"25, E0h", "31, 00h", "32, 00h", "33, 31h", "34, 00h", "35, 00h",
                                               "36, 03h", "40, E0h", "41, 00h", "42, F9h", "43, 00h", "44, 00h",
                                               "45, 04h"};
    auto r = Program({"plan", "10", "125", "10", "--registers"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> values;
    // seenValue turns true at the first line without a #, after which any further comment line
    // fails the test.
    bool seenValue = false, sayMerge = false;
    for (const auto& l : Lines(r.out)) {
        if (l.rfind("#", 0) == 0) {
            EXPECT_FALSE(seenValue) << "the comments stand above the values";
            if (l.find("merge") != std::string::npos) sayMerge = true;
        } else {
            seenValue = true;
            values.push_back(l);
        }
    }
    EXPECT_TRUE(sayMerge) << r.out;
    // Compares order and number as well as content, so a register left out, repeated or moved is
    // noticed.
    EXPECT_EQ(values, expected);

    auto j = json::parse(Program({"plan", "10", "125", "10", "--registers", "--format", "json"}).out);
    ASSERT_EQ(j.at("registers").size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // stoi stops at the comma, so "25, E0h" reads as 25.
        EXPECT_EQ(j.at("registers")[i].at("address").get<int>(), std::stoi(expected[i]));
        // Characters 4 and 5 are the two hex digits, E0 or 224 in this example. This works because
        // the addresses listed here have two digits.
        EXPECT_EQ(j.at("registers")[i].at("value").get<int>(), std::stoi(expected[i].substr(4, 2), nullptr, 16));
    }
}

// plan --registers | check --registers - gives back the picked plan, for
// exact and nearest plans and several picks.
TEST(PlanRegisters, RoundTripThroughCheck) {
    struct Case {
        std::vector<std::string> plan;  // F1 F2 FIN and options
        std::string list;               // "best" or "near"
        // Counts from 1, as --pick does.
        int pick;
    };
    // Pick 23 needs the --best 30 beside it, and pick 10 is the last of the default list. In the
    // last case exact plans exist, yet with --near the pick counts in the near list.
    for (const Case& c : std::vector<Case>{{{"10", "125", "10"}, "best", 1},
                                           {{"10", "125", "10"}, "best", 7},
                                           {{"27", "74.25", "10", "--best", "30"}, "best", 23},
                                           {{"156.25", "125", "25"}, "best", 10},
                                           {{"24.576", "22.5792", "10"}, "near", 3},
                                           {{"10", "125", "10", "--near"}, "near", 2}}) {
        std::vector<std::string> args = {"plan"};
        args.insert(args.end(), c.plan.begin(), c.plan.end());
        args.insert(args.end(), {"--format", "json"});
        json j = json::parse(Program(args).out);
        // The JSON list counts from 0, so pick 7 is entry 6.
        const json& planned = j.at(c.list).at(c.pick - 1);
        std::string command = "program plan";
        // Single quotes keep each argument as one word for the shell. The arguments in the table
        // contain no single quote themselves.
        for (const auto& a : c.plan) command += " '" + a + "'";
        // The JSON gives FIN in hertz, and the unit has to be added because a bare number would be
        // read as megahertz: 10000000 would become ten million MHz.
        command += " --registers --pick " + std::to_string(c.pick) +
                   " | program check --format json --fin " + j.at("FIN").get<std::string>() + "Hz --registers -";
        auto r = Shell(command);
        // This is the status of check, the last command in the pipe.
        ASSERT_EQ(r.status, 0) << command << "\n" << r.out << r.err;
        json checked = json::parse(r.out);
        // f3 and VCO are not in the register text. check has to work them out again from the
        // dividers and FIN, so they confirm the arithmetic of both commands and not just the
        // encoding.
        for (const char* k : {"N31", "N2_HS", "N2_LS", "N1_HS", "NC1_LS", "NC2_LS", "f3", "VCO"})
            EXPECT_EQ(checked.at(k), planned.at(k)) << k << " of " << command;
    }
}

}  // namespace
