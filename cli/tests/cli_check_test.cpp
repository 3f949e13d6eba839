// `gpsdo-dividers check` end to end: dividers typed as NAME=VALUE or read as
// register text, every broken rule named, unreadable input refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/tests/program.h"

namespace {

using cli_test::Exact;
using cli_test::Lines;
using cli_test::Program;
using nlohmann::json;

// 10 MHz and 125 MHz from 10 MHz: the best plan.
const std::vector<std::string> kValid = {"N31=5",   "N2_HS=11",  "N2_LS=250",
                                         "N1_HS=11", "NC1_LS=50", "NC2_LS=4"};

// kValid with one NAME=VALUE replaced (or added).
std::vector<std::string> With(const std::string& setting) {
    std::vector<std::string> s = kValid;
    // Names are compared up to the '='. With("N32=5") matches nothing and is appended as a seventh
    // setting; With("N31") has no '=', so the whole string is the name and the bare N31 replaces
    // N31=5.
    const std::string name = setting.substr(0, setting.find('='));
    for (auto& x : s)
        if (x.substr(0, x.find('=')) == name) {
            x = setting;
            return s;
        }
    s.push_back(setting);
    return s;
}

// Fits statuses 0 and 1, which both print JSON and leave stderr empty; with status 2 stdout is
// empty and json::parse would throw. EXPECT is used because ASSERT cannot stand in a function that
// returns a value.
json CheckJson(const std::string& fin, const std::vector<std::string>& settings, int status) {
    std::vector<std::string> args = {"check", "--fin", fin, "--format", "json"};
    args.insert(args.end(), settings.begin(), settings.end());
    auto r = Program(args);
    EXPECT_EQ(r.status, status) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    return json::parse(r.out);
}

// Follows kValid through: f3 = 10 MHz / 5 = 2 MHz, VCO = 2 MHz x 11 x 250 = 5.5 GHz, F1 = 5.5 GHz
// / (11 x 50) = 10 MHz, F2 = 5.5 GHz / (11 x 4) = 125 MHz.
TEST(Check, ValidPlanGivesItsFrequencies) {
    json j = CheckJson("10", kValid, 0);
    EXPECT_EQ(j.at("N31"), 5);
    EXPECT_EQ(j.at("NC2_LS"), 4);
    EXPECT_EQ(j.at("f3"), "2000000");
    EXPECT_EQ(j.at("VCO"), "5500000000");
    EXPECT_EQ(j.at("F1_actual"), "10000000");
    EXPECT_EQ(j.at("F2_actual"), "125000000");
    EXPECT_TRUE(j.at("broken").empty());

    // The same plan as text, against wanted outputs. F1 is met exactly; F2 is 12.5 Hz below the
    // wanted 125.0000125 MHz, which is -99.99999 ppb and is shown rounded to -100.000.
    auto text = Program({"check", "--fin", "10MHz", "N31=5", "N2_HS=11", "N2_LS=250", "N1_HS=11", "NC1_LS=50",
                     "NC2_LS=4", "--f1", "10", "--f2", "125.0000125"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Every rule holds."), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("error 0 ppb"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("error -100.000 ppb"), std::string::npos) << text.out;
}

TEST(Check, ErrorAgainstWantedFrequenciesIsExact) {
    // F1' = 10 MHz, wanted 10.000001 MHz: (F1' - F1) / F1 = -1/10000001.
    std::vector<std::string> args = {"check", "--fin", "10", "--format", "json", "--f1", "10.000001"};
    args.insert(args.end(), kValid.begin(), kValid.end());
    auto r = Program(args);
    ASSERT_EQ(r.status, 0) << r.err;
    json j = json::parse(r.out);
    EXPECT_EQ(Exact(j.at("F1_error")), search::Rational(-1, 10000001));
    EXPECT_EQ(j.at("F1_error_ppb"), "-100.000");
}

// An error far below a billionth of a ppb still reads as not zero, in text
// and JSON, within half its last digit of the exact error; a zero error is
// "0", never with a sign.
TEST(Check, TinyErrorNeverReadsAsZero) {
    struct Case {
        std::string f1;
        search::Rational error;  // (10 MHz - F1) / F1
    };
    // 10.0...01 MHz is 10 MHz x (1 + 1e-62); 9.9...9 MHz is 10 MHz x (1 - 1e-61).
    const search::Rational above(search::Integer(1), search::TenToThe(62));
    const search::Rational below(search::Integer(1), search::TenToThe(61));
    // The factor 10 cancels in (10 - F1) / F1: for F1 = 10 x (1 + a) the error is -a / (1 + a),
    // for 10 x (1 - b) it is b / (1 - b). That is about -1e-53 and 1e-52 ppb, which three fixed
    // decimals would show as zero.
    for (const Case& c : std::vector<Case>{
             {"10." + std::string(60, '0') + "1", -above / (search::Rational(1) + above)},
             {"9." + std::string(60, '9'), below / (search::Rational(1) - below)},
             {"10", search::Rational(0)}}) {
        std::vector<std::string> args = {"check", "--fin", "10", "--format", "json", "--f1", c.f1};
        args.insert(args.end(), kValid.begin(), kValid.end());
        auto r = Program(args);
        ASSERT_EQ(r.status, 0) << r.err;
        json j = json::parse(r.out);
        EXPECT_EQ(Exact(j.at("F1_error")), c.error) << c.f1;
        const std::string ppb = j.at("F1_error_ppb");
        if (c.error == 0) {
            EXPECT_EQ(ppb, "0");
        } else {
            const auto point = ppb.find('.');
            ASSERT_NE(point, std::string::npos) << ppb;
            // The tolerance follows the digits printed: with three decimals the text may be off by
            // 0.0005 ppb, with 53 decimals by half of 1e-53.
            const std::size_t decimals = ppb.size() - point - 1;
            EXPECT_NE(Exact(ppb), 0) << ppb;
            EXPECT_LE(abs(Exact(ppb) - c.error * 1000000000), search::Rational(1, 2) / search::TenToThe(decimals))
                << ppb;
        }
        // Drops args[3] and args[4], the "--format json" pair, so that the same command prints
        // text. This depends on the order in which args was built above. The text must show the
        // very digits the JSON gave.
        args.erase(args.begin() + 3, args.begin() + 5);
        auto text = Program(args);
        EXPECT_NE(text.out.find(", error " + ppb + " ppb\n"), std::string::npos) << text.out;
    }
}

// Divider names in any case; a failed write of the report is status 2.
TEST(Check, NamesInAnyCaseAndAFailedWrite) {
    const json expected = CheckJson("10", kValid, 0);
    EXPECT_EQ(CheckJson("10", {"n31=5", "n2_hs=11", "N2_ls=250", "n1_HS=11", "nc1_ls=50", "Nc2_Ls=4"}, 0), expected);
    // /dev/full opens for writing but fails each write with ENOSPC. The test for it comes after
    // the spelling check, so that check also runs on systems without the device.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    std::string command = "program check --fin 10";
    for (const auto& s : kValid) command += " " + s;
    auto r = cli_test::Shell(command + " > /dev/full");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("gpsdo-dividers: standard output: ", 0), 0u) << r.err;
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
}

TEST(Check, OneDividerGivenForOneOutput) {
    // Leaves out the last setting, NC2_LS, which may be missing. The keys of the absent output
    // stay in the JSON as null, so code reading it still finds them.
    std::vector<std::string> one(kValid.begin(), kValid.end() - 1);
    json j = CheckJson("10", one, 0);
    EXPECT_TRUE(j.at("NC2_LS").is_null());
    EXPECT_TRUE(j.at("F2_actual").is_null());
    EXPECT_EQ(j.at("F1_actual"), "10000000");
}

// Each rule broken on purpose, once; every other rule of the plan holds.
struct BrokenCase {
    std::string fin;
    std::vector<std::string> settings;
    std::string rule;  // the broken rule's text starts so
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in BrokenCase's namespace;
// otherwise a failure shows the bytes of the struct.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.rule; }

class CheckBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(CheckBroken, NamesTheRuleWithItsRange) {
    const BrokenCase& c = GetParam();
    json j = CheckJson(c.fin, c.settings, 1);
    // ASSERT, since broken[0] is read next and must exist. The count of one also proves that the
    // case breaks no second rule.
    ASSERT_EQ(j.at("broken").size(), 1u) << j;
    const std::string rule = j.at("broken")[0];
    EXPECT_EQ(rule.rfind(c.rule, 0), 0u) << rule;
    // With its allowed range: a number in the text besides the value.
    EXPECT_NE(rule.find_first_of("0123456789", c.rule.size()), std::string::npos) << rule;

    std::vector<std::string> args = {"check", "--fin", c.fin};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    auto text = Program(args);
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find(rule), std::string::npos) << text.out;
}

// N1_HS = 3 and 12 lie on either side of its range. 1,048,578 is 2^20 + 2, even like the accepted
// 4, so its size is what breaks the rule. N2_LS = 251 still gives a VCO of 5.522 GHz. In the last
// case 1,048,578 MHz / 524,289 is exactly 2 MHz, so f3 and the VCO are those of kValid and only
// N31 is out.
INSTANTIATE_TEST_SUITE_P(
    Rules, CheckBroken,
    ::testing::Values(BrokenCase{"10", With("NC1_LS=11"), "NC1_LS = 11"},
                      BrokenCase{"10", With("NC2_LS=3"), "NC2_LS = 3"},
                      BrokenCase{"10", With("NC2_LS=1048578"), "NC2_LS = 1"},
                      BrokenCase{"10", With("N1_HS=3"), "N1_HS = 3"},
                      BrokenCase{"10", With("N1_HS=12"), "N1_HS = 12"},
                      // VCO 2 MHz x 12 x 228 = 5.472 GHz: only N2_HS is out.
                      BrokenCase{"10", {"N31=5", "N2_HS=12", "N2_LS=228", "N1_HS=11", "NC1_LS=50", "NC2_LS=4"},
                                 "N2_HS = 12"},
                      BrokenCase{"10", With("N2_LS=251"), "N2_LS = 251"},
                      // VCO 2 MHz x 11 x 200 = 4.4 GHz.
                      BrokenCase{"10", With("N2_LS=200"), "VCO"},
                      // f3 = 25 MHz / 5 = 5 MHz; VCO 5 MHz x 11 x 100 = 5.5 GHz.
                      BrokenCase{"25", {"N31=5", "N2_HS=11", "N2_LS=100", "N1_HS=11", "NC1_LS=50", "NC2_LS=4"},
                                 "f3"},
                      // N31 = 2^19 + 1 from 2^19 x 2 MHz: f3 just under 2 MHz.
                      BrokenCase{"1048578000000Hz",
                                 {"N31=524289", "N2_HS=11", "N2_LS=250", "N1_HS=11", "NC1_LS=50", "NC2_LS=4"},
                                 "N31 = 524,289"}));

// Zero is a readable number, so it is a broken rule (status 1) and not a bad argument (status 2).
// Whatever depends on dividing by it is null: N31 = 0 takes f3 and with it the VCO, while NC1_LS =
// 0 loses F1 and leaves the VCO at 5.5 GHz.
TEST(Check, ZeroDividerLeavesTheFrequenciesUndefined) {
    json j = CheckJson("10", With("N31=0"), 1);
    EXPECT_TRUE(j.at("f3").is_null());
    EXPECT_TRUE(j.at("VCO").is_null());
    EXPECT_FALSE(j.at("broken").empty());
    json k = CheckJson("10", With("NC1_LS=0"), 1);
    EXPECT_EQ(k.at("VCO"), "5500000000");
    EXPECT_TRUE(k.at("F1_actual").is_null());
}

// ---- unreadable arguments: exit 2, one line naming what is wrong -----------

struct BadCase {
    std::vector<std::string> args;  // after "check"
    std::string message;            // stderr's first line contains it
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << cli_test::CaseName(c.args); }

class CheckBadArguments : public ::testing::TestWithParam<BadCase> {};

TEST_P(CheckBadArguments, ExitTwoWithOneLine) {
    std::vector<std::string> args = {"check"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    auto r = Program(args);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(r.out, "");
    auto lines = Lines(r.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.size(), 1u) << r.err;
    EXPECT_EQ(lines[0].rfind("gpsdo-dividers: ", 0), 0u) << r.err;
    EXPECT_NE(lines[0].find(GetParam().message), std::string::npos) << r.err;
}

// Puts --fin 10 in front, so that a case fails for its own fault and not for want of an input
// frequency; cases about --fin itself go without this helper.
std::vector<std::string> Fin10(std::vector<std::string> settings) {
    settings.insert(settings.begin(), {"--fin", "10"});
    return settings;
}

// N31=99999999999 is refused as an argument, whereas 524289 above is read and then breaks a rule.
// With("N32=5") keeps all six valid settings, so the unknown name is the only fault; With("N31=5")
// is kValid unchanged and lacks just --fin. The last case wants the escape byte spelled out, so
// that no control sequence reaches the terminal.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckBadArguments,
    ::testing::Values(BadCase{Fin10(With("N31=abc")), "N31=abc: not a whole number"},
                      BadCase{Fin10(With("N31=-5")), "N31=-5: not a whole number"},
                      BadCase{Fin10(With("N31=5.0")), "N31=5.0: not a whole number"},
                      BadCase{Fin10(With("N31=")), "N31=: empty"},
                      BadCase{Fin10(With("N31=99999999999")), "N31=99999999999: too large"},
                      BadCase{Fin10(With("N32=5")), "N32=5: no such divider"},
                      BadCase{Fin10(With("N31")), "N31: not NAME=VALUE"},
                      BadCase{Fin10({"N31=5", "N31=6", "N2_HS=11", "N2_LS=250", "N1_HS=11", "NC1_LS=50"}),
                              "N31 is given twice"},
                      BadCase{Fin10({"N31=5", "N2_HS=11", "N1_HS=11"}), "missing N2_LS, NC1_LS"},
                      BadCase{Fin10({}), "no dividers"},
                      BadCase{Fin10({"N31=5", "N2_HS=11", "N2_LS=250", "N1_HS=11", "NC1_LS=50", "--f2", "125"}),
                              "--f2: needs NC2_LS"},
                      BadCase{Fin10({"--registers", "-", "N31=5"}), "not both"},
                      BadCase{Fin10({"--registers", "/nonexistent/regs.txt"}), "/nonexistent/regs.txt"},
                      BadCase{With("N31=5"), "--fin"},
                      BadCase{{"--fin", "0", "N31=5"}, "--fin: "},
                      BadCase{Fin10(With("N31=\x1b[31m")), "N31=\\x1B[31m"}));

// ---- register text -----------------------------------------------------------

// From the chip's reference manual: N1_HS 10 -> 25 = C0h; NC1_LS 6 ->
// 31..33 = 00 00 05; N2_HS 10, N2_LS 32,500 -> 40..42 = C0 7E F3; N31 1,296
// -> 43..45 = 00 05 0F. From 19.44 MHz that is f3 15 kHz and a VCO of
// 4.875 GHz.
const std::string kKnown =
    "# known answers\n"
    "25, C0h\n31, 00h\n32, 00h\n33, 05h\n34, 00h\n35, 00h\n36, 09h\n"
    "40, C0h\n41, 7Eh\n42, F3h\n43, 00h\n44, 05h\n45, 0Fh\n";

// Feeds `text` through standard input, which "--registers -" stands for. With status 2 there is no
// JSON to parse, so a null value is returned. The suite of the same name does not clash, since
// TEST joins suite and test name into one class name.
json CheckRegisters(const std::string& text, const std::string& fin, int status) {
    auto r = Program({"check", "--fin", fin, "--registers", "-", "--format", "json"}, text);
    EXPECT_EQ(r.status, status) << r.err;
    return r.status == 2 ? json() : json::parse(r.out);
}

TEST(CheckRegisters, KnownAnswersDecode) {
    json j = CheckRegisters(kKnown, "19.44", 0);
    EXPECT_EQ(j.at("N1_HS"), 10);
    EXPECT_EQ(j.at("NC1_LS"), 6);
    EXPECT_EQ(j.at("NC2_LS"), 10);
    EXPECT_EQ(j.at("N2_HS"), 10);
    EXPECT_EQ(j.at("N2_LS"), 32500);
    EXPECT_EQ(j.at("N31"), 1296);
    EXPECT_EQ(j.at("f3"), "15000");
    EXPECT_EQ(j.at("VCO"), "4875000000");
}

TEST(CheckRegisters, OtherSpellingsReadTheSame) {
    const json expected = CheckRegisters(kKnown, "19.44", 0);
    // The decimals 192, 126 and 243 are C0h, 7Eh and F3h. The second text also has an empty line
    // and no line end after its last entry.
    for (const std::string& text : {
             // 0x and decimal numbers, lower case, blanks, trailing comments, CRLF.
             std::string("25,0xc0\n31,0\n32,0\n33,5\n34,0\n35,0\n36,9\n40,192\n41,126\n42,243\n43,0\n44,5\n45,15\n"),
             std::string("  25 ,  c0h   # N1_HS\r\n\r\n31, 00h\r\n32, 00h\r\n33, 05h\r\n34, 00h\r\n35, 00h\r\n"
                         "36, 09h\r\n40, C0h\r\n41, 7Eh\r\n42, F3h\r\n43, 00h\r\n44, 05h\r\n45, 0Fh"),
             // A whole register map: other registers are skipped.
             std::string("0, 14h\n1, E4h\n") + kKnown + "136, 40h\n"}) {
        EXPECT_EQ(CheckRegisters(text, "19.44", 0), expected) << text;
    }
}

struct BadTextCase {
    std::string text;
    std::string message;
};

void PrintTo(const BadTextCase& c, std::ostream* os) { *os << cli_test::CaseName({c.message}); }

class CheckBadRegisters : public ::testing::TestWithParam<BadTextCase> {};

TEST_P(CheckBadRegisters, ExitTwoNamingLineAndFault) {
    auto r = Program({"check", "--fin", "19.44", "--registers", "-"}, GetParam().text);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    auto lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_NE(lines[0].find(GetParam().message), std::string::npos) << r.err;
    // Covers all of stderr, not just the quoted input, so that no raw control byte gets through in
    // another part of the message.
    for (unsigned char c : r.err) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << int(c);
}

const char* const kUtf16Message =
    "standard input: the text is UTF-16; write it as ASCII or UTF-8 (in PowerShell: ... | Out-File -Encoding "
    "ascii dividers.txt)";

// `from` has to occur in kKnown: otherwise find gives npos and replace throws std::out_of_range.
// The first occurrence is changed, and an empty `to` deletes it.
std::string KnownWith(const std::string& from, const std::string& to) {
    std::string t = kKnown;
    t.replace(t.find(from), from.size(), to);
    return t;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckBadRegisters,
    ::testing::Values(
        BadTextCase{KnownWith("44, 05h\n45, 0Fh\n", ""), "no value for registers 44, 45"},
        BadTextCase{KnownWith("25, C0h\n", ""), "no value for register 25 "},
        BadTextCase{"", "no value for registers 25, 31, 32, 33, 34, 35, 36, 40, 41, 42, 43, 44, 45"},
        BadTextCase{KnownWith("33, 05h\n", "33, 05h\n33, 06h\n"), "standard input:6: \"33, 06h\": register 33 given twice (first on line 5)"},
        BadTextCase{KnownWith("41, 7Eh", "41, 17Eh"), "standard input:10: \"41, 17Eh\": value above FFh"},
        BadTextCase{KnownWith("41, 7Eh", "300, 7Eh"), "address above 255"},
        BadTextCase{KnownWith("41, 7Eh", "41 7Eh"), "not \"address, value\""},
        BadTextCase{KnownWith("41, 7Eh", "41, 7Eh, 3"), "not \"address, value\""},
        BadTextCase{KnownWith("41, 7Eh", "41, 7G"), "the value is not a number"},
        BadTextCase{KnownWith("41, 7Eh", "forty-one, 7Eh"), "the address is not a number"},
        BadTextCase{KnownWith("41, 7Eh", "41, -1"), "the value is not a number"},
        BadTextCase{KnownWith("41, 7Eh", "41, \x1b]0;x\x07"), "\"41, \\x1B]0;x\\x07\""},
        BadTextCase{KnownWith("41, 7Eh", "41, " + std::string(300, '0') + "7Eh"), "longer than 200 characters"},
        BadTextCase{std::string("25, C0h\n\0\0\0", 11), "standard input:2:"},
        // UTF-16, as Windows PowerShell 5.1 writes with > and Out-File, either byte order.
        BadTextCase{std::string("\xFF\xFE#\0 \0g\0p\0s\0\r\0\n\0", 14), kUtf16Message},
        BadTextCase{std::string("\xFE\xFF\0#\0 \0g\0p\0s\0\r\0\n", 14), kUtf16Message}));

TEST(CheckRegisters, ReadsAFileByItsName) {
    cli_test::TempFile file;
    file.Write(kKnown);
    auto r = Program({"check", "--fin", "19.44", "--registers", file.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("N31 1296"), std::string::npos) << r.out;
    // 100h is 256, one more than a register holds. The message has the path where piped text has
    // "standard input".
    file.Write(KnownWith("41, 7Eh", "41, 100h"));
    auto bad = Program({"check", "--fin", "19.44", "--registers", file.path()});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find(file.path() + ":10: "), std::string::npos) << bad.err;
    // A file without line ends is refused at its first 200 characters.
    auto zero = Program({"check", "--fin", "19.44", "--registers", "/dev/zero"});
    EXPECT_EQ(zero.status, 2);
    EXPECT_NE(zero.err.find("/dev/zero:1: "), std::string::npos) << zero.err;
    EXPECT_NE(zero.err.find("longer than 200 characters"), std::string::npos) << zero.err;
    // On Linux fopen opens a folder for reading and only the read fails, so a successful open
    // proves nothing yet about the name.
    auto dir = Program({"check", "--fin", "19.44", "--registers", "/"});
    EXPECT_EQ(dir.status, 2);
    EXPECT_NE(dir.err.find("gpsdo-dividers: "), std::string::npos) << dir.err;
}

// A UTF-16 file by its name: the same one line, naming the file.
TEST(CheckRegisters, Utf16FileIsNamedAsSuch) {
    cli_test::TempFile file;
    std::string utf16 = "\xFF\xFE";
    // kKnown is ASCII, so each character followed by a zero byte is its UTF-16 little-endian form,
    // announced by the FF FE in front. The braces build a two-character string and so keep the
    // zero.
    for (char c : kKnown) utf16 += std::string{c, '\0'};
    file.Write(utf16);
    auto r = Program({"check", "--fin", "19.44", "--registers", file.path()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "gpsdo-dividers: " + file.path() +
                         ": the text is UTF-16; write it as ASCII or UTF-8 (in PowerShell: ... | Out-File -Encoding "
                         "ascii dividers.txt)\n");
}

// On Windows the names of devices (CON, NUL, COM1, ...) name them in every
// folder and with any extension: none is a register file, and none is read
// (CON would wait for typing at the console).
TEST(CheckRegisters, WindowsDeviceNamesAreNoRegisterFiles) {
    if (!cli_test::UnderEmulator()) GTEST_SKIP() << "device names are Windows's";
    // The names differ in case and extension. IsDeviceName cuts at the first dot and compares in
    // capitals, so con.txt becomes CON and Conin$ becomes CONIN$, and OpenForReading sets ENODEV.
    for (const std::string name : {"CON", "nul", "con.txt", "COM1", "Conin$"}) {
        auto r = Program({"check", "--fin", "19.44", "--registers", name});
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_EQ(r.out, "") << name;
        EXPECT_EQ(r.err, "gpsdo-dividers: --registers: " + name + ": a device, not a register file\n");
    }
}

// A file name outside ASCII is opened by its name on every system and shown
// escaped in a message.
TEST(CheckRegisters, ReadsAFileWithANonAsciiName) {
    cli_test::TempFile unique;
    // C3 A9 is one accented letter in UTF-8. The second escape ends before the g, which is no
    // hexadecimal digit.
    const std::string path = unique.path() + "-r\xC3\xA9gistres.txt";
    cli_test::TempFile::WriteAt(path, KnownWith("41, 7Eh", "41, 100h"));
    auto r = Program({"check", "--fin", "19.44", "--registers", path});
    // `unique` lends only the start of the path, so this second file is removed by hand.
    std::remove(path.c_str());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(unique.path() + "-r\\xC3\\xA9gistres.txt:10: "), std::string::npos) << r.err;
}

}  // namespace
