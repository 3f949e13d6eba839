#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "report/check_report.h"
#include "report/messages.h"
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

}  // namespace
}  // namespace report
