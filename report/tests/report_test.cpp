#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

#include "report/check_report.h"
#include "report/messages.h"
#include "report/numbers.h"
#include "report/output.h"
#include "report/plan_report.h"

namespace report {
namespace {

// Takes `room` bytes, then says the reader went away; counts the writes.
class ClosingSink final : public Sink {
public:
    explicit ClosingSink(std::size_t room) : room_(room) {}
    SinkResult Write(const char* data, std::size_t size) override {
        ++writes;
        if (size > room_) {
            text.append(data, room_);
            room_ = 0;
            return SinkResult{false, true, ""};
        }
        text.append(data, size);
        room_ -= size;
        return {};
    }
    std::string text;
    int writes = 0;

private:
    std::size_t room_;
};

// Every byte arrives in order across the buffer's edges, whichever call
// wrote it.
TEST(ReportOutput, AStringSinkGetsEveryByteInOrder) {
    std::string expected;
    const std::string written = WrittenText([&](Output& out) {
        for (std::uint64_t i = 0; expected.size() < 300'000; ++i) {
            const std::string line(i % 97, static_cast<char>('a' + i % 26));
            out << line;
            expected += line;
            out.PutNumber(i * 7919);
            expected += std::to_string(i * 7919);
            out.Put('\n');
            expected += '\n';
        }
    });
    EXPECT_EQ(written, expected);
}

// A reader that goes away stops the listing: no write after the failed one,
// and the streamed CSV of 50,720 plans ends instead of computing for nobody.
TEST(ReportOutput, AGoneReaderStopsTheListing) {
    ClosingSink sink(100'000);
    Output out(sink);
    PlanArguments arguments;
    arguments.F1 = "10";
    arguments.F2 = "125";
    arguments.FIN = "10";
    arguments.all = true;
    arguments.format = "csv";
    EXPECT_TRUE(WritePlanReport(arguments, out));
    out.Flush();
    EXPECT_TRUE(out.Failed());
    EXPECT_TRUE(out.ReaderGone());
    EXPECT_EQ(sink.writes, 2);  // 65,536 bytes, then the one that failed
    EXPECT_EQ(sink.text.size(), 100'000u);
    EXPECT_EQ(sink.text.rfind("rank,", 0), 0u);
}

// The check's arguments are read apart from its writing: with --registers
// the dividers are left to the caller, and the same check gives the text
// and the JSON.
TEST(CheckReport, ReadsArgumentsApartFromWriting) {
    CheckArguments a;
    a.FIN = "10";
    a.registers = "-";
    const CheckRequest fromFile = ReadCheckRequest(a);
    EXPECT_TRUE(fromFile.fromRegisters);
    EXPECT_EQ(fromFile.plan.N31, 0u);

    a.settings = {"N31=1"};
    EXPECT_THROW(ReadCheckRequest(a), UsageError);

    a.registers.reset();
    a.settings = {"N31=5", "N2_HS=11", "N2_LS=250", "N1_HS=11", "NC1_LS=50"};
    a.F1 = "10";
    const CheckRequest typed = ReadCheckRequest(a);
    EXPECT_FALSE(typed.fromRegisters);
    EXPECT_FALSE(typed.hasNC2);
    const CheckReport check = CheckDividers(typed);
    EXPECT_TRUE(check.Holds());
    EXPECT_EQ(WrittenText([&](Output& out) { WriteCheckText(check, out); }),
              "Dividers  N31 5, N2_HS 11, N2_LS 250, N1_HS 11, NC1_LS 50\n"
              "FIN       10000000 Hz = 10 MHz\n"
              "f3        2000000 Hz = 2 MHz\n"
              "VCO       5500000000 Hz = 5500 MHz\n"
              "F1'       10000000 Hz = 10 MHz; wanted 10000000 Hz, error 0 ppb\n"
              "Every rule holds.\n");
    const std::string json = WrittenText([&](Output& out) { WriteCheckJson(check, out); });
    EXPECT_NE(json.find("\"NC2_LS\": null"), std::string::npos) << json;
    EXPECT_NE(json.find("\"ok\": true"), std::string::npos) << json;
    a.F2 = "125";
    EXPECT_THROW(ReadCheckRequest(a), UsageError);  // --f2 needs NC2_LS
}

search::Rational Q(const char* text) { return search::RationalFromText(text); }

// Errors in ppb, rounded half away from zero, on either side of the 64-bit
// terms and the 19 digits that 128-bit scaling takes.
TEST(ReportNumbers, PpbText) {
    const struct {
        const char* fraction;
        int decimals;
        const char* text;
    } cases[] = {
        {"1/3", 3, "333333333.333"},
        {"-1/3", 3, "-333333333.333"},
        {"1/2000000000000", 3, "0.001"},   // 0.0005 ppb: half, up
        {"-1/2000000000000", 3, "-0.001"},
        {"-1/3000000000000", 3, "0.000"},  // rounds to zero: no sign
        {"0", 5, "0"},
        {"1/200000000", 0, "5"},
        {"7/2000000000", 0, "4"},
        {"1/7", 10, "142857142.8571428571"},   // 10^19
        {"1/7", 11, "142857142.85714285714"},  // 10^20
        {"1/55340232221128654848", 12, "0.000000000018"},  // 3 x 2^64
        {"1180591620717411303425/1180591620717411303424", 3, "1000000000.000"},
        {"1180591620717411303425/1180591620717411303424", 25, "1000000000.0000000000008470329472543"},
    };
    for (const auto& c : cases) EXPECT_EQ(PpbText(Q(c.fraction), c.decimals), c.text) << c.fraction << " " << c.decimals;
}

// The fewest decimals (at least 3) that tell every two errors apart by
// their magnitude and show none that is not zero as zero.
TEST(ReportNumbers, PpbDecimals) {
    const struct {
        std::vector<const char*> errors;
        int decimals;
    } cases[] = {
        {{}, 3},
        {{"0"}, 3},
        {{"1/1000000000000000"}, 6},
        {{"1/3000000000", "100003/300000000000000"}, 5},
        {{"20003/30000000000000", "-1/1500000000", "1/7000000000", "1/1500000000"}, 4},  // unsorted
        {{"1/7", "1/7", "-1/7"}, 3},
        {{"18446744073709551617/55340232221128654848", "1/3"}, 10},  // terms past 64 bits
        {{"47223664828696452137/47223664828696452136960000000", "1/1000000000"}, 21},
        {{"1/7000000000", "10000000007/70000000000000000000"}, 10},
        {{"1/7000000000", "100000000007/700000000000000000000"}, 11},
    };
    for (const auto& c : cases) {
        std::vector<search::Rational> errors;
        for (const char* e : c.errors) errors.push_back(Q(e));
        EXPECT_EQ(PpbDecimals(errors), c.decimals) << (c.errors.empty() ? "" : c.errors[0]);
    }
}

// The JSON report is written piece by piece in the layout nlohmann-json's
// dump(2) gives the whole: read back and dumped, it is the same bytes.
TEST(ReportJson, IsTheDumpOfItself) {
    const std::vector<std::vector<std::string>> requests = {
        {"10", "125", "10", "--best", "5"},          // exact plans and output settings
        {"24.576", "22.5792", "10", "--best", "7"},  // nearest plans, fractions
        {"200/3", "100/7", "10", "--best", "4", "--near"},
        {"0.0123456789MHz", "12.3456789", "10000000.5Hz", "--best", "3"},
        {"10", "125", "10", "--best", "2", "--where", "NC1_LS=2..", "--registers", "--pick", "2"},
        {"24.576", "22.5792", "10", "--best", "2000", "--max-error", "1"},  // an empty list
    };
    for (const auto& r : requests) {
        PlanArguments a;
        a.F1 = r[0];
        a.F2 = r[1];
        a.FIN = r[2];
        a.format = "json";
        for (std::size_t i = 3; i < r.size(); ++i) {
            if (r[i] == "--best") a.best = r[++i];
            else if (r[i] == "--near") a.near = true;
            else if (r[i] == "--where") a.where.push_back(r[++i]);
            else if (r[i] == "--registers") a.registers = true;
            else if (r[i] == "--pick") a.pick = r[++i];
            else if (r[i] == "--max-error") a.maxError = r[++i];
        }
        const std::string text = WrittenText([&](Output& out) { WritePlanReport(a, out); });
        EXPECT_EQ(nlohmann::ordered_json::parse(text).dump(2) + "\n", text) << r[0] << " " << r[1] << " " << r[2];
    }
}

}  // namespace
}  // namespace report
