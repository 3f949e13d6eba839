// The divider registers: known values from a register export, the round trip
// over random plans, and what the reader does with bits and values the
// writer never produces.
#include "search/registers.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>

namespace search {
namespace {

// Lets a test look registers up by address whatever their order; should an address occur twice,
// the later value wins.
std::map<int, int> AsMap(const std::vector<RegisterValue>& registers) {
    std::map<int, int> m;
    for (const RegisterValue& r : registers) m[r.address] = r.value;
    return m;
}

// A plan whose dividers are all within their ranges. The tests below start from it and change
// single dividers, and the expected bytes in KnownValues are worked out from these numbers.
Plan Valid() {
    Plan p;
    p.N31 = 1296;
    p.N2_HS = 10;
    p.N2_LS = 32500;
    p.N1_HS = 10;
    p.NC1_LS = 6;
    p.NC2_LS = 1;
    return p;
}

bool Same(const Plan& a, const Plan& b) {
    return a.N31 == b.N31 && a.N2_HS == b.N2_HS && a.N2_LS == b.N2_LS && a.N1_HS == b.N1_HS &&
           a.NC1_LS == b.NC1_LS && a.NC2_LS == b.NC2_LS;
}

TEST(Registers, AddressesInOrder) {
    // Later tests rely on this order when they index by position: 0 is register 25, 3 is register
    // 33 and 7 is register 40.
    const std::vector<int> expected{25, 31, 32, 33, 34, 35, 36, 40, 41, 42, 43, 44, 45};
    EXPECT_EQ(DividerRegisterAddresses(), expected);
    std::vector<int> written;
    for (const RegisterValue& r : EncodeRegisters(Valid())) written.push_back(r.address);
    EXPECT_EQ(written, expected);
}

// Each row sets some dividers of Valid() and gives registers it must produce.
TEST(Registers, KnownValues) {
    struct Case {
        const char* what;
        Plan plan;
        std::map<int, int> registers;
    };
    // Each call changes its own copy of Valid(), so the rows do not affect one another.
    auto with = [](auto change) { Plan p = Valid(); change(p); return p; };
    // A high-speed divider is stored less 4 in the top three bits: 10 becomes 6, and 6 << 5 is
    // 0xC0. The others are stored less 1, highest byte first: N2_LS 32,500 becomes 32,499, or
    // 0x7EF3, and N31 1,296 becomes 0x050F. Register 40 holds N2_HS and, in its low four bits, the
    // top of N2_LS, so both at their highest give 0xEF.
    const Case cases[] = {
        {"N1_HS 10", Valid(), {{25, 0xC0}}},
        {"NC1_LS 6", Valid(), {{31, 0x00}, {32, 0x00}, {33, 0x05}}},
        {"N2_HS 10, N2_LS 32,500", Valid(), {{40, 0xC0}, {41, 0x7E}, {42, 0xF3}}},
        {"N31 1,296", Valid(), {{43, 0x00}, {44, 0x05}, {45, 0x0F}}},
        {"NC2_LS 1", Valid(), {{34, 0x00}, {35, 0x00}, {36, 0x00}}},
        {"lowest high-speed dividers", with([](Plan& p) { p.N1_HS = 4; p.N2_HS = 4; p.N2_LS = 2; }),
         {{25, 0x00}, {40, 0x00}, {41, 0x00}, {42, 0x01}}},
        {"highest of every divider", with([](Plan& p) {
             p.N1_HS = 11; p.N2_HS = 11; p.N2_LS = 1u << 20;
             p.NC1_LS = 1u << 20; p.NC2_LS = 1u << 20; p.N31 = 1u << 19;
         }),
         {{25, 0xE0}, {31, 0x0F}, {32, 0xFF}, {33, 0xFF}, {34, 0x0F}, {35, 0xFF}, {36, 0xFF},
          {40, 0xEF}, {41, 0xFF}, {42, 0xFF}, {43, 0x07}, {44, 0xFF}, {45, 0xFF}}},
        {"each byte of a 20-bit field", with([](Plan& p) { p.NC2_LS = 0x12346; }),
         {{34, 0x01}, {35, 0x23}, {36, 0x45}}},
    };
    for (const Case& c : cases) {
        const std::map<int, int> got = AsMap(EncodeRegisters(c.plan));
        // Only the registers a row lists are compared; at() throws if the writer left one of them
        // out.
        for (const auto& [address, value] : c.registers) {
            EXPECT_EQ(got.at(address), value) << c.what << ", register " << address;
        }
    }
}

TEST(Registers, RoundTripOverRandomValidPlans) {
    // The fixed seed makes a failing plan come up again on the next run.
    std::mt19937 rng(20240613);
    auto between = [&](std::uint32_t lo, std::uint32_t hi) {
        return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng);
    };
    // One draw in four gives 1, the single odd output divider allowed; the rest are even, from 2
    // to 2^20. Without the separate draw, 1 would never be tried.
    auto outputLs = [&] { return between(0, 3) == 0 ? 1u : 2 * between(1, 1u << 19); };
    for (int i = 0; i < 20000; ++i) {
        Plan p;
        p.N31 = between(1, 1u << 19);
        p.N2_HS = between(4, 11);
        // Even from 2 to 2^20, with no case for 1, because N2_LS may not be 1.
        p.N2_LS = 2 * between(1, 1u << 19);
        p.N1_HS = between(4, 11);
        p.NC1_LS = outputLs();
        p.NC2_LS = outputLs();
        const Plan back = DecodeRegisters(EncodeRegisters(p));
        ASSERT_TRUE(Same(back, p)) << "N31 " << p.N31 << " N2 " << p.N2_HS << "/" << p.N2_LS
                                   << " N1 " << p.N1_HS << " NC " << p.NC1_LS << "/" << p.NC2_LS;
    }
}

// A hand-written file can hold the chip's other settings in the same
// registers; they must not leak into a divider.
TEST(Registers, BitsOutsideTheFieldsAreIgnored) {
    const Plan p = Valid();
    std::vector<RegisterValue> registers = EncodeRegisters(p);
    // Sets the bits beside each field: the low five under the three of N1_HS in register 25, the
    // high four in 31 and 34, where 20-bit fields begin, and the high five in 43, as N31 takes 19
    // bits, 3 + 8 + 8.
    const std::map<int, int> otherBits{{25, 0x1F}, {31, 0xF0}, {34, 0xF0}, {43, 0xF8}};
    for (RegisterValue& r : registers) {
        if (otherBits.count(r.address)) r.value |= otherBits.at(r.address);
    }
    registers.push_back({26, 0xFF});  // not a divider register
    registers.push_back({0, 0x14});
    EXPECT_TRUE(Same(DecodeRegisters(registers), p));
}

TEST(Registers, DecodedValuesMayLieOutsideTheChipsRanges) {
    // With all bits zero each divider comes out as its offset alone: 4 for the high-speed ones, 1
    // for the others.
    std::vector<RegisterValue> zero;
    for (int address : DividerRegisterAddresses()) zero.push_back({address, 0});
    const Plan low = DecodeRegisters(zero);
    EXPECT_EQ(low.N1_HS, 4u);
    EXPECT_EQ(low.N2_HS, 4u);
    EXPECT_EQ(low.N2_LS, 1u);  // odd: not a value the chip accepts
    EXPECT_EQ(low.NC1_LS, 1u);
    EXPECT_EQ(low.NC2_LS, 1u);
    EXPECT_EQ(low.N31, 1u);

    // All eight codes of the three-bit field map to 4 through 11, so none is left over for the
    // reader to refuse.
    for (std::uint8_t field = 0; field < 8; ++field) {
        std::vector<RegisterValue> r = zero;
        r[0].value = static_cast<std::uint8_t>(field << 5);  // register 25
        r[7].value = static_cast<std::uint8_t>(field << 5);  // register 40
        const Plan p = DecodeRegisters(r);
        EXPECT_EQ(p.N1_HS, field + 4u);
        EXPECT_EQ(p.N2_HS, field + 4u);
    }
    std::vector<RegisterValue> odd = zero;
    // 0x0A is 10 and decodes to 11: the reader hands on an odd divider unchanged and leaves the
    // range check to its caller.
    odd[3].value = 0x0A;  // register 33: NC1_LS 11
    EXPECT_EQ(DecodeRegisters(odd).NC1_LS, 11u);
}

TEST(Registers, MissingAddressIsRefused) {
    // Leaves out one address at a time, so each register is shown to be required and to be named
    // in the message.
    for (int missing : DividerRegisterAddresses()) {
        std::vector<RegisterValue> r;
        for (const RegisterValue& v : EncodeRegisters(Valid())) {
            if (v.address != missing) r.push_back(v);
        }
        // Caught by hand rather than with EXPECT_THROW, because the text is checked too;
        // ADD_FAILURE covers the case in which nothing is thrown.
        try {
            DecodeRegisters(r);
            ADD_FAILURE() << "register " << missing << " missing, yet decoded";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "register " + std::to_string(missing) + " is missing");
        }
    }
}

