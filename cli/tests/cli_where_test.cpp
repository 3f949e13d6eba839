// `plan --where`: the real executable, its standard output, standard error
// and exit status. A constrained list is the unconstrained one filtered; a
// bad constraint is one line and status 2.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "cli/tests/program.h"

namespace {

using cli_test::Lines;
using cli_test::Program;
using nlohmann::json;

// Starts the program once per command line and checks what it prints, so the parsing of
// constraints, the search and the printed reports are tested together. Two tables drive the broad
// tests: one pairs constraints with the exact error line, the other pairs them with a C++
// predicate that restates their meaning. The other tests pin single command lines whose wording or
// order matters. JSON output passes through PlanJson, which parses it; no state is carried from
// one run to the next.
struct BadCase {
    std::vector<std::string> where;  // each after its own --where
    std::string line;                // the whole line on stderr
};

TEST(Where, BadConstraintsGiveOneLineAndStatusTwo) {
    const std::string p = "gpsdo-dividers: --where: ";
    // The constraint is echoed as typed, while the reason uses the program's own spelling:
    // nc2_ls=4,7 is answered with NC2_LS. When two constraints conflict, the line opens with the
    // later one and cites the earlier, with frequencies in hertz. An escape byte in the argument
    // must come back as the visible text \x1B.
    const BadCase cases[] = {
        {{"N1_HS=12"}, p + "N1_HS=12: N1_HS is 4 to 11"},
        {{"NC1_LS=3"}, p + "NC1_LS=3: NC1_LS is 1 or even"},
        {{"nc2_ls=4,7"}, p + "nc2_ls=4,7: NC2_LS is 1 or even"},
        {{"N2_LS=3"}, p + "N2_LS=3: N2_LS is even"},
        {{"N31=0.."}, p + "N31=0..: N31 is 1 to 524288"},
        {{"f3=5MHz"}, p + "f3=5MHz: f3 is 2 kHz to 2 MHz"},
        {{"VCO=6GHz.."}, p + "VCO=6GHz..: VCO is 4.85 GHz to 5.67 GHz"},
        {{"f3=1000"}, p + "f3=1000: f3 needs a unit: Hz, kHz, MHz or GHz"},
        {{"VCO=5e9"}, p + "VCO=5e9: VCO needs a unit: Hz, kHz, MHz or GHz"},
        {{"VCO=fiveGHz"}, p + "VCO=fiveGHz: not a number: \"fiveGHz\""},
        {{"M1=5"}, p + "M1=5: no such name; the names are N31, N2_HS, N2_LS, N1_HS, NC1_LS, NC2_LS, f3, VCO"},
        {{"N1_HS=five"}, p + "N1_HS=five: not a whole number (decimal digits only)"},
        {{"N1_HS"}, p + "N1_HS: needs NAME=VALUE, a range LOW..HIGH or a list A,B,C"},
        {{"N1_HS=9..5"}, p + "N1_HS=9..5: the low end is above the high end"},
        {{"f3=1MHz..500kHz"}, p + "f3=1MHz..500kHz: the low end is above the high end"},
        {{"N1_HS=.."}, p + "N1_HS=..: a range needs at least one end"},
        {{"NC1_LS=3..3"}, p + "NC1_LS=3..3: leaves no NC1_LS"},
        {{"N1_HS=5", "n1_hs=7"}, p + "n1_hs=7: with N1_HS=5, leaves no N1_HS"},
        {{"VCO=5GHz..5.1GHz", "VCO=5.2GHz.."}, p + "VCO=5.2GHz..: with VCO=5000000000Hz..5100000000Hz, leaves no VCO"},
        {{"N1_HS=\x1b[31m"}, p + "N1_HS=\\x1B[31m: not a whole number (decimal digits only)"},
    };
    // The three frequencies are valid, so the constraint is the only thing that can fail.
    for (const BadCase& c : cases) {
        std::vector<std::string> args = {"plan", "10", "125", "10"};
        for (const std::string& w : c.where) {
            args.push_back("--where");
            args.push_back(w);
        }
        const cli_test::Result r = Program(args);
        EXPECT_EQ(r.status, 2) << c.line;
        EXPECT_EQ(r.out, "") << c.line;
        // Compares the whole stream, so a second line or a missing line end fails too.
        EXPECT_EQ(r.err, c.line + "\n");
    }
    // A --where with no value after it: only the status and the single line are fixed here, not
    // the wording.
    const cli_test::Result none = Program({"plan", "10", "125", "10", "--where"});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(Lines(none.err).size(), 1u) << none.err;
}

// Status 1 is accepted because a search without an exact plan still prints JSON. If the output is
// not JSON, json::parse throws and the calling test fails.
json PlanJson(std::vector<std::string> args) {
    const cli_test::Result r = Program(args);
    EXPECT_LE(r.status, 1) << r.err;
    return json::parse(r.out);
}

bool Meets(const json& p, const std::function<bool(const json&)>& keep) { return keep(p); }

// The constrained list of every plan is the unconstrained list, in the same
// order, with the plans that break a constraint left out.
TEST(Where, ConstrainedPlansAreTheUnconstrainedOnesFiltered) {
    struct Case {
        // Three values despite the name: the two output frequencies, then the input.
        std::vector<std::string> pair;
        std::vector<std::string> where;
        // Must say the same as the constraints in `where`; nothing links the two, so change them
        // together.
        std::function<bool(const json&)> keep;
    };
    auto u = [](const json& p, const char* k) { return p.at(k).get<std::uint64_t>(); };
    const Case cases[] = {
        {{"10", "125", "10"},
         {"NC1_LS=2..", "NC2_LS=2.."},
         [&](const json& p) { return u(p, "NC1_LS") >= 2 && u(p, "NC2_LS") >= 2; }},
        {{"27", "74.25", "27"},
         {"N1_HS=5,7", "N2_HS=..8", "N31=..20"},
         [&](const json& p) {
             return (u(p, "N1_HS") == 5 || u(p, "N1_HS") == 7) && u(p, "N2_HS") <= 8 && u(p, "N31") <= 20;
         }},
        {{"1", "2.048", "10"},
         {"VCO=5GHz..5.2GHz", "f3=1MHz.."},
         [&](const json& p) {
             // Both values are compared as exact fractions of hertz. From 10 MHz, N31=7 gives f3 =
             // 10000000/7 Hz, which a double could only approximate, and a plan right at a limit
             // might then be judged wrongly.
             const search::Rational vco = cli_test::Exact(p.at("VCO").get<std::string>()), f3 = cli_test::Exact(p.at("f3").get<std::string>());
             return vco >= search::Rational(search::Integer("5000000000")) &&
                    vco <= search::Rational(search::Integer("5200000000")) &&
                    f3 >= search::Rational(search::Integer("1000000"));
         }},
        {{"10", "125", "10"},
         {"N2_LS=100..600", "N1_HS=10"},
         [&](const json& p) { return u(p, "N2_LS") >= 100 && u(p, "N2_LS") <= 600 && u(p, "N1_HS") == 10; }},
    };
    for (const Case& c : cases) {
        // The high --best keeps the list from being cut short; both runs share these arguments, so
        // only the constraints differ.
        std::vector<std::string> base = {"plan", c.pair[0], c.pair[1], c.pair[2], "--format", "json", "--all",
                                         "--best", "100000"};
        const json all = PlanJson(base);
        std::vector<std::string> args = base;
        for (const std::string& w : c.where) {
            args.push_back("--where");
            args.push_back(w);
        }
        const json some = PlanJson(args);
        json kept = json::array();
        for (const json& p : all.at("best")) {
            if (Meets(p, c.keep)) kept.push_back(p);
        }
        SCOPED_TRACE(args[1] + " " + args[2] + " " + args[3]);
        // A list that reached the limit may be truncated, and filtering it could miss plans that
        // the constrained run finds.
        ASSERT_LT(all.at("best").size(), 100000u) << "the unconstrained list must be complete";
        // JSON arrays compare element by element, so a different order fails as well.
        EXPECT_EQ(some.at("best"), kept);
        EXPECT_EQ(some.at("exact_plans").get<std::size_t>(), kept.size());
        // Each output setting counts the input settings that meet them.
        std::uint64_t inputs = 0;
        for (const json& s : some.at("output_settings")) inputs += s.at("plans").get<std::uint64_t>();
        EXPECT_EQ(inputs, kept.size());
        EXPECT_EQ(some.at("where").size(), c.where.size());
    }
}

// Without exact plans that meet them: status 1, the line that says so, and
// the nearest plans that do meet them; one VCO and every divider but NC2_LS
// kept as they are.
TEST(Where, NoExactPlanMeetsThemThenTheNearestThatDo) {
    // These dividers give f3 = 10 MHz / 5 = 2 MHz and VCO = 2 MHz * 10 * 250 = 5 GHz. The first
    // output is then exactly 5 GHz / 5 / 100 = 10 MHz, so only the second can miss its target.
    const cli_test::Result r = Program({"plan", "10", "126", "10", "--near", "--best", "3", "--where", "N31=5",
                                        "--where", "N2_HS=10", "--where", "N2_LS=250", "--where", "N1_HS=5",
                                        "--where", "NC1_LS=100"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = Lines(r.out);
    // Stops here on a short report, before the fixed indexes below read past the end.
    ASSERT_GT(lines.size(), 6u) << r.out;
    EXPECT_EQ(lines[3], "Only plans with N31=5 N2_HS=10 N2_LS=250 N1_HS=5 NC1_LS=100");
    EXPECT_EQ(lines[5], "No exact plan meets --where N31=5 N2_HS=10 N2_LS=250 N1_HS=5 NC1_LS=100.");
    // 5 GHz / 5 / 126 MHz = 7.94: NC2_LS 8 is nearest (125 MHz), then 10
    // (100 MHz) and 6 (166.7 MHz).
    const json j = PlanJson({"plan", "10", "126", "10", "--format", "json", "--best", "3", "--where", "N31=5",
                             "--where", "N2_HS=10", "--where", "N2_LS=250", "--where", "N1_HS=5", "--where",
                             "NC1_LS=100"});
    ASSERT_EQ(j.at("near").size(), 3u);
    std::vector<std::uint64_t> nc2;
    for (const json& p : j.at("near")) {
        EXPECT_EQ(p.at("VCO"), "5000000000");
        nc2.push_back(p.at("NC2_LS").get<std::uint64_t>());
    }
    // The misses are 1, 26 and about 40.7 MHz. NC2_LS=7 would miss by only about 16.9 MHz, but odd
    // values above 1 are not allowed.
    EXPECT_EQ(nc2, (std::vector<std::uint64_t>{8, 10, 6}));
    EXPECT_EQ(j.at("no_plan_reason"), "no exact plan meets --where N31=5 N2_HS=10 N2_LS=250 N1_HS=5 NC1_LS=100");
    // The same constraints in another order: the message must repeat them as given here. It goes
    // to standard error, apart from the CSV.
    const cli_test::Result csv = Program({"plan", "10", "126", "10", "--format", "csv", "--where", "N1_HS=5",
                                          "--where", "NC1_LS=100", "--where", "N2_HS=10", "--where", "N31=5",
                                          "--where", "N2_LS=250"});
    EXPECT_EQ(csv.status, 1);
    EXPECT_EQ(csv.err, "gpsdo-dividers: no exact plan meets --where N1_HS=5 NC1_LS=100 N2_HS=10 N31=5 N2_LS=250; "
                       "the CSV lists the nearest plans\n");
}

// Limits that leave no plan at all say so, rather than blame the reference.
TEST(Where, LimitsThatLeaveNoPlanAtAllSaySo) {
    // N31=1 leaves f3 at 10 MHz, above its 2 MHz limit, and the VCO would be 10 MHz * 4 * 2 = 80
    // MHz, far below 4.85 GHz. No choice of output dividers can mend that.
    const cli_test::Result r =
        Program({"plan", "10MHz", "125MHz", "10MHz", "--where", "N31=1", "--where", "N2_HS=4", "--where", "N2_LS=2"});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 8u) << r.out;
    EXPECT_EQ(lines[5], "No exact plan meets --where N31=1 N2_HS=4 N2_LS=2.");
    EXPECT_EQ(lines[7], "No plan at all meets --where N31=1 N2_HS=4 N2_LS=2.");
}

TEST(Where, TheRegisterTextNamesTheConstraints) {
    const cli_test::Result r =
        Program({"plan", "10", "125", "10", "--registers", "--where", "NC1_LS=2..", "--where", "vco=..5.3GHz"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The lower-case vco=..5.3GHz must come back as VCO in whole hertz, on a line starting with #
    // as comments in register text do.
    EXPECT_NE(r.out.find("# only plans with NC1_LS=2.. VCO=..5300000000Hz\n"), std::string::npos) << r.out;
}

}  // namespace
