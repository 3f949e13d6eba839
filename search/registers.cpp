#include "search/registers.h"

#include <stdexcept>
#include <string>

namespace search {

namespace {

// A divider's field: which registers hold it and how it is stored.
// The value less `offset` fills `width` bits: the high bits go into the low
// bits of the first register, shifted up by `shift`; the second and third
// registers (when there are any) hold bits 15:8 and 7:0.
struct Field {
    std::uint32_t offset;
    int width;  // bits of the stored value
};

constexpr Field kN1Hs{4, 3};
constexpr Field kNcLs{1, 20};
constexpr Field kN2Hs{4, 3};
constexpr Field kN2Ls{1, 20};
constexpr Field kN31{1, 19};

// The stored form of `value`, refused when it does not fit its field: a
// register value that silently dropped bits would program another divider.
std::uint32_t Stored(const Field& field, const char* name, std::uint32_t value) {
    const std::uint32_t limit = (1u << field.width) - 1;
    if (value < field.offset || value - field.offset > limit) {
        throw std::out_of_range(std::string(name) + " = " + std::to_string(value) +
                                " does not fit its register field (" +
                                std::to_string(field.offset) + " to " +
                                std::to_string(field.offset + limit) + ")");
    }
    return value - field.offset;
}

std::uint8_t Byte(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

}  // namespace

const std::vector<int>& DividerRegisterAddresses() {
    static const std::vector<int> addresses{25, 31, 32, 33, 34, 35, 36, 40, 41, 42, 43, 44, 45};
    return addresses;
}

std::vector<RegisterValue> EncodeRegisters(const Plan& plan) {
    const std::uint32_t n1hs = Stored(kN1Hs, "N1_HS", plan.N1_HS);
    const std::uint32_t nc1 = Stored(kNcLs, "NC1_LS", plan.NC1_LS);
    const std::uint32_t nc2 = Stored(kNcLs, "NC2_LS", plan.NC2_LS);
    const std::uint32_t n2hs = Stored(kN2Hs, "N2_HS", plan.N2_HS);
    const std::uint32_t n2ls = Stored(kN2Ls, "N2_LS", plan.N2_LS);
    const std::uint32_t n31 = Stored(kN31, "N31", plan.N31);
    return {
        {25, Byte(n1hs << 5)},
        {31, Byte((nc1 >> 16) & 0x0F)},
        {32, Byte(nc1 >> 8)},
        {33, Byte(nc1)},
        {34, Byte((nc2 >> 16) & 0x0F)},
        {35, Byte(nc2 >> 8)},
        {36, Byte(nc2)},
        {40, Byte((n2hs << 5) | ((n2ls >> 16) & 0x0F))},
        {41, Byte(n2ls >> 8)},
        {42, Byte(n2ls)},
        {43, Byte((n31 >> 16) & 0x07)},
        {44, Byte(n31 >> 8)},
        {45, Byte(n31)},
    };
}

Plan DecodeRegisters(const std::vector<RegisterValue>& registers) {
    // Indexed by address; bits outside the divider fields belong to other
    // settings and are masked off, so they never reach a divider.
    std::uint32_t reg[46] = {};
    bool seen[46] = {};
    for (const RegisterValue& r : registers) {
        if (r.address >= 0 && r.address < 46) {
            reg[r.address] = r.value;
            seen[r.address] = true;
        }
    }
    for (int address : DividerRegisterAddresses()) {
        if (!seen[address]) {
            throw std::invalid_argument("register " + std::to_string(address) + " is missing");
        }
    }
    auto three = [&](int first, std::uint32_t highMask) {
        return ((reg[first] & highMask) << 16) | (reg[first + 1] << 8) | reg[first + 2];
    };
    Plan plan;
    plan.N1_HS = ((reg[25] >> 5) & 0x07) + 4;
    plan.NC1_LS = three(31, 0x0F) + 1;
    plan.NC2_LS = three(34, 0x0F) + 1;
    plan.N2_HS = ((reg[40] >> 5) & 0x07) + 4;
    plan.N2_LS = three(40, 0x0F) + 1;
    plan.N31 = three(43, 0x07) + 1;
    return plan;
}

}  // namespace search