// A divider that its field cannot hold would come out of the chip as another
// value: the writer refuses it.
TEST(Registers, DividerThatDoesNotFitIsRefused) {
    struct Case {
        const char* what;
        void (*change)(Plan&);
    };
    // The values lie just outside what the fields hold. N1_HS 12 less 4 is 8, which needs a fourth
    // bit; 2^20 + 1 less 1 needs a 21st; and 0 less 1 would wrap round to a huge unsigned value.
    const Case cases[] = {
        {"N1_HS 3", [](Plan& p) { p.N1_HS = 3; }},
        {"N1_HS 12", [](Plan& p) { p.N1_HS = 12; }},
        {"N2_HS 0", [](Plan& p) { p.N2_HS = 0; }},
        {"N2_LS 0", [](Plan& p) { p.N2_LS = 0; }},
        {"N2_LS 2^20 + 1", [](Plan& p) { p.N2_LS = (1u << 20) + 1; }},
        {"NC1_LS 0", [](Plan& p) { p.NC1_LS = 0; }},
        {"NC2_LS 2^20 + 2", [](Plan& p) { p.NC2_LS = (1u << 20) + 2; }},
        {"N31 0", [](Plan& p) { p.N31 = 0; }},
        {"N31 2^19 + 1", [](Plan& p) { p.N31 = (1u << 19) + 1; }},
    };
    for (const Case& c : cases) {
        Plan p = Valid();
        c.change(p);
        EXPECT_THROW(EncodeRegisters(p), std::out_of_range) << c.what;
    }
}

}  // namespace
}  // namespace search
