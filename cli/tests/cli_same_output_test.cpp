// Another build of gpsdo-dividers (GPSDO_TEST_PROGRAM, for example the
// Windows build run under Wine) prints the same bytes on standard output and
// standard error, and ends with the same status, as the build beside these
// tests, format by format: scripts read both the same way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/tests/program.h"

namespace {

struct SameCase {
    std::vector<std::string> args;
    std::string input = "";  // standard input
};

void PrintTo(const SameCase& c, std::ostream* os) { *os << cli_test::CaseName(c.args); }

// Register text of the best plan for 10 MHz and 125 MHz from 10 MHz, with
// CRLF line ends as a Windows editor saves it.
const std::string kRegistersCrlf =
    "# from an editor\r\n25, E0h\r\n31, 00h\r\n32, 00h\r\n33, 31h\r\n34, 00h\r\n35, 00h\r\n36, 03h\r\n"
    "40, E0h\r\n41, 00h\r\n42, F9h\r\n43, 00h\r\n44, 00h\r\n45, 04h\r\n";

class SameOutput : public ::testing::TestWithParam<SameCase> {};

TEST_P(SameOutput, SameBytesAndStatusAsThisBuild) {
    const char* other = std::getenv("GPSDO_TEST_PROGRAM");
    if (!other || !*other) GTEST_SKIP() << "no other build to compare with (set GPSDO_TEST_PROGRAM)";
    const SameCase& c = GetParam();
    std::vector<std::string> argv = {GPSDO_PROGRAM};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    cli_test::Result expected = cli_test::RunArgv(argv, c.input);
    // The one difference on purpose: Windows has no man, so --help points
    // to the README of the release archive instead.
    if (c.args == std::vector<std::string>{"--help"} && std::string_view(other).ends_with(".exe")) {
        const std::string man = "man gpsdo-dividers";
        if (auto at = expected.out.find(man); at != std::string::npos)
            expected.out.replace(at, man.size(), "and README.md\n(in the release archive, beside gpsdo-dividers.exe)");
    }
    const cli_test::Result r = cli_test::Program(c.args, c.input);
    EXPECT_EQ(r.status, expected.status);
    // Whole texts compared; on a difference the first differing byte says
    // more than two long texts.
    auto firstDifference = [](const std::string& a, const std::string& b) {
        std::size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        return i;
    };
    EXPECT_TRUE(r.out == expected.out) << "standard output differs at byte " << firstDifference(r.out, expected.out)
                                       << " of " << expected.out.size() << ":\n" << r.out.substr(0, 2000);
    EXPECT_EQ(r.err, expected.err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameOutput,
    ::testing::Values(
        // JSON: exact plans, recurring and kHz frequencies, nearest plans.
        SameCase{{"plan", "10", "125", "10", "--format", "json"}},
        SameCase{{"plan", "200/3", "125", "10", "--format", "json", "--best", "5", "--all"}},
        SameCase{{"plan", "1kHz", "2.048kHz", "10", "--format", "json"}},
        SameCase{{"plan", "24.576", "22.5792", "10", "--format", "json"}},
        SameCase{{"plan", "10", "125", "10", "--near", "--max-error", "1e3", "--format", "json"}},
        SameCase{{"plan", "200", "125", "10", "--format", "json"}},
        // Text and CSV, streamed CSV of every plan included.
        SameCase{{"plan", "10", "125", "10"}},
        SameCase{{"plan", "24.576", "22.5792", "10", "--max-error", "1e6"}},
        SameCase{{"plan", "10", "125", "10", "--all", "--format", "csv"}},
        SameCase{{"plan", "24.576", "22.5792", "10", "--format", "csv"}},
        SameCase{{"plan", "10", "125", "10", "--registers", "--pick", "2"}},
        // check, typed and as register text through standard input.
        SameCase{{"check", "--fin", "10", "N31=5", "N2_HS=11", "N2_LS=250", "N1_HS=11", "NC1_LS=50", "NC2_LS=4",
                  "--f1", "10.000001", "--f2", "125", "--format", "json"}},
        SameCase{{"check", "--fin", "10", "N31=5", "N2_HS=4", "N2_LS=250", "N1_HS=11", "NC1_LS=3"}},
        SameCase{{"check", "--fin", "10", "--registers", "-"}, kRegistersCrlf},
        SameCase{{"check", "--fin", "10", "--registers", "-", "--format", "json"}, kRegistersCrlf + "\x1a\r\n"},
        // Help, version and the messages of usage errors.
        SameCase{{"--help"}},
        SameCase{{"plan", "--help"}},
        SameCase{{"check", "--help"}},
        SameCase{{"--version"}},
        SameCase{{"plan", "0", "125", "10"}},
        SameCase{{"plan", "10", "125", "10", "--bogus"}},
        SameCase{{"plan", "10", "125"}},
        SameCase{{"check", "--fin", "10", "--registers", "/nonexistent/registers.txt"}},
        SameCase{{"frobnicate"}}));

// The errors of files that cannot be read, in this build's words: a name
// that names nothing (a wildcard among them, which no Windows file name
// holds), a path through a file, a folder, standard input closed. $0 is a
// file.
class SameFileErrors : public ::testing::TestWithParam<std::string> {};

TEST_P(SameFileErrors, SameMessageAndStatusAsThisBuild) {
    const char* other = std::getenv("GPSDO_TEST_PROGRAM");
    if (!other || !*other) GTEST_SKIP() << "no other build to compare with (set GPSDO_TEST_PROGRAM)";
    cli_test::TempFile file;
    auto run = [&](const std::vector<std::string>& program) {
        std::vector<std::string> argv = {"/bin/sh", "-c", "\"$@\" check --fin 10 " + GetParam(), file.path()};
        argv.insert(argv.end(), program.begin(), program.end());
        return cli_test::RunArgv(argv);
    };
    const cli_test::Result expected = run({GPSDO_PROGRAM});
    const cli_test::Result r = run(cli_test::ProgramCommand());
    EXPECT_EQ(expected.status, 2) << expected.err;
    EXPECT_EQ(r.status, expected.status);
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(r.err, expected.err);
}

INSTANTIATE_TEST_SUITE_P(Cases, SameFileErrors,
                         ::testing::Values("--registers '*.txt'", "--registers /nonexistent/registers.txt",
                                           "--registers \"$0/registers.txt\"", "--registers .",
                                           "--registers - 0<&-"));

}  // namespace
