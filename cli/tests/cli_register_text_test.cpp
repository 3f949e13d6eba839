// The register text writer and reader of the command line: what one writes,
// the other reads back to the same dividers, for any valid plan.
#include <gtest/gtest.h>

#include <random>

#include "report/register_text.h"
#include "search/registers.h"

namespace {

TEST(RegisterText, RoundTripOverRandomValidPlans) {
    std::mt19937 random(20261222);
    auto in = [&](std::uint32_t lo, std::uint32_t hi) { return std::uniform_int_distribution<std::uint32_t>(lo, hi)(random); };
    auto lowSpeed = [&] { return in(0, 9) == 0 ? 1u : 2 * in(1, 1u << 19); };
    for (int i = 0; i < 5000; ++i) {
        search::Plan p;
        p.N31 = i == 0 ? 1 : i == 1 ? (1u << 19) : in(1, 1u << 19);
        p.N2_HS = in(4, 11);
        p.N2_LS = i == 1 ? (1u << 20) : 2 * in(1, 1u << 19);
        p.N1_HS = in(4, 11);
        p.NC1_LS = i == 1 ? (1u << 20) : lowSpeed();
        p.NC2_LS = i == 0 ? 1 : lowSpeed();
        const std::string text = report::RegisterText(p, {"plan " + std::to_string(i)});
        report::RegisterReading r = report::ReadRegisterText(text, "text");
        ASSERT_TRUE(r.ok) << r.error << "\n" << text;
        search::Plan back = search::DecodeRegisters(r.registers);
        ASSERT_EQ(back.N31, p.N31) << text;
        ASSERT_EQ(back.N2_HS, p.N2_HS) << text;
        ASSERT_EQ(back.N2_LS, p.N2_LS) << text;
        ASSERT_EQ(back.N1_HS, p.N1_HS) << text;
        ASSERT_EQ(back.NC1_LS, p.NC1_LS) << text;
        ASSERT_EQ(back.NC2_LS, p.NC2_LS) << text;
    }
}

TEST(RegisterText, WriterForm) {
    search::Plan p{5, 11, 250, 11, 50, 4};
    const std::string text = report::RegisterText(p, {"first"});
    // Comments first, each line starting with "#"; then "address, XXh" in
    // address order, two upper-case hex digits.
    EXPECT_EQ(text.rfind("# first\n#", 0), 0u) << text;
    const std::string values = text.substr(text.find("\n25, "));
    EXPECT_EQ(values,
              "\n25, E0h\n31, 00h\n32, 00h\n33, 31h\n34, 00h\n35, 00h\n36, 03h\n"
              "40, E0h\n41, 00h\n42, F9h\n43, 00h\n44, 00h\n45, 04h\n");
}

}  // namespace
